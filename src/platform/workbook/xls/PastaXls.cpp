#include "platform/workbook/xls/PastaXls.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/text/Erro.h"
#include "platform/text/Texto.h"
#include "platform/text/Windows1252.h"
#include "platform/workbook/xls/ArquivoComposto.h"
#include "platform/workbook/xls/LeitorBiff.h"
#include "platform/workbook/xls/PaginaDeCodigo.h"

namespace caldoria::workbook {
namespace {

using xls::Partes;
using xls::Registro;
using xls::Registros;
using xls::U16;
using xls::U32;

// The records this reader looks at.
constexpr uint16_t kBof = 0x0809, kEof = 0x000A, kFilepass = 0x002F, kCodepage = 0x0042, kBoundsheet = 0x0085,
                   kSst = 0x00FC, kWsbool = 0x0081, kDimensions = 0x0200, kRow = 0x0208;
constexpr uint16_t kNumber = 0x0203, kRk = 0x027E, kMulrk = 0x00BD, kLabelSst = 0x00FD, kLabel = 0x0204,
                   kRstring = 0x00D6, kBoolErr = 0x0205, kFormula = 0x0006, kString = 0x0207, kBlank = 0x0201,
                   kMulBlank = 0x00BE;
// The FORMULA records of Excel 3.0 and 4.0, which some programs still write into later workbooks:
// the cached result sits where it sits in FORMULA.
constexpr uint16_t kFormulaBiff3 = 0x0206, kFormulaBiff4 = 0x0406;
// The BOF records of Excel 2.1, 3.0 and 4.0.
constexpr uint16_t kBofAntigos[] = {0x0009, 0x0209, 0x0409};
constexpr uint16_t kVersaoBiff8 = 0x0600, kVersaoBiff5 = 0x0500;
constexpr uint8_t kPlanilha = 0;    // the sheet type of a worksheet, or of a dialog sheet, in BOUNDSHEET
constexpr uint8_t kDialogo = 0x10;  // in the first byte of WSBOOL: the sheet is a dialog sheet
constexpr uint16_t kColunasBiff = 256;

// Whether a record of the sheet is one of its cells.
bool RegistroDeCelula(uint16_t tipo) {
  switch (tipo) {
    case kNumber:
    case kRk:
    case kMulrk:
    case kLabelSst:
    case kLabel:
    case kRstring:
    case kBoolErr:
    case kFormula:
    case kFormulaBiff3:
    case kFormulaBiff4:
    case kBlank:
    case kMulBlank:
      return true;
    default:
      return false;
  }
}

Erro ErroSenha(const std::string& nome) {
  return Erro(Formatar("A pasta '%s' está protegida por senha; salve-a sem senha e tente de novo.", {nome}));
}

double Real(const char* p) {
  const uint64_t bits = U32(p) | static_cast<uint64_t>(U32(p + 4)) << 32;
  double valor;
  std::memcpy(&valor, &bits, sizeof valor);
  return valor;
}

// An RK number: a 30-bit integer or the high 30 bits of a double, maybe to be divided by 100.
double ValorRk(uint32_t rk) {
  double valor;
  if (rk & 0x02) {
    valor = static_cast<int32_t>(rk) >> 2;
  } else {
    const uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFC) << 32;
    std::memcpy(&valor, &bits, sizeof valor);
  }
  return rk & 0x01 ? valor / 100 : valor;
}

std::string_view NomeErro(uint8_t codigo) {
  switch (codigo) {
    case 0x00:
      return "#NULL!";
    case 0x07:
      return "#DIV/0!";
    case 0x0F:
      return "#VALUE!";
    case 0x17:
      return "#REF!";
    case 0x1D:
      return "#NAME?";
    case 0x24:
      return "#NUM!";
    case 0x2B:
      return "#GETTING_DATA";
    default:
      return "#N/A";
  }
}

Celula Numero(double valor) {
  return {Celula::Tipo::Numero, valor, {}};
}
Celula Texto(std::string_view texto) {
  return {Celula::Tipo::Texto, 0, texto};
}
Celula Logico(bool valor) {
  return {Celula::Tipo::Logico, valor ? 1.0 : 0.0, {}};
}
Celula ValorErro(uint8_t codigo) {
  return {Celula::Tipo::Erro, 0, NomeErro(codigo)};
}

class PastaXls final : public Pasta {
 public:
  explicit PastaXls(const std::string& caminho) : Pasta(caminho), nome_(Nome()), arquivo_(caminho, nome_) {
    // A password-protected xlsx travels inside a compound file too.
    if (arquivo_.Tem("EncryptedPackage")) throw ErroSenha(nome_);
    if (arquivo_.Tem("Workbook")) {
      fluxo_ = arquivo_.Abrir("Workbook");
    } else if (arquivo_.Tem("Book")) {
      fluxo_ = arquivo_.Abrir("Book");
      biff8_ = false;
    } else {
      throw Erro(Formatar(
          "O arquivo '%s' não é uma pasta do Excel: é um documento do Office de outro tipo, sem planilhas.",
          {nome_}));
    }
    LerGlobais();
    Listar(nomes_);
  }

 private:
  // Programs other than Excel may store a row after later ones: the walk goes on past `ateLinha`
  // for as many rows as the sheet ever goes back. Every cell of a walk to the sheet's end counts
  // for its last cell and Recuo.
  std::optional<Extensao> LerAba(int aba, LeitorCelulas* leitor, int32_t ateLinha, int64_t parada) override {
    Ultimas ultimas;
    bool inteira = true;
    Percorrer(static_cast<size_t>(aba - 1), [&](int32_t linha, int32_t coluna, const Celula& celula) {
      if (linha > parada) return (inteira = false);
      ultimas.Passar(linha, coluna);
      return (inteira = !leitor || linha > ateLinha || celula.tipo == Celula::Tipo::Vazia ||
                        leitor->Celula(linha, coluna, celula));
    });
    if (!inteira) return std::nullopt;
    return Extensao{{std::max(ultimas.linha, 1), std::max(ultimas.coluna, 1)}, ultimas.recuo};
  }

  struct Aba {
    uint32_t posicao = 0;  // of the sheet's BOF in the stream
  };

  // The last cell and the Recuo of a sheet, learnt from every cell of a walk to its end.
  struct Ultimas {
    int32_t linha = 0, coluna = 0, recuo = 0;
    void Passar(int32_t l, int32_t c) {
      recuo = std::max(recuo, linha - l);
      linha = std::max(linha, l);
      coluna = std::max(coluna, c);
    }
  };

  [[noreturn]] void Danificado(std::string_view motivoUtf8) const {
    throw xls::ErroDanificado(nome_, Win1252(motivoUtf8));
  }

  // The workbook globals: the worksheets, the code page, the shared strings.
  void LerGlobais() {
    Registros registros(fluxo_, 0, nome_);
    Registro registro;
    if (!registros.Proximo(registro) || registro.tipo != kBof) {
      if (std::find(std::begin(kBofAntigos), std::end(kBofAntigos), registro.tipo) != std::end(kBofAntigos))
        throw Erro(
            Formatar("A pasta '%s' foi salva por uma versão do Excel anterior à 5.0, que o conversor não lê. "
                     "Abra-a no Excel e salve-a como Pasta de Trabalho do Excel (.xlsx).",
                     {nome_}));
      Danificado("os dados da pasta não começam por um registro de início (BOF)");
    }
    if (registro.dados.size() >= 2) {
      // The version named in BOF wins over the stream's name.
      const uint16_t versao = U16(registro.dados.data());
      if (versao == kVersaoBiff8) biff8_ = true;
      if (versao == kVersaoBiff5) biff8_ = false;
    }
    uint16_t codigo = 1252;
    // BIFF5 names, in the code page that may come later: copied, as a record lasts until the next one
    std::vector<std::string> nomesBrutos;
    while (registros.Proximo(registro) && registro.tipo != kEof) {
      const std::string_view dados = registro.dados;
      switch (registro.tipo) {
        case kFilepass:
          throw ErroSenha(nome_);
        case kCodepage:
          if (dados.size() >= 2) codigo = U16(dados.data());
          break;
        case kBoundsheet: {
          // Position, visibility (hidden sheets count), type (only worksheets), name.
          if (dados.size() < 7 || static_cast<uint8_t>(dados[5]) != kPlanilha || Dialogo(U32(dados.data())))
            break;
          abas_.push_back({U32(dados.data())});
          const auto caracteres = static_cast<uint8_t>(dados[6]);
          if (biff8_) {
            const std::string_view resto = dados.substr(7);
            Partes(resto).TextoBiff8(caracteres, nomes_.emplace_back());
          } else {
            nomesBrutos.emplace_back(dados.substr(7, caracteres));
          }
          break;
        }
        case kSst:
          if (biff8_) LerTextos(Partes(registro.dados, &registros));
          break;
      }
    }
    pagina_ = xls::PaginaDeCodigo(codigo);
    for (const std::string& bruto : nomesBrutos) pagina_.Acrescentar(nomes_.emplace_back(), bruto);
  }

  // Whether the sheet whose BOF is at `posicao` is a dialog sheet: BOUNDSHEET gives dialog sheets the
  // type of worksheets, and only the WSBOOL record of the sheet tells them apart. Excel lists no
  // dialog sheet among the worksheets. WSBOOL belongs to the sheet's header, which its DIMENSIONS,
  // or else its first row or cell, ends: a sheet without one is not walked to its end for it. A
  // sheet that cannot be walked counts as a worksheet, and its reading tells what is wrong.
  bool Dialogo(uint32_t posicao) const {
    try {
      Registros registros(fluxo_, posicao, nome_);
      Registro registro;
      if (posicao >= fluxo_.size() || !registros.Proximo(registro) || registro.tipo != kBof) return false;
      for (int profundidade = 1; registros.Proximo(registro);) {
        if (registro.tipo == kBof) ++profundidade;
        if (registro.tipo == kEof && --profundidade == 0) break;
        if (profundidade != 1) continue;
        if (registro.tipo == kWsbool)
          return !registro.dados.empty() && (static_cast<uint8_t>(registro.dados[0]) & kDialogo);
        if (registro.tipo == kDimensions || registro.tipo == kRow || RegistroDeCelula(registro.tipo)) break;
      }
    } catch (const Erro&) {
    }
    return false;
  }

  // The shared strings, kept as one buffer of text and where each one starts. The count it
  // declares is not trusted: reading stops where the data ends.
  void LerTextos(Partes leitura) {
    uint32_t total, unicos;
    if (!leitura.U32(total) || !leitura.U32(unicos)) return;
    textos_.clear();
    inicios_.assign(1, 0);
    for (uint32_t i = 0; i < unicos && textos_.size() < UINT32_MAX - kMaxTextoCelula; ++i) {
      uint16_t caracteres;
      if (!leitura.U16(caracteres)) break;
      const bool inteiro = leitura.TextoBiff8(caracteres, textos_);
      inicios_.push_back(static_cast<uint32_t>(textos_.size()));
      if (!inteiro) break;
    }
  }

  std::string_view TextoCompartilhado(uint32_t indice) const {
    if (inicios_.size() < 2 || indice >= inicios_.size() - 1)
      Danificado("uma célula refere-se a um texto que a pasta não tem");
    return std::string_view(textos_).substr(inicios_[indice], inicios_[indice + 1] - inicios_[indice]);
  }

  // A text of a cell record (LABEL, RSTRING) or of a formula's result (STRING) starting at `inicio`.
  std::string_view TextoDoRegistro(Registros& registros, const Registro& registro, size_t inicio) {
    texto_.clear();
    uint16_t caracteres;
    if (biff8_) {
      Partes leitura(registro.dados, &registros);
      if (leitura.Pular(inicio) && leitura.U16(caracteres)) leitura.TextoBiff8(caracteres, texto_);
    } else {
      Partes leitura(registro.dados);
      if (leitura.Pular(inicio) && leitura.U16(caracteres)) leitura.TextoBiff5(caracteres, pagina_, texto_);
    }
    return texto_;
  }

  // Walks the records of worksheet `aba` (0-based), passing every cell, blank ones as Vazia, to
  // receber(linha, coluna, celula) until it returns false. Substreams inside the sheet (embedded
  // charts) are skipped.
  template <class Receber>
  void Percorrer(size_t aba, Receber&& receber) {
    const uint32_t posicao = abas_[aba].posicao;
    Registros registros(fluxo_, posicao, nome_);
    Registro registro;
    if (posicao >= fluxo_.size() || !registros.Proximo(registro) || registro.tipo != kBof)
      throw xls::ErroDanificado(
          nome_, Formatar("a planilha '%s' não está onde o índice da pasta indica", {nomes_[aba]}));
    // A formula whose text result comes in the STRING record that follows it.
    std::optional<std::pair<uint16_t, size_t>> formulaTexto;
    bool segue = true;
    const auto entregar = [&](uint16_t linha, size_t coluna, const Celula& celula) {
      if (coluna < kColunasBiff) segue = receber(linha + 1, static_cast<int32_t>(coluna) + 1, celula);
      return segue;
    };
    const auto entregarFormulaTexto = [&](std::string_view texto) {
      const auto [linha, coluna] = *formulaTexto;
      formulaTexto.reset();
      return entregar(linha, coluna, Texto(texto));
    };
    const auto celula = [&](uint16_t linha, size_t coluna, const Celula& valor) {
      // A STRING record that never came leaves the formula's text empty.
      return (!formulaTexto || entregarFormulaTexto({})) && entregar(linha, coluna, valor);
    };
    int profundidade = 1;
    while (segue && registros.Proximo(registro)) {
      if (registro.tipo == kBof) ++profundidade;
      if (registro.tipo == kEof && --profundidade == 0) break;
      if (profundidade != 1) continue;
      if (registro.tipo == kString) {
        if (formulaTexto) entregarFormulaTexto(TextoDoRegistro(registros, registro, 0));
        continue;
      }
      const std::string_view dados = registro.dados;
      if (dados.size() < 6) continue;
      const char* d = dados.data();
      const size_t n = dados.size();
      const uint16_t linha = U16(d), coluna = U16(d + 2);
      switch (registro.tipo) {
        case kNumber:
          if (n >= 14) celula(linha, coluna, Numero(Real(d + 6)));
          break;
        case kRk:
          if (n >= 10) celula(linha, coluna, Numero(ValorRk(U32(d + 6))));
          break;
        case kMulrk:
          for (size_t i = 0; segue && 6 * i + 12 <= n; ++i)
            celula(linha, coluna + i, Numero(ValorRk(U32(d + 6 + 6 * i))));
          break;
        case kLabelSst:
          if (n >= 10) celula(linha, coluna, Texto(TextoCompartilhado(U32(d + 6))));
          break;
        case kLabel:
        case kRstring:
          celula(linha, coluna, Texto(TextoDoRegistro(registros, registro, 6)));
          break;
        case kBoolErr:
          if (n >= 8) celula(linha, coluna, d[7] ? ValorErro(d[6]) : Logico(d[6] != 0));
          break;
        case kFormula:
        case kFormulaBiff3:
        case kFormulaBiff4:
          if (n < 14) break;
          if (U16(d + 12) != 0xFFFF) {
            celula(linha, coluna, Numero(Real(d + 6)));
          } else {
            switch (static_cast<uint8_t>(d[6])) {
              case 0:
                if (celula(linha, coluna, {})) formulaTexto.emplace(linha, coluna);
                break;
              case 1:
                celula(linha, coluna, Logico(d[8] != 0));
                break;
              case 2:
                celula(linha, coluna, ValorErro(d[8]));
                break;
              default:  // 3: an empty text
                celula(linha, coluna, Texto({}));
                break;
            }
          }
          break;
        case kBlank:
          celula(linha, coluna, {});
          break;
        case kMulBlank:
          for (size_t i = 0; segue && 2 * i + 8 <= n; ++i) celula(linha, coluna + i, {});
          break;
      }
    }
    if (segue && formulaTexto) entregarFormulaTexto({});
  }

  const std::string& nome_;  // the file's name for messages, Windows-1252
  xls::ArquivoComposto arquivo_;
  xls::Fluxo fluxo_;
  bool biff8_ = true;
  xls::PaginaDeCodigo pagina_;
  std::string textos_;
  std::vector<uint32_t> inicios_;  // where each shared string starts in textos_, then where the last ends
  std::vector<std::string> nomes_;
  std::vector<Aba> abas_;
  std::string texto_;  // the text of the cell being passed on
};

}  // namespace

std::unique_ptr<Pasta> AbrirXls(const std::string& caminho) {
  return std::make_unique<PastaXls>(caminho);
}

}  // namespace caldoria::workbook
