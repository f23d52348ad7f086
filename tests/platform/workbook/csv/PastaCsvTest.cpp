/*
 * Writes small CSV files into a temporary directory, opens them with AbrirCsv and checks the
 * cells, last used cell, sheet name and errors that come back. Cells travel from Ler into a
 * Gravador, and GradeDe checks their order and turns them into a grid of rows to compare with the
 * expected one. Expected texts are written here in UTF-8, while the reader delivers Windows-1252,
 * so they pass through Win1252 before any comparison. Failures are checked by EsperarErro, which
 * wants both the file's path and a piece of the message. The largest inputs are sized around the
 * row, column and text limits and the 256 KiB read block.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/text/Erro.h"
#include "platform/text/Windows1252.h"
#include "platform/workbook/DiretorioTemporario.h"
#include "platform/workbook/csv/PastaCsv.h"

namespace caldoria::workbook {
namespace {

using Grade = std::vector<std::vector<std::string>>;

// One cell as it was delivered, with its own copy of the text, so that it can still be compared
// after Ler has returned.
struct CelulaLida {
  int32_t linha, coluna;
  Celula::Tipo tipo;
  std::string texto;
};

// Keeps every cell it is given; stops after `limite` cells when one is set.
struct Gravador : LeitorCelulas {
  std::vector<CelulaLida> celulas;
  // Zero means no limit.
  size_t limite = 0;
  bool Celula(int32_t linha, int32_t coluna, const workbook::Celula& celula) override {
    celulas.push_back({linha, coluna, celula.tipo, std::string(celula.texto)});
    // The cell that reaches the limit is stored first and then answered with false: with a limit
    // of 3, the third call returns false and the vector should end with exactly 3 cells.
    return limite == 0 || celulas.size() < limite;
  }
};

// The texts by row, each row up to its last text, after checking what every reader promises:
// cells in file order, texts never empty, empty cells without text.
Grade GradeDe(const std::vector<CelulaLida>& celulas) {
  Grade grade;
  // Points into `celulas` rather than copying the cell, which holds because the vector is not
  // changed during the loop.
  const CelulaLida* anterior = nullptr;
  for (const auto& c : celulas) {
    if (anterior) {
      EXPECT_TRUE(c.linha > anterior->linha || (c.linha == anterior->linha && c.coluna > anterior->coluna))
          << c.linha << "," << c.coluna;
    }
    anterior = &c;
    // Empty cells are checked but never enlarge the grid, so trailing empty fields and trailing
    // blank rows vanish from it. The expected grids in the tests must be written the same way.
    if (c.tipo == Celula::Tipo::Vazia) {
      EXPECT_EQ(c.texto, "");
      continue;
    }
    EXPECT_EQ(c.tipo, Celula::Tipo::Texto);
    EXPECT_NE(c.texto, "");
    // Rows and columns count from 1 and the grid from 0. Growing on demand leaves the skipped
    // positions empty: texts at (1,1) and (5,1) give five rows, of which rows 2 to 4 are empty
    // vectors.
    if (grade.size() < static_cast<size_t>(c.linha)) grade.resize(c.linha);
    auto& linha = grade[c.linha - 1];
    if (linha.size() < static_cast<size_t>(c.coluna)) linha.resize(c.coluna);
    linha[c.coluna - 1] = c.texto;
  }
  return grade;
}

// Converts text by text and keeps the shape of the grid, empty rows included, because the
// comparison with GradeDe's result is exact.
Grade GradeWin1252(const Grade& utf8) {
  Grade grade;
  for (const auto& linha : utf8) {
    grade.emplace_back();
    for (const auto& texto : linha) grade.back().push_back(Win1252(texto));
  }
  return grade;
}

// Reads sheet 1, the only one a CSV has, from the top down to `ateLinha`. Each call uses a new
// Gravador, so consecutive readings of one Pasta do not mix.
Grade Ler(Pasta& pasta, int32_t ateLinha) {
  Gravador gravador;
  pasta.Ler(1, ateLinha, gravador);
  return GradeDe(gravador.celulas);
}

// The path is searched for byte by byte as given, so a caller whose path holds UTF-8 accents must
// convert it first; the message piece is converted here. Only an Erro is caught: an exception of
// another type leaves the function and fails the test.
void EsperarErro(const std::function<void()>& acao, const std::string& caminho, const char* trechoUtf8) {
  try {
    acao();
    ADD_FAILURE() << "sem erro; esperava-se: " << trechoUtf8;
  } catch (const Erro& e) {
    const std::string mensagem = e.what();
    EXPECT_NE(mensagem.find(caminho), std::string::npos) << Win1252ParaUtf8(mensagem);
    EXPECT_NE(mensagem.find(Win1252(trechoUtf8)), std::string::npos) << Win1252ParaUtf8(mensagem);
  }
}

// The text as UTF-16 behind its byte order mark, as a spreadsheet program saves "Unicode text".
std::string Utf16(std::u16string_view texto, bool bigEndian = false) {
  std::string bytes;
  // The mark goes through the same byte split as the text, so it comes out as FF FE in little
  // endian and FE FF in big endian.
  for (const char16_t c : u"\uFEFF" + std::u16string(texto)) {
    const char alto = static_cast<char>(c >> 8), baixo = static_cast<char>(c & 0xFF);
    bytes += bigEndian ? std::string{alto, baixo} : std::string{baixo, alto};
  }
  return bytes;
}

// The separator cases show a choice by consistency, not by first appearance. In "a;b,c", "d,e",
// "f,g" the comma gives two fields in all three records and the semicolon in only one, so the
// comma wins and "a;b" stays a text. In "a;b,c" alone both split the record in two, and the
// semicolon wins the tie.
TEST(PastaCsv, LeCadaCasoComoUmaPlanilhaLeria) {
  const std::string longo(40000, 'x'), cortado(kMaxTextoCelula, 'x');
  std::string cedilhas, cedilhasCortadas;
  // Each "ç" takes two bytes in UTF-8, so a cut that counted bytes instead of characters would
  // leave about half of the expected text.
  for (int i = 0; i < 40000; ++i) cedilhas += "ç";
  for (size_t i = 0; i < kMaxTextoCelula; ++i) cedilhasCortadas += "ç";
  std::string vinteEDepois;  // the first 20 records choose; later ones do not count
  Grade vinteEDepoisGrade;
  for (int i = 0; i < 50; ++i) {
    vinteEDepois += i < 20 ? "a;b\n" : "c,d\n";
    // With the semicolon chosen by the first 20 records, "c,d" stays a single text in column 1;
    // had the later 30 records counted, the comma would have won.
    vinteEDepoisGrade.push_back(i < 20 ? std::vector<std::string>{"a", "b"}
                                       : std::vector<std::string>{"c,d"});
  }
  const struct {
    const char* nome;
    std::string bytes;
    Grade grade;  // UTF-8
    UltimaCelula ultima;
  } casos[] = {
      {"ponto e vírgula com vírgula decimal",
       "Código;Descrição;Preço\r\n00123;Arroz, tipo 1;12,50\r\n",
       {{"Código", "Descrição", "Preço"}, {"00123", "Arroz, tipo 1", "12,50"}},
       {2, 3}},
      {"vírgula", "a,b,c\n1,2,3\n", {{"a", "b", "c"}, {"1", "2", "3"}}, {2, 3}},
      {"tabulação", "a\tb c\n1\t2\n", {{"a", "b c"}, {"1", "2"}}, {2, 2}},
      {"empate entre tabulação e vírgula: tabulação",
       "Arroz, tipo 1\t12\n",
       {{"Arroz, tipo 1", "12"}},
       {1, 2}},
      {"empate entre ponto e vírgula e vírgula: ponto e vírgula", "a;b,c\n", {{"a", "b,c"}}, {1, 2}},
      {"a vírgula constante vence o ponto e vírgula ocasional",
       "a;b,c\nd,e\nf,g\n",
       {{"a;b", "c"}, {"d", "e"}, {"f", "g"}},
       {3, 2}},
      {"a detecção respeita as aspas",
       "\"a;1\",\"p\"\n\"b;2\",\"q,r\"\n\"c;3\",\"s,t,u\"\n",
       {{"a;1", "p"}, {"b;2", "q,r"}, {"c;3", "s,t,u"}},
       {3, 2}},
      {"os primeiros 20 registros decidem", vinteEDepois, vinteEDepoisGrade, {50, 2}},
      {"linhas vazias não contam na detecção",
       "a,b\n\n\n\nc,d\n",
       {{"a", "b"}, {}, {}, {}, {"c", "d"}},
       {5, 2}},
      {"aspas guardam separador, quebras de linha e aspas dobradas",
       "\"a;b\";\"linha 1\r\nlinha 2\rlinha 3\";\"diz \"\"oi\"\"\"\nx;y;z\n",
       {{"a;b", "linha 1\r\nlinha 2\rlinha 3", "diz \"oi\""}, {"x", "y", "z"}},
       {2, 3}},
      {"aspa dentro de campo sem aspas é literal", "5\" tela;a\"b\"\n", {{"5\" tela", "a\"b\""}}, {1, 2}},
      {"o que segue a aspa de fechamento fica como escrito",
       "\"ab\"cd;\"\"\"x\"\"\"y\"\n",
       {{"abcd", "\"x\"y\""}},
       {1, 2}},
      {"aspas vazias são célula vazia", "\"\";x\n", {{"", "x"}}, {1, 2}},
      {"campo vazio no início", ";b\n", {{"", "b"}}, {1, 2}},
      {"só CR", "a;b\rc;d\r", {{"a", "b"}, {"c", "d"}}, {2, 2}},
      {"CR LF, LF e CR misturados, sem quebra no fim",
       "a;1\r\nb;2\nc;3\rd;4",
       {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}},
       {4, 2}},
      {"linhas vazias no meio", "a\n\n\r\n\rb\n", {{"a"}, {}, {}, {}, {"b"}}, {5, 1}},
      {"campos vazios no fim não estendem a última coluna",
       "a;b;;;\nc;;;;;\n;\n",
       {{"a", "b"}, {"c"}},
       {2, 2}},
      {"a última coluna vem da linha mais larga",
       "a\nb;c;d\ne;f\n",
       {{"a"}, {"b", "c", "d"}, {"e", "f"}},
       {3, 3}},
      {"BOM descartado",
       "\xEF\xBB\xBF"
       "a;b\n",
       {{"a", "b"}},
       {1, 2}},
      {"BOM antes de aspas", "\xEF\xBB\xBF\"x;y\";z\n", {{"x;y", "z"}}, {1, 2}},
      {"UTF-8, com caracteres fora do Windows-1252", "Ação;€;日本;😀\n", {{"Ação", "€", "??", "?"}}, {1, 4}},
      {"Windows-1252", "A\xE7\xE3o;\x80\n", {{"Ação", "€"}}, {1, 2}},
      {"UTF-8 inválido só no fim é Windows-1252",
       "Ação;x\ncaf\xE9;y\n",
       {{"AÃ§Ã£o", "x"}, {"café", "y"}},
       {2, 2}},
      {"números ficam texto como escritos",
       "00123;12,5;1E3;TRUE;-0;01/02/2024\n",
       {{"00123", "12,5", "1E3", "TRUE", "-0", "01/02/2024"}},
       {1, 6}},
      {"arquivo vazio", "", {}, {1, 1}},
      {"só quebras de linha", "\r\n\n\r", {}, {1, 1}},
      {"só campos vazios", ";;\n\"\";\n", {}, {1, 1}},
      {"texto cortado em 32767", "a;" + longo + "\n", {{"a", cortado}}, {1, 2}},
      {"texto UTF-8 cortado em 32767 caracteres", "a;" + cedilhas, {{"a", cedilhasCortadas}}, {1, 2}},
      {"UTF-16 LE",
       Utf16(u"Código;Preço\r\n00123;12,50\r\n"),
       {{"Código", "Preço"}, {"00123", "12,50"}},
       {2, 2}},
      {"UTF-16 BE", Utf16(u"Ação;€\n\"a;b\";c\n", true), {{"Ação", "€"}, {"a;b", "c"}}, {2, 2}},
      {"texto Unicode do Excel: UTF-16 LE, tabulação e CR LF",
       Utf16(u"Descrição\tPreço\r\nArroz, tipo 1\t12,50\r\n\"linha 1\r\nlinha 2\"\t\"diz \"\"oi\"\"\"\r\n"),
       {{"Descrição", "Preço"}, {"Arroz, tipo 1", "12,50"}, {"linha 1\r\nlinha 2", "diz \"oi\""}},
       {3, 2}},
      {"UTF-16 com caracteres fora do Windows-1252, pares substitutos incluídos",
       Utf16(u"日本;😀x;‚ƒ„\n"),
       {{"??", "?x", "‚ƒ„"}},
       {1, 3}},
      {"UTF-16 com substitutos soltos",
       Utf16(u"\xD83D"
             u"a;b\xDE00;\xDC00\n"),
       {{"?a", "b?", "?"}},
       {1, 3}},
      {"UTF-16 que termina num substituto alto", Utf16(u"a;b\xD83D"), {{"a", "b?"}}, {1, 2}},
      {"UTF-16 com um byte a mais no fim", Utf16(u"a;b") + "c", {{"a", "b?"}}, {1, 2}},
      {"UTF-16 só com o BOM", Utf16(u""), {}, {1, 1}},
      {"texto UTF-16 cortado em 32767 caracteres",
       Utf16(u"a;" + std::u16string(40000, u'ç')),
       {{"a", cedilhasCortadas}},
       {1, 2}},
  };
  test::DiretorioTemporario pasta;
  for (const auto& caso : casos) {
    // Names the case in any failure, since all of them share the same assertions and file name.
    SCOPED_TRACE(caso.nome);
    auto csv = AbrirCsv(pasta.Gravar("caso.csv", caso.bytes));
    const Grade esperada = GradeWin1252(caso.grade);
    // Reads before Ultima is called, and again after it below: neither call may depend on the
    // other having run, nor leave the file half read for the next one.
    EXPECT_EQ(Ler(*csv, kMaxLinhas), esperada);
    const UltimaCelula ultima = csv->Ultima(1);
    EXPECT_EQ(ultima.linha, caso.ultima.linha);
    EXPECT_EQ(ultima.coluna, caso.ultima.coluna);
    EXPECT_EQ(Ler(*csv, ultima.linha), esperada);  // read again, up to the last used row
  }
}

// A quote left open would make the rest of the file one field and lose its rows: reading fails,
// naming the line of the file (not the record) where the quote opened.
TEST(PastaCsv, AspasQueNaoSeFechamAteOFimSaoErroComALinha) {
  std::string lista = "Código;Descrição;Preço\n1;\"Arroz 5kg;12.50\n";
  for (int i = 3; i <= 1000; ++i) lista += std::to_string(i) + ";Produto " + std::to_string(i) + ";1.00\n";
  // A CR LF inside a quoted field cut by the end of the first read block is one line break.
  std::string cortada;
  for (int i = 0; i < 131070; ++i) cortada += "x\n";
  cortada += "z;\"\r\nb\";c\nd;\"e";
  // Guards the arithmetic above: if the text changes and the CR leaves the block's edge, the case
  // would still pass without testing the cut.
  ASSERT_EQ(cortada.find('\r'), 256u * 1024 - 1);
  const struct {
    const char* nome;
    std::string bytes;
    int linha;
  } casos[] = {
      {"lista de mil linhas", lista, 2},
      {"no começo do arquivo, depois do BOM", "\xEF\xBB\xBF\"abc;d\ne;f\n", 1},
      {"depois de um campo entre aspas com quebras de linha", "\"a\r\nb\";c\r\nd;\"e\rf\n", 3},
      {"quebras só com CR", "x\ry\r\r\"z", 4},
      {"texto longo cortado em 32767", "a;b\nc;\"" + std::string(40000, 'x'), 2},
      {"quebras de linha entre blocos de leitura", cortada, 131073},
      {"UTF-16", Utf16(u"a;b\r\nc;\"d\r\ne\r\n"), 2},
  };
  test::DiretorioTemporario pasta;
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const std::string caminho = pasta.Gravar("aspas.csv", caso.bytes);
    const std::string mensagem = "tem aspas abertas na linha " + std::to_string(caso.linha) +
                                 " que não se fecham até o fim do arquivo";
    auto csv = AbrirCsv(caminho);
    // Both ways through the file must fail alike, and the error from Ultima must not keep the same
    // object from reporting it again in Ler.
    EsperarErro([&] { csv->Ultima(1); }, caminho, mensagem.c_str());
    EsperarErro([&] { Ler(*csv, kMaxLinhas); }, caminho, mensagem.c_str());
  }
  // A quote closed by the last byte of the file is no error.
  auto fechada = AbrirCsv(pasta.Gravar("fechada.csv", "a;\"b\nc\""));
  EXPECT_EQ(Ler(*fechada, kMaxLinhas), (Grade{{"a", "b\nc"}}));
  // Rows count records, not lines of the file: this record spans two lines and is still row 1.
  EXPECT_EQ(fechada->Ultima(1).linha, 1);
}

TEST(PastaCsv, CamposVaziosSaoCelulasVazias) {
  test::DiretorioTemporario pasta;
  auto csv = AbrirCsv(pasta.Gravar("vazios.csv", "\"\";b;\n\nc\n"));
  Gravador gravador;
  csv->Ler(1, kMaxLinhas, gravador);
  using T = Celula::Tipo;
  // A quoted empty field and the field after a final separator are both delivered as empty cells,
  // and a blank line as one empty cell in column 1. The line break that ends the file opens no
  // fourth row.
  const std::vector<std::tuple<int32_t, int32_t, T>> esperadas = {
      {1, 1, T::Vazia}, {1, 2, T::Texto}, {1, 3, T::Vazia}, {2, 1, T::Vazia}, {3, 1, T::Texto}};
  std::vector<std::tuple<int32_t, int32_t, T>> lidas;
  for (const auto& c : gravador.celulas) lidas.emplace_back(c.linha, c.coluna, c.tipo);
  EXPECT_EQ(lidas, esperadas);
}

// Only the last extension goes, in upper or lower case, so "dados.2024.csv" keeps its first dot.
// Characters that Windows-1252 lacks become question marks, as they do in cells.
TEST(PastaCsv, AbaTemONomeDoArquivoSemDiretorioNemExtensao) {
  const struct {
    const char* arquivo;
    const char* aba;
  } casos[] = {
      {"Preços Março.CSV", "Preços Março"},
      {"dados.2024.csv", "dados.2024"},
      {"tabela", "tabela"},
      {"日本.csv", "??"},
  };
  test::DiretorioTemporario pasta;
  for (const auto& caso : casos) {
    auto csv = AbrirCsv(pasta.Gravar(caso.arquivo, "a;b\n"));
    EXPECT_EQ(csv->Abas(), std::vector<std::string>{Win1252(caso.aba)}) << caso.arquivo;
  }
}

TEST(PastaCsv, ParaDepoisDeAteLinhaSemLerORestoDoArquivo) {
  test::DiretorioTemporario pasta;
  // Row 3 holds a value past Excel's last column: reading it fails, so a reading that stops at row
  // 2 shows that the rest is never parsed.
  const std::string caminho =
      pasta.Gravar("linhas.csv", "a;b\nc;d\n" + std::string(kMaxColunas, ';') + "x\ne\n");
  auto csv = AbrirCsv(caminho);
  // The limits go down from 2 to 0 on the same object, so each reading has to start again from the
  // top of the file; a limit of 0 delivers nothing.
  EXPECT_EQ(Ler(*csv, 2), (Grade{{"a", "b"}, {"c", "d"}}));
  EXPECT_EQ(Ler(*csv, 1), (Grade{{"a", "b"}}));
  EXPECT_EQ(Ler(*csv, 0), Grade{});
  EsperarErro([&] { Ler(*csv, 3); }, caminho, "A linha 3 do arquivo");
  // Unlike a limited Ler, Ultima has to go through the whole file, so it meets the value in row 3
  // that is one column too far.
  EsperarErro([&] { csv->Ultima(1); }, caminho, "mais de 16.384 colunas");

  Gravador gravador;  // a reader that says stop is obeyed at once
  gravador.limite = 3;
  csv->Ler(1, kMaxLinhas, gravador);
  // The third cell is the first of row 2, so the stop comes in the middle of a row. Reading on to
  // row 3 would have raised the error instead.
  EXPECT_EQ(gravador.celulas.size(), 3u);
}

TEST(PastaCsv, LimitesDoExcelValemSoParaValores) {
  test::DiretorioTemporario pasta;
  // kMaxColunas - 1 separators put the "x" exactly in the last column allowed. The 5,000 empty
  // fields after it lie past the edge, where only a value would be an error.
  const std::string ultimaColuna = std::string(kMaxColunas - 1, ';') + "x" + std::string(5000, ';') + "\n";
  auto csv = AbrirCsv(pasta.Gravar("largo.csv", ultimaColuna));
  EXPECT_EQ(csv->Ultima(1).coluna, kMaxColunas);
  Gravador gravador;
  csv->Ler(1, 1, gravador);
  EXPECT_EQ(gravador.celulas.size(), static_cast<size_t>(kMaxColunas));  // empty fields past the edge dropped

  // The file has more rows than the limit, but those below the first are blank, so they neither
  // fail nor move the last used row.
  auto baixo = AbrirCsv(pasta.Gravar("baixo.csv", "x\n" + std::string(kMaxLinhas + 10, '\n')));
  EXPECT_EQ(baixo->Ultima(1).linha, 1);

  // As many line breaks as there are rows allowed put the "x" one row past the limit.
  const std::string caminho = pasta.Gravar("longo.csv", std::string(kMaxLinhas, '\n') + "x\n");
  auto longo = AbrirCsv(caminho);
  EsperarErro([&] { longo->Ultima(1); }, caminho, "mais de 1.048.576 linhas");
}

// Quotes, line breaks and characters cut by the end of a read block: records of 17 bytes (UTF-8)
// or 17 units (UTF-16, a surrogate pair among them) over more than 17 blocks put every byte, or
// every unit, of a record at a block's edge once.
TEST(PastaCsv, RegistrosCortadosEntreBlocosDeLeitura) {
  const std::u16string registro16 = u"\"a\"\"b\r\nç\";😀xyz\r\n";
  // The length matters because 17 shares no factor with the block size. A block of 262,144 bytes
  // leaves a remainder of 4 when divided by 17, so each edge falls 4 bytes further into the record
  // and 17 edges visit all 17 positions. A length such as 16 would hit the same position every
  // time.
  ASSERT_EQ(registro16.size(), 17u);
  std::u16string texto16;
  while (texto16.size() * 2 < 18 * 256 * 1024) texto16 += registro16;
  const std::string registro8 = "\"a\"\"b\r\nç\";€x\r\n";
  ASSERT_EQ(registro8.size(), 17u);
  std::string texto8;
  while (texto8.size() < 18 * 256 * 1024) texto8 += registro8;
  const struct {
    std::string bytes;
    size_t registros;
    std::string ultimo;  // the second field, Windows-1252
  } casos[] = {
      {texto8, texto8.size() / registro8.size(), Win1252("€x")},
      {Utf16(texto16), texto16.size() / registro16.size(), "?xyz"},
  };
  test::DiretorioTemporario pasta;
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.ultimo);
    auto csv = AbrirCsv(pasta.Gravar("blocos.csv", caso.bytes));
    // Compares each cell as it arrives and keeps only counters, as the UTF-8 case alone has
    // 277,565 records of two cells.
    struct Conferente : LeitorCelulas {
      std::string esperados[2];
      int32_t linhas = 0, erradas = 0;
      bool Celula(int32_t linha, int32_t coluna, const workbook::Celula& celula) override {
        // Ends up holding the number of the last row delivered, which must equal the number of
        // records written.
        linhas = linha;
        // The column test comes first so that an unexpected third field counts as wrong instead of
        // indexing past the two expected texts.
        if (coluna > 2 || celula.texto != esperados[coluna - 1]) ++erradas;
        return true;
      }
    } conferente;
    conferente.esperados[0] = Win1252("a\"b\r\nç");
    conferente.esperados[1] = caso.ultimo;
    csv->Ler(1, kMaxLinhas, conferente);
    EXPECT_EQ(conferente.linhas, static_cast<int32_t>(caso.registros));
    EXPECT_EQ(conferente.erradas, 0);
    // Each record holds a quoted line break, so a count of file lines would give twice this
    // number.
    EXPECT_EQ(csv->Ultima(1).linha, static_cast<int32_t>(caso.registros));
  }
}

TEST(PastaCsv, FalhasNomeiamOArquivo) {
  test::DiretorioTemporario pasta;
  const std::string ausente = pasta.Caminho("não existe.csv");
  // The name has an accent, so the path is converted to match the Windows-1252 message. A missing
  // file fails already in AbrirCsv, before any reading.
  EsperarErro([&] { AbrirCsv(ausente); }, Win1252(ausente), "Não foi possível abrir o arquivo");

  const std::string caminho = pasta.Gravar("uma.csv", "a\n");
  auto csv = AbrirCsv(caminho);
  EsperarErro([&] { csv->Ultima(2); }, caminho, "A planilha número 2 não existe");
  Gravador gravador;
  EsperarErro([&] { csv->Ler(2, 1, gravador); }, caminho, "A planilha número 2 não existe");
  // Ler opens the file anew instead of relying on what AbrirCsv saw, so a file removed in between
  // gives the same error as one that was never there.
  std::filesystem::remove(caminho);
  EsperarErro([&] { Ler(*csv, 1); }, caminho, "Não foi possível abrir o arquivo");
}

}  // namespace
}  // namespace caldoria::workbook
