#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "platform/text/Erro.h"
#include "platform/text/Windows1252.h"
#include "platform/workbook/DiretorioTemporario.h"
#include "platform/workbook/Leituras.h"
#include "platform/workbook/xls/ConstrutorXls.h"
#include "platform/workbook/xls/PastaXls.h"

namespace caldoria::workbook {

bool operator==(UltimaCelula a, UltimaCelula b) {
  return a.linha == b.linha && a.coluna == b.coluna;
}
void PrintTo(UltimaCelula u, std::ostream* os) {
  *os << "(" << u.linha << ", " << u.coluna << ")";
}

namespace {

namespace x = test::xls;

// What one delivered cell held, its text copied.
struct Lida {
  int32_t linha, coluna;
  Celula::Tipo tipo;
  double numero;
  std::string texto;
  bool operator==(const Lida&) const = default;
};

void PrintTo(const Lida& c, std::ostream* os) {
  *os << "(" << c.linha << "," << c.coluna << " tipo " << static_cast<int>(c.tipo) << " " << c.numero << " '"
      << Win1252ParaUtf8(c.texto) << "')";
}

Lida Num(int32_t l, int32_t c, double v) {
  return {l, c, Celula::Tipo::Numero, v, ""};
}
Lida Txt(int32_t l, int32_t c, std::string_view utf8) {
  return {l, c, Celula::Tipo::Texto, 0, Win1252(utf8)};
}
Lida Log(int32_t l, int32_t c, bool v) {
  return {l, c, Celula::Tipo::Logico, v ? 1.0 : 0.0, ""};
}
Lida Err(int32_t l, int32_t c, std::string_view nome) {
  return {l, c, Celula::Tipo::Erro, 0, std::string(nome)};
}

std::vector<Lida> LerCelulas(Pasta& pasta, int aba, int32_t ateLinha = kMaxLinhas) {
  struct Coletor : LeitorCelulas {
    std::vector<Lida> lidas;
    bool Celula(int32_t linha, int32_t coluna, const workbook::Celula& c) override {
      lidas.push_back({linha, coluna, c.tipo, c.numero, std::string(c.texto)});
      return true;
    }
  } coletor;
  pasta.Ler(aba, ateLinha, coletor);
  return coletor.lidas;
}

// RK numbers: a 30-bit integer, or the high 30 bits of a double; bit 0 divides by 100.
uint32_t RkInteiro(int32_t v, bool centesimos = false) {
  return static_cast<uint32_t>(v) << 2 | 0x02 | (centesimos ? 0x01 : 0);
}
constexpr uint32_t kRkUm = 0x3FF00000;  // 1.0

class PastaXlsTest : public testing::Test {
 protected:
  std::unique_ptr<Pasta> Abrir(const std::string& bytes) { return AbrirXls(Gravar(bytes)); }
  std::string Gravar(const std::string& bytes) { return temporaria_.Gravar("pasta.xls", bytes); }
  // A BIFF8 workbook of one worksheet.
  std::unique_ptr<Pasta> UmaAba(const std::string& registros, const std::string& globais = {}) {
    return Abrir(x::ArquivoComposto(x::Fluxo({{"Plan1", registros}}, globais)).bytes);
  }
  // The message of the Erro that opening and reading every sheet of the file ends in; empty if none.
  std::string ErroAoLer(const std::string& bytes) {
    return test::ErroAoLerTudo([&] { return Abrir(bytes); });
  }

  test::DiretorioTemporario temporaria_;
};

TEST_F(PastaXlsTest, EntregaCadaTipoDeCelulaComoOValue2) {
  const std::string textos = x::Texto8("Pre\xE7o") + x::Texto16(u"\u20AC \u0101 \U0001F600");
  const std::string registros =
      x::Numero(0, 0, 1.5) + x::Rk(0, 1, RkInteiro(42)) + x::Rk(0, 2, RkInteiro(-12345, true)) +
      x::Rk(0, 3, kRkUm) + x::Rk(0, 4, kRkUm | 0x01) + x::LabelSst(1, 0, 0) + x::LabelSst(1, 1, 1) +
      x::Label(1, 2, x::Texto8("r\xF3tulo")) +
      x::Registro(0x00D6, x::Celula(1, 3).Texto(x::Texto8("rico")).U16(1).U16(0).U16(0)) +
      x::BoolErr(2, 0, 1, false) + x::BoolErr(2, 1, 0, false) + x::BoolErr(2, 2, 0x07, true) +
      x::BoolErr(2, 3, 0x2A, true) + x::Formula(3, 0, x::ResultadoNumero(3.25)) +
      x::Formula(3, 1, x::ResultadoEspecial(0)) + x::String(x::Texto16(u"calculado")) +
      x::Formula(3, 2, x::ResultadoEspecial(1, 1)) + x::Formula(3, 3, x::ResultadoEspecial(2, 0x17)) +
      x::Formula(3, 4, x::ResultadoEspecial(3)) + x::Blank(4, 0);
  auto pasta = UmaAba(registros, x::Sst(2, textos));
  const std::vector<Lida> esperadas = {
      Num(1, 1, 1.5),     Num(1, 2, 42),      Num(1, 3, -123.45),     Num(1, 4, 1),
      Num(1, 5, 0.01),    Txt(2, 1, "Preço"), Txt(2, 2, "€ ? ?"),     Txt(2, 3, "rótulo"),
      Txt(2, 4, "rico"),  Log(3, 1, true),    Log(3, 2, false),       Err(3, 3, "#DIV/0!"),
      Err(3, 4, "#N/A"),  Num(4, 1, 3.25),    Txt(4, 2, "calculado"), Log(4, 3, true),
      Err(4, 4, "#REF!"), Txt(4, 5, ""),
  };
  EXPECT_EQ(LerCelulas(*pasta, 1), esperadas);
  EXPECT_EQ(pasta->Ultima(1), (UltimaCelula{5, 5}));
  // Reading stops with the rows asked for.
  EXPECT_EQ(LerCelulas(*pasta, 1, 2), std::vector<Lida>(esperadas.begin(), esperadas.begin() + 9));
}

// A string of the shared table may go on in the next CONTINUE record, which then starts with its
// own width flag; formatting runs and phonetic data cross records with no flag.
TEST_F(PastaXlsTest, LeTextosCompartilhadosPartidosEntreRegistros) {
  const std::string sst =
      x::Registro(0x00FC, x::Bytes().U32(4).U32(4).U16(6).U8(0).Texto("abc")) +
      x::Continue(x::Bytes().U8(1).Utf16(u"d\u00E9\u20AC").U16(4).U8(0x08).U16(2).Texto("wxyz").U32(0)) +
      x::Continue(x::Bytes().U32(0).U16(2).U8(0x04).U32(3).Texto("ok").Texto("###").U16(4).U8(1).Utf16(
          u"\u00E3\u00F5")) +
      x::Continue(x::Bytes().U8(0).Texto("ab"));
  auto pasta =
      UmaAba(x::LabelSst(0, 0, 0) + x::LabelSst(1, 0, 1) + x::LabelSst(2, 0, 2) + x::LabelSst(3, 0, 3), sst);
  EXPECT_EQ(LerCelulas(*pasta, 1),
            (std::vector<Lida>{Txt(1, 1, "abcdé€"), Txt(2, 1, "wxyz"), Txt(3, 1, "ok"), Txt(4, 1, "ãõab")}));
}

TEST_F(PastaXlsTest, UltimaCelulaContaTodoRegistroDeCelula) {
  const std::string dimensoes = x::Registro(0x0200, x::Bytes().U32(0).U32(1000).U16(0).U16(200).U16(0));
  const std::string graficoEmbutido = x::Bof(false, 0x0020) + x::Numero(500, 100, 1) + x::Eof();
  struct Caso {
    const char* nome;
    std::string registros;
    UltimaCelula ultima;
  } casos[] = {
      {"planilha vazia", "", {1, 1}},
      {"MULRK", x::MulRk(2, 1, {RkInteiro(1), RkInteiro(2), RkInteiro(3), RkInteiro(4)}), {3, 5}},
      {"MULBLANK depois dos valores", x::Numero(0, 0, 1) + x::MulBlank(6, 0, 9), {7, 9}},
      {"BLANK sozinho", x::Blank(9, 2), {10, 3}},
      {"DIMENSIONS não conta", dimensoes + x::Numero(0, 0, 1), {1, 1}},
      {"fórmula de texto sem STRING", x::Formula(4, 4, x::ResultadoEspecial(0)), {5, 5}},
      {"gráfico embutido não conta", graficoEmbutido + x::Numero(1, 1, 1), {2, 2}},
      {"coluna além da 256 não existe", x::Numero(0, 300, 1), {1, 1}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    EXPECT_EQ(UmaAba(caso.registros)->Ultima(1), caso.ultima);
  }
  auto pasta = UmaAba(x::Formula(4, 4, x::ResultadoEspecial(0)) + graficoEmbutido + x::Numero(5, 0, 2));
  EXPECT_EQ(LerCelulas(*pasta, 1), (std::vector<Lida>{Txt(5, 5, ""), Num(6, 1, 2)}));
}

// A dialog sheet has the type of a worksheet in the workbook's index; its WSBOOL says what it is.
TEST_F(PastaXlsTest, ListaSoAsPlanilhasDeCalculoOcultasInclusive) {
  const std::vector<x::Aba> abas = {
      {"Vis\xEDvel", x::WsBool(0x04C1) + x::Numero(0, 0, 1)},
      {"Di\xE1logo", x::WsBool(0x04D1) + x::Numero(0, 0, 98)},
      {"Gr\xE1"
       "fico",
       "", 2},
      {"Macro", x::Numero(0, 0, 99), 1},
      {"Oculta", x::Numero(0, 0, 2), 0, 1},
      {"M\xF3"
       "dulo",
       "", 6},
      {"Muito oculta", x::Numero(0, 0, 3), 0, 2},
  };
  for (const bool biff5 : {false, true}) {
    SCOPED_TRACE(biff5 ? "BIFF5" : "BIFF8");
    x::OpcoesCfb opcoes;
    if (biff5) opcoes.nomeFluxo = u"Book";
    auto pasta = Abrir(x::ArquivoComposto(x::Fluxo(abas, {}, biff5), opcoes).bytes);
    EXPECT_EQ(pasta->Abas(), (std::vector<std::string>{Win1252("Visível"), "Oculta", "Muito oculta"}));
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(LerCelulas(*pasta, i), std::vector<Lida>{Num(1, 1, i)});
  }
}

// WSBOOL belongs to a sheet's header: the look for it ends at the sheet's DIMENSIONS or first
// cell, so that a sheet without one is not walked to its end before its reading.
TEST_F(PastaXlsTest, WsBoolDepoisDasCelulasNaoFazDaAbaUmDialogo) {
  const std::string dimensoes = x::Registro(0x0200, x::Bytes().U32(0).U32(1).U16(0).U16(1).U16(0).str());
  const std::vector<x::Aba> abas = {
      {"Depois da primeira c\xE9lula", x::Numero(0, 0, 1) + x::WsBool(0x04D1)},
      {"Depois de DIMENSIONS", dimensoes + x::WsBool(0x04D1) + x::Numero(0, 0, 2)},
      {"Di\xE1logo", x::WsBool(0x04D1) + dimensoes + x::Numero(0, 0, 3)},
  };
  auto pasta = Abrir(x::ArquivoComposto(x::Fluxo(abas)).bytes);
  EXPECT_EQ(pasta->Abas(),
            (std::vector<std::string>{Win1252("Depois da primeira célula"), "Depois de DIMENSIONS"}));
}

// Excel 3.0 and 4.0 gave FORMULA other ids (0x0206, 0x0406), which some programs still write; their
// cached results are read as FORMULA's are.
TEST_F(PastaXlsTest, LeFormulasComOsIdsDoExcel3E4) {
  for (const uint16_t tipo : {0x0406, 0x0206}) {
    SCOPED_TRACE(tipo);
    const std::string registros =
        x::Formula(0, 0, x::ResultadoNumero(3.25), tipo) + x::Formula(0, 1, x::ResultadoEspecial(0), tipo) +
        x::String(x::Texto8("calculado")) + x::Formula(0, 2, x::ResultadoEspecial(1, 1), tipo) +
        x::Formula(0, 3, x::ResultadoEspecial(2, 0x07), tipo) +
        x::Formula(0, 4, x::ResultadoEspecial(3), tipo);
    auto pasta = UmaAba(registros);
    EXPECT_EQ(LerCelulas(*pasta, 1),
              (std::vector<Lida>{Num(1, 1, 3.25), Txt(1, 2, "calculado"), Log(1, 3, true),
                                 Err(1, 4, "#DIV/0!"), Txt(1, 5, "")}));
    EXPECT_EQ(pasta->Ultima(1), (UltimaCelula{1, 5}));
  }
}

// Programs other than Excel may store a row after later ones (a MULRK after later rows, row 15
// before rows 11 to 13): a reading up to a row still has every cell of the rows up to it, and Recuo
// says how far back a cell may come.
TEST_F(PastaXlsTest, LinhasGravadasForaDeOrdem) {
  const std::string registros = x::Numero(0, 0, 1) + x::Numero(4, 0, 5) +
                                x::MulRk(1, 0, {RkInteiro(21), RkInteiro(22)}) + x::Numero(14, 0, 15) +
                                x::Numero(10, 0, 11) + x::Numero(11, 0, 12) + x::Numero(12, 0, 13) +
                                x::Numero(15, 0, 16);
  const struct {
    int32_t ateLinha;
    std::vector<Lida> lidas;
  } casos[] = {
      {2, {Num(1, 1, 1), Num(2, 1, 21), Num(2, 2, 22)}},
      {12, {Num(1, 1, 1), Num(5, 1, 5), Num(2, 1, 21), Num(2, 2, 22), Num(11, 1, 11), Num(12, 1, 12)}},
      {16,
       {Num(1, 1, 1), Num(5, 1, 5), Num(2, 1, 21), Num(2, 2, 22), Num(15, 1, 15), Num(11, 1, 11),
        Num(12, 1, 12), Num(13, 1, 13), Num(16, 1, 16)}},
  };
  for (const bool ultimaAntes : {false, true}) {
    for (const auto& caso : casos) {
      SCOPED_TRACE(std::to_string(caso.ateLinha) + (ultimaAntes ? " depois de Ultima" : ""));
      auto pasta = UmaAba(registros);
      if (ultimaAntes) {
        EXPECT_EQ(pasta->Ultima(1), (UltimaCelula{16, 2}));
      }
      EXPECT_EQ(LerCelulas(*pasta, 1, caso.ateLinha), caso.lidas);
      EXPECT_EQ(pasta->Recuo(1), 4);
    }
  }
  EXPECT_EQ(UmaAba(x::Numero(0, 0, 1) + x::Numero(0, 1, 2) + x::Numero(3, 0, 3))->Recuo(1), 0);
}

TEST_F(PastaXlsTest, RecusaPastaComSenhaOuQueNaoEhDoExcel) {
  const std::string planilha = x::Fluxo({{"Plan1", x::Numero(0, 0, 1)}}, x::FilePass());
  const std::string caminho = temporaria_.Caminho("pasta.xls");
  const std::string senha =
      "A pasta '" + caminho + "' está protegida por senha; salve-a sem senha e tente de novo.";
  struct Caso {
    std::u16string fluxo;
    std::string conteudo, mensagem;
  } casos[] = {
      {u"Workbook", planilha, senha},
      {u"EncryptedPackage", "", senha},
      {u"WordDocument", "",
       "O arquivo '" + caminho +
           "' não é uma pasta do Excel: é um documento do Office de outro tipo, sem planilhas."},
  };
  for (const Caso& caso : casos) {
    x::OpcoesCfb opcoes;
    opcoes.nomeFluxo = caso.fluxo;
    EXPECT_EQ(ErroAoLer(x::ArquivoComposto(caso.conteudo, opcoes).bytes), caso.mensagem);
  }
}

// Excel 5.0/95 keeps its texts in the code page its CODEPAGE record names.
TEST_F(PastaXlsTest, LeBiff5NaPaginaDeCodigoDaPasta) {
  struct Caso {
    int pagina;  // -1: no CODEPAGE record
    std::string bytes, esperado;
  } casos[] = {
      {-1, "\xE9", "é"},
      {1252, "\x80", "€"},
      {850, "\x82\x80", "éÇ"},
      {1250, "\x8A\xE8", "Š?"},
      {1251, "\xC0", "?"},
      {32768, "\x8E", "é"},
      {10000, "\x8E", "é"},
      {932,
       "\x82\xA0"
       "A",
       "?A"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.pagina);
    const auto texto = [&](const std::string& prefixo) {
      return x::Bytes()
          .U16(static_cast<uint16_t>(prefixo.size() + caso.bytes.size()))
          .Texto(prefixo + caso.bytes)
          .str();
    };
    const std::string registros = x::Label(0, 0, texto("L")) + x::Formula(1, 0, x::ResultadoEspecial(0)) +
                                  x::String(texto("F")) + x::Rk(2, 0, RkInteiro(7));
    const std::string globais = caso.pagina < 0 ? "" : x::CodePage(static_cast<uint16_t>(caso.pagina));
    x::OpcoesCfb opcoes;
    opcoes.nomeFluxo = u"Book";
    auto pasta =
        Abrir(x::ArquivoComposto(x::Fluxo({{"P" + caso.bytes, registros}}, globais, true), opcoes).bytes);
    EXPECT_EQ(pasta->Abas(), std::vector<std::string>{Win1252("P" + caso.esperado)});
    EXPECT_EQ(LerCelulas(*pasta, 1), (std::vector<Lida>{Txt(1, 1, "L" + caso.esperado),
                                                        Txt(2, 1, "F" + caso.esperado), Num(3, 1, 7)}));
  }
  // The code page may come after the sheets' index, far past it: their names wait for it.
  std::string longe;
  while (longe.size() < (300u << 10)) longe += x::Registro(0x00EF, std::string(8000, '\x55'));
  x::OpcoesCfb opcoes;
  opcoes.nomeFluxo = u"Book";
  const std::string fluxo = x::Fluxo({{"\x82", x::Numero(0, 0, 1)}, {"\x80", x::Numero(0, 0, 2)}}, "", true,
                                     longe + x::CodePage(850));
  auto pasta = Abrir(x::ArquivoComposto(fluxo, opcoes).bytes);
  EXPECT_EQ(pasta->Abas(), (std::vector<std::string>{Win1252("é"), Win1252("Ç")}));
  EXPECT_EQ(LerCelulas(*pasta, 2), std::vector<Lida>{Num(1, 1, 2)});
}

// A formula's text result longer than a record goes on in CONTINUE records; past 32,767
// characters it is cut, as Excel keeps no more.
// Characters that stand for themselves are converted eight at a time: whatever stands among them,
// first or last, alone or in a pair, comes out as one character at a time gives it.
TEST_F(PastaXlsTest, TextoDeCadaTamanhoComCadaCaractereEmCadaPosicao) {
  const std::u16string raros[] = {u"\u00E7",     u"\u0080", u"\u009F", u"\u0100",      u"\u20AC",
                                  u"\U0001F600", u"\xD800", u"\xDC00", u"\u00E3\u00F5"};
  std::string registros;
  std::vector<Lida> esperadas;
  uint16_t linha = 0;
  for (size_t tamanho = 1; tamanho <= 20; ++tamanho) {
    for (const std::u16string& raro : raros) {
      for (size_t posicao = 0; posicao + raro.size() <= tamanho; ++posicao) {
        std::u16string texto;
        for (size_t i = 0; i < tamanho; ++i) texto += static_cast<char16_t>(i % 2 ? u'a' + i : u'\u00C0' + i);
        texto.replace(posicao, raro.size(), raro);
        registros += x::Label(linha, 0, x::Texto16(texto));
        esperadas.push_back({linha + 1, 1, Celula::Tipo::Texto, 0, Utf16ParaWin1252(texto)});
        // The same bytes one a character: Latin-1, where 0x80 to 0x9F differ from Windows-1252.
        std::string latin1;
        for (const char16_t c : texto) latin1 += static_cast<char>(c);
        registros += x::Label(linha, 1, x::Texto8(latin1));
        std::u16string comoLatin1;
        for (const char c : latin1) comoLatin1 += static_cast<char16_t>(static_cast<uint8_t>(c));
        esperadas.push_back({linha + 1, 2, Celula::Tipo::Texto, 0, Utf16ParaWin1252(comoLatin1)});
        ++linha;
      }
    }
  }
  EXPECT_EQ(LerCelulas(*UmaAba(registros), 1), esperadas);
}

// A stream is read a window at a time: a sheet of megabytes, its records and their CONTINUE
// parts falling across every edge of the window, stored in sectors no two of which follow in the
// file, reads as the same cells.
TEST_F(PastaXlsTest, FluxoGrandeEmSetoresEspalhados) {
  std::string registros;
  std::vector<std::string> textos;
  std::vector<Lida> esperadas;
  for (uint16_t linha = 0; linha < 20000; ++linha) {
    registros += x::Numero(linha, 0, linha + 0.5);
    esperadas.push_back(Num(linha + 1, 1, linha + 0.5));
    const std::string longo(linha % 97 * 7, static_cast<char>('a' + linha % 26));
    if (linha % 10 == 0) {
      // A text cut across a CONTINUE record, which restarts as two bytes a character.
      const std::u16string resto(linha % 13 + 1, u'\u00E9');
      registros +=
          x::Label(linha, 1,
                   x::Bytes().U16(static_cast<uint16_t>(longo.size() + resto.size())).U8(0).Texto(longo)) +
          x::Continue(x::Bytes().U8(1).Utf16(resto));
      esperadas.push_back({linha + 1, 2, Celula::Tipo::Texto, 0, longo + std::string(resto.size(), '\xE9')});
    } else {
      registros += x::Label(linha, 1, x::Texto8(longo));
      esperadas.push_back(Txt(linha + 1, 2, longo));
    }
    textos.push_back(x::Texto8("t" + std::to_string(linha)));
    registros += x::LabelSst(linha, 2, linha);
    esperadas.push_back(Txt(linha + 1, 3, "t" + std::to_string(linha)));
  }
  // The shared strings, over many CONTINUE records, cut between strings.
  std::string sst = x::Registro(0x00FC, x::Bytes().U32(20000).U32(20000)), parte;
  for (const std::string& texto : textos) {
    if (parte.size() + texto.size() > 8000) sst += x::Continue(std::exchange(parte, {}));
    parte += texto;
  }
  sst += x::Continue(parte);
  const std::string fluxo = x::Fluxo({{"Plan1", registros}}, sst);
  ASSERT_GT(fluxo.size(), 4u << 20);
  x::OpcoesCfb espalhados;
  espalhados.setoresInvertidos = true;
  auto pasta = Abrir(x::ArquivoComposto(fluxo, espalhados).bytes);
  EXPECT_EQ(LerCelulas(*pasta, 1), esperadas);
  EXPECT_EQ(pasta->Ultima(1), (UltimaCelula{20000, 3}));
}

TEST_F(PastaXlsTest, CortaTextoEm32767Caracteres) {
  const std::string inicio(8000, 'a');
  std::u16string meio(8000, u'\u00E9');
  const std::string resto(24000, 'b');
  const std::string registros =
      x::Formula(0, 0, x::ResultadoEspecial(0)) + x::String(x::Bytes().U16(40000).U8(0).Texto(inicio)) +
      x::Continue(x::Bytes().U8(1).Utf16(meio)) + x::Continue(x::Bytes().U8(0).Texto(resto));
  const auto lidas = LerCelulas(*UmaAba(registros), 1);
  ASSERT_EQ(lidas.size(), 1u);
  EXPECT_EQ(lidas[0].texto, inicio + std::string(8000, '\xE9') + std::string(32767 - 16000, 'b'));
}

TEST_F(PastaXlsTest, LeSetoresDe4096BytesEFatListadaPelaDifat) {
  const std::string fluxo = x::Fluxo({{"Plan1", x::Numero(2, 1, 5) + x::Label(3, 0, x::Texto8("fim"))}});
  const std::vector<Lida> esperadas = {Num(3, 2, 5), Txt(4, 1, "fim")};
  x::OpcoesCfb grandes;
  grandes.deslocamento = 12;
  EXPECT_EQ(LerCelulas(*Abrir(x::ArquivoComposto(fluxo, grandes).bytes), 1), esperadas);
  // Past 109 FAT sectors the rest are listed in DIFAT sectors; the stream's own FAT entries lie there.
  x::OpcoesCfb longe;
  longe.setoresLivres = 110 * 128;
  const x::Cfb cfb = x::ArquivoComposto(fluxo, longe);
  ASSERT_EQ(cfb.setoresDifat.size(), 1u);
  ASSERT_GE(cfb.inicioFluxo / 128, 109u);
  EXPECT_EQ(LerCelulas(*Abrir(cfb.bytes), 1), esperadas);
}

// Damaged files end in an Erro naming the file, or read what is there; never a crash, a hang or a
// huge allocation.
TEST_F(PastaXlsTest, ArquivoDanificadoDaErroClaroOuLeituraBoa) {
  const std::string registros = x::LabelSst(0, 0, 0) + x::LabelSst(0, 1, 1) + x::Numero(1, 0, 7);
  const std::string fluxo = x::Fluxo({{"Plan1", registros}}, x::Sst(2, x::Texto8("a") + x::Texto8("b")));
  const x::Cfb base = x::ArquivoComposto(fluxo);
  const uint32_t inicio = base.inicioFluxo, diretorio = base.setorDiretorio;
  const size_t entradaFluxo = base.Posicao(diretorio) + 128;
  const std::vector<Lida> celulas = {Txt(1, 1, "a"), Txt(1, 2, "b"), Num(2, 1, 7)};
  struct Caso {
    const char* nome;
    std::function<std::string()> arquivo;
    std::string erro;  // a piece of the message; empty: reads `celulas`
  } casos[] = {
      {"arquivo cortado ao meio", [&] { return base.bytes.substr(0, base.bytes.size() / 2); }, "incompleto"},
      {"só o começo do cabeçalho", [&] { return base.bytes.substr(0, 100); }, "antes do fim do cabeçalho"},
      {"tamanho de setor inválido",
       [&] {
         std::string b = base.bytes;
         b[0x1E] = 20;
         return b;
       },
       "tamanho de setor"},
      {"cadeia do fluxo em laço",
       [&] {
         x::Cfb c = base;
         c.Gravar32(c.PosicaoFat(inicio + 1), inicio);
         return c.bytes;
       },
       "volta sobre si mesma"},
      {"cadeia do fluxo para fora do arquivo",
       [&] {
         x::Cfb c = base;
         c.Gravar32(c.PosicaoFat(inicio), 0x00FFFFFF);
         return c.bytes;
       },
       "fora do arquivo"},
      {"cadeia do fluxo curta demais",
       [&] {
         x::Cfb c = base;
         c.Gravar32(c.PosicaoFat(inicio), x::kFimDaCadeia);
         return c.bytes;
       },
       "termina antes do fim"},
      {"diretório em laço",
       [&] {
         x::Cfb c = base;
         c.Gravar32(c.PosicaoFat(diretorio), diretorio);
         return c.bytes;
       },
       "volta sobre si mesma"},
      {"fluxo que declara 4 GB",
       [&] {
         x::Cfb c = base;
         c.Gravar32(entradaFluxo + 0x78, 0xFFFFFFF0);
         return c.bytes;
       },
       "incompleto"},
      {"registro que passa do fim do fluxo",
       [&] {
         return x::ArquivoComposto(
                    x::Fluxo({{"Plan1", x::Numero(0, 0, 1) + x::Bytes().U16(0x0203).U16(0xFFFF).str()}}))
             .bytes;
       },
       "um registro passa do fim"},
      {"índice de planilha fora do fluxo",
       [&] {
         std::string f = fluxo;
         const size_t boundsheet = f.find(std::string("\x85\x00", 2));
         x::Cfb c = x::ArquivoComposto(f.replace(boundsheet + 4, 4, x::Bytes().U32(0x7FFFFFFF).str()));
         return c.bytes;
       },
       "a planilha 'Plan1' não está onde o índice da pasta indica"},
      {"texto compartilhado que não existe",
       [&] {
         return x::ArquivoComposto(x::Fluxo({{"Plan1", x::LabelSst(0, 0, 5)}}, x::Sst(1, x::Texto8("a"))))
             .bytes;
       },
       "refere-se a um texto que a pasta não tem"},
      {"SST que declara bilhões de textos",
       [&] {
         return x::ArquivoComposto(
                    x::Fluxo({{"Plan1", registros}}, x::Sst(4000000000u, x::Texto8("a") + x::Texto8("b"))))
             .bytes;
       },
       ""},
      {"texto que declara mais caracteres do que tem",
       [&] {
         const std::string rotulo = x::Label(0, 0, x::Bytes().U16(60000).U8(0).Texto("a").str());
         return x::ArquivoComposto(x::Fluxo({{"Plan1", rotulo + x::LabelSst(0, 1, 1) + x::Numero(1, 0, 7)}},
                                            x::Sst(2, x::Texto8("a") + x::Texto8("b"))))
             .bytes;
       },
       ""},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const std::string bytes = caso.arquivo();
    const std::string erro = ErroAoLer(bytes);
    if (caso.erro.empty()) {
      ASSERT_EQ(erro, "");
      EXPECT_EQ(LerCelulas(*Abrir(bytes), 1), celulas);
    } else {
      EXPECT_NE(erro.find(caso.erro), std::string::npos) << erro;
      EXPECT_NE(erro.find("'" + temporaria_.Caminho("pasta.xls") + "'"), std::string::npos) << erro;
    }
  }
}

TEST_F(PastaXlsTest, DifatEmLacoDaErro) {
  x::OpcoesCfb opcoes;
  opcoes.setoresLivres = 110 * 128;
  x::Cfb cfb = x::ArquivoComposto(x::Fluxo({{"Plan1", x::Numero(0, 0, 1)}}), opcoes);
  const uint32_t difat = cfb.setoresDifat.at(0);
  for (size_t i = 0; i + 1 < cfb.tamanhoSetor / 4; ++i) cfb.Gravar32(cfb.Posicao(difat) + 4 * i, x::kLivre);
  cfb.Gravar32(cfb.Posicao(difat) + cfb.tamanhoSetor - 4, difat);
  EXPECT_NE(ErroAoLer(cfb.bytes).find("volta sobre si mesma"), std::string::npos);
}

}  // namespace
}  // namespace caldoria::workbook
