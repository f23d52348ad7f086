/*
 * Builds small spreadsheets on disk, opens them through AbrirOds or AbrirPasta, and checks either
 * the cells that Ler hands to a Coletor or the text of the Erro thrown. Three tables of cases feed
 * parameterized tests, for single cell values, for a sheet of 20,000 rows and for files that must
 * be refused; the other tests cover positions, sheet names, flat documents and recognition by
 * content. Sheets, rows and columns are numbered from 1. Literals here are UTF-8 while the reader
 * hands over Windows-1252, so expectations with accents pass through Win1252. Each test writes
 * into its own DiretorioTemporario before it opens anything.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "platform/text/Erro.h"
#include "platform/text/Windows1252.h"
#include "platform/workbook/AbrirPasta.h"
#include "platform/workbook/DiretorioTemporario.h"
#include "platform/workbook/Leituras.h"
#include "platform/workbook/TsvAba.h"
#include "platform/workbook/ods/EscritorOds.h"
#include "platform/workbook/ods/PastaOds.h"

namespace caldoria::workbook {

// This operator and the PrintTo below stay outside the unnamed namespace: GoogleTest calls them
// from its own templates, where they are found only by looking in the namespace of UltimaCelula
// itself.
bool operator==(UltimaCelula a, UltimaCelula b) {
  return a.linha == b.linha && a.coluna == b.coluna;
}
// A failed comparison then shows a pair such as (7, 4) instead of raw bytes.
void PrintTo(UltimaCelula u, std::ostream* os) {
  *os << "(" << u.linha << ", " << u.coluna << ")";
}

namespace {

using test::DiretorioTemporario;
using test::GravarOds;
using test::LinhaOds;
using test::LinhasVaziasAteOFim;
using test::NumeroOds;
using test::TabelaOds;
using test::TextoOds;
using testing::HasSubstr;
using Tipo = Celula::Tipo;

using test::CelulaLida;
using test::Coletor;

// ---- Values of cells, as LibreOffice and Excel write them.

struct CasoValor {
  // Used as the suffix of the test's name, so it must be unique within the table and hold only
  // ASCII letters, digits or underscores.
  std::string nome;
  std::string celula;              // the first cell of the sheet
  std::optional<CelulaLida> lida;  // nothing: a cell without value, which is not handed over
};

// Prints the name alone, which keeps cells such as the one of 40,000 letters out of the test
// output.
void PrintTo(const CasoValor& caso, std::ostream* saida) {
  *saida << caso.nome;
}

class ValorCelula : public testing::TestWithParam<CasoValor> {};

// The case's cell goes to A1 and a fixed 7 to B1. The 7 proves that reading goes on after the cell
// under test and that this cell took exactly one column, even when it yielded nothing.
TEST_P(ValorCelula, ComoLerUmaCelulaDoXlsx) {
  const CasoValor& caso = GetParam();
  DiretorioTemporario temporaria;
  const std::string caminho = temporaria.Caminho("valor.ods");
  GravarOds(caminho, TabelaOds("Plan1", LinhaOds(caso.celula + NumeroOds("7"))));
  Coletor coletor;
  AbrirOds(caminho)->Ler(1, 1, coletor);
  std::vector<CelulaLida> esperadas;
  // For a case without a value the expected list holds B1 alone, still at column 2: an empty cell
  // is skipped but keeps its place.
  if (caso.lida) esperadas.push_back(*caso.lida);
  esperadas.push_back({1, 2, Tipo::Numero, 7, ""});
  EXPECT_EQ(coletor.lidas, esperadas);
}

// The expected cell at A1, in the order row, column, type, number, text. Fields that the type does
// not use are still compared, so they must be 0 or empty.
CelulaLida Numero(double n) {
  return {1, 1, Tipo::Numero, n, ""};
}
// The reader's text is Windows-1252, so the expectation is converted too; comparing with the UTF-8
// literal would fail on the first accented letter.
CelulaLida Texto(const std::string& utf8) {
  return {1, 1, Tipo::Texto, 0, Win1252(utf8)};
}
// An error travels as the text the cell shows, such as #DIV/0!, in the text field, with the number
// at 0.
CelulaLida ErroDeFormula(const std::string& nome) {
  return {1, 1, Tipo::Erro, 0, nome};
}
// Attributes and content are pasted in as they are, without escaping. A caller that needs a quote
// inside an attribute writes &quot; itself, as the case FormulaDeTextoVazio does.
std::string CelulaOds(const std::string& atributos, const std::string& conteudo = "") {
  return "<table:table-cell " + atributos + ">" + conteudo + "</table:table-cell>";
}

// Dates are days counted from 1899-12-30: 2024-01-15 gives 45306 and noon adds 0.5, while
// 1900-02-28 lies 60 days on and loses one, giving 59. Durations are fractions of a day, so PT36H
// is 1.5. The typed attribute beats the text shown for numbers, but a paragraph beats
// office:string-value for strings. Text that looks like an error counts as one only beside a
// formula: a plain float showing #N/A stays 3. Text stops at 32767 characters, so an "a" before a
// huge run of spaces leaves room for 32766 of them and the "b" is lost.
INSTANTIATE_TEST_SUITE_P(
    Valores, ValorCelula,
    testing::Values(
        CasoValor{"Numero",
                  CelulaOds(R"(office:value-type="float" office:value="12.5")", "<text:p>12,50</text:p>"),
                  Numero(12.5)},
        CasoValor{"NumeroComExpoente", CelulaOds(R"(office:value-type="float" office:value="1E-3")"),
                  Numero(0.001)},
        CasoValor{"Porcentagem",
                  CelulaOds(R"(office:value-type="percentage" office:value="0.25")", "<text:p>25%</text:p>"),
                  Numero(0.25)},
        CasoValor{"Moeda",
                  CelulaOds(R"(office:value-type="currency" office:currency="BRL" office:value="1234.5")",
                            "<text:p>R$ 1.234,50</text:p>"),
                  Numero(1234.5)},
        CasoValor{"Data", CelulaOds(R"(office:value-type="date" office:date-value="2024-01-15")"),
                  Numero(45306)},
        CasoValor{"DataEHora",
                  CelulaOds(R"(office:value-type="date" office:date-value="2024-01-15T12:00:00")"),
                  Numero(45306.5)},
        // Excel counts a 29 February 1900 that never was: dates before March are one day less.
        CasoValor{"DataAntesDeMarcoDe1900",
                  CelulaOds(R"(office:value-type="date" office:date-value="1900-02-28")"), Numero(59)},
        CasoValor{"Hora", CelulaOds(R"(office:value-type="time" office:time-value="PT06H00M00S")"),
                  Numero(0.25)},
        CasoValor{"HorasAlemDeUmDia", CelulaOds(R"(office:value-type="time" office:time-value="PT36H")"),
                  Numero(1.5)},
        CasoValor{"DuracaoComDiasEFracao",
                  CelulaOds(R"(office:value-type="time" office:time-value="-P1DT12H0M0.5S")"),
                  Numero(-(1.5 + 0.5 / 86400))},
        CasoValor{"Verdadeiro", CelulaOds(R"(office:value-type="boolean" office:boolean-value="true")"),
                  CelulaLida{1, 1, Tipo::Logico, 1, ""}},
        CasoValor{"Falso", CelulaOds(R"(office:value-type="boolean" office:boolean-value="false")"),
                  CelulaLida{1, 1, Tipo::Logico, 0, ""}},
        CasoValor{"TextoComMarcasDeEspaco",
                  CelulaOds(R"(office:value-type="string")",
                            "<text:p>a<text:s text:c=\"3\"/>b<text:tab/>c<text:line-break/>d "
                            "<text:span>e</text:span><text:a>f</text:a></text:p>"),
                  Texto("a   b\tc\nd ef")},
        CasoValor{
            "ParagrafosUnidosPorLF",
            CelulaOds(R"(office:value-type="string")", "<text:p>um</text:p><text:p/><text:p>três</text:p>"),
            Texto("um\n\ntrês")},
        // OpenDocument folds white space in a paragraph's own text as HTML does.
        CasoValor{"EspacoDoXmlDobrado",
                  CelulaOds(R"(office:value-type="string")",
                            "<text:p>\n  a  \t b <text:span> c</text:span> </text:p>"),
                  Texto("a b c ")},
        CasoValor{
            "AnotacaoNaoEOTexto",
            CelulaOds(
                R"(office:value-type="string")",
                "<office:annotation><dc:creator>Ana</dc:creator><text:p>nota</text:p></office:annotation>"
                "<text:p>valor</text:p>"),
            Texto("valor")},
        CasoValor{"SoAnotacaoNaoEValor",
                  CelulaOds("", "<office:annotation><text:p>nota</text:p></office:annotation>"),
                  std::nullopt},
        CasoValor{"TextoSemTipo", CelulaOds("", "<text:p>solto</text:p>"), Texto("solto")},
        CasoValor{"ValorGuardadoSemParagrafo",
                  CelulaOds(R"(office:value-type="string" office:string-value="guardado")"),
                  Texto("guardado")},
        CasoValor{"ParagrafoAntesDoValorGuardado",
                  CelulaOds(R"(office:value-type="string" office:string-value="guardado")",
                            "<text:p>visto</text:p>"),
                  Texto("visto")},
        // An empty text is a value, as Excel keeps it (LibreOffice drops it when it opens the file).
        CasoValor{"TextoVazioEUmValor", CelulaOds(R"(office:value-type="string")", "<text:p/>"), Texto("")},
        CasoValor{
            "FormulaDeTextoVazio",
            CelulaOds(R"(table:formula="of:=&quot;&quot;" office:value-type="string" office:string-value="")",
                      "<text:p/>"),
            Texto("")},
        CasoValor{"Vazia", CelulaOds(R"(table:style-name="ce1")"), std::nullopt},
        CasoValor{"TipoVoid", CelulaOds(R"(office:value-type="void")"), std::nullopt},
        CasoValor{"ForaDoWindows1252", TextoOds("€ação 日本"), Texto("€ação ??")},
        CasoValor{"TextoCortadoEm32767", TextoOds(std::string(40000, 'a')),
                  CelulaLida{1, 1, Tipo::Texto, 0, std::string(kMaxTextoCelula, 'a')}},
        CasoValor{
            "EspacosCortadosEm32767",
            CelulaOds(R"(office:value-type="string")", "<text:p>a<text:s text:c=\"999999999\"/>b</text:p>"),
            CelulaLida{1, 1, Tipo::Texto, 0, "a" + std::string(kMaxTextoCelula - 1, ' ')}},
        CasoValor{"TextoQueParecePorErroNaoEErro", TextoOds("#N/A"), Texto("#N/A")},
        CasoValor{"NumeroQueMostraErroSemFormula",
                  CelulaOds(R"(office:value-type="float" office:value="3")", "<text:p>#N/A</text:p>"),
                  Numero(3)},
        // A formula whose result is an error, as LibreOffice writes it: a string, marked by calcext.
        CasoValor{"ErroDoLibreOffice",
                  CelulaOds(R"(table:formula="of:=1/0" office:value-type="string" office:string-value="" )"
                            R"(calcext:value-type="error")",
                            "<text:p>#DIV/0!</text:p>"),
                  ErroDeFormula("#DIV/0!")},
        // ... as older LibreOffice wrote it: the number 0, marked by calcext.
        CasoValor{"ErroDoLibreOfficeComoNumero",
                  CelulaOds(R"A(table:formula="of:=NA()" office:value-type="float" office:value="0" )A"
                            R"(calcext:value-type="error")",
                            "<text:p>#N/A</text:p>"),
                  ErroDeFormula("#N/A")},
        // ... as Excel writes it: a number, with the error only in the text it shows.
        CasoValor{"ErroDoExcel",
                  CelulaOds(R"(table:formula="of:=1/0" office:value-type="float" office:value="0")",
                            "<text:p>#DIV/0!</text:p>"),
                  ErroDeFormula("#DIV/0!")},
        CasoValor{"CodigoDeErroDoLibreOffice",
                  CelulaOds(R"A(table:formula="of:=SQRT(-1)" office:value-type="float" office:value="0")A",
                            "<text:p>Err:502</text:p>"),
                  ErroDeFormula("Err:502")},
        CasoValor{"ResultadoDeFormula",
                  CelulaOds(R"(table:formula="of:=[.B1]*2" office:value-type="float" office:value="14")",
                            "<text:p>14</text:p>"),
                  Numero(14)}),
    [](const testing::TestParamInfo<CasoValor>& info) { return info.param.nome; });

// Reading a cell whose formula gave an error fails as it fails for an xlsx.
TEST(PastaOds, ErroDeFormulaFalhaAoLerComoNoXlsx) {
  // The two spellings of a failed formula: a string marked by calcext:value-type, and a plain
  // float 0 whose paragraph alone shows the error. Both must end in the same exception.
  for (const std::string& erro :
       {CelulaOds(R"(table:formula="of:=1/0" office:value-type="string" calcext:value-type="error")",
                  "<text:p>#DIV/0!</text:p>"),
        CelulaOds(R"(table:formula="of:=1/0" office:value-type="float" office:value="0")",
                  "<text:p>#DIV/0!</text:p>")}) {
    DiretorioTemporario temporaria;
    const std::string caminho = temporaria.Caminho("erro.ods");
    GravarOds(caminho, TabelaOds("Plan1", LinhaOds(TextoOds("ok") + erro)));
    // Opening stays outside the try: the file itself is good, and the failure has to come from
    // reading the sheet. An Erro thrown here would escape and fail the test.
    const auto pasta = AbrirPasta(caminho);
    try {
      test::TsvAba(*pasta, 1);
      // Reached only when the reading returned normally; without it a reader that ignored the
      // error would pass unnoticed.
      ADD_FAILURE() << "a leitura deveria falhar: " << erro;
    } catch (const Erro& e) {
      // The whole message is compared, not a part of it, so any change in its wording breaks this
      // test.
      EXPECT_STREQ(e.what(), "Could not convert variant of type (Error) into type (String)");
    }
  }
}

// ---- Where cells are, repeated, and how far a sheet goes.

TEST(PastaOds, RepeticoesComValorSeExpandemEAsVaziasNao) {
  DiretorioTemporario temporaria;
  const std::string caminho = temporaria.Caminho("repeticoes.ods");
  // The rows come out as follows: row 1 has "a" in A and 1 in D, after two empty cells; rows 2 and
  // 3 hold 5 in A to C; rows 4 to 6 are empty though 1024 columns wide; row 7 has two covered
  // cells and then "c" in C. The final filler takes the number of rows already written, 7.
  const std::string linhas =
      LinhaOds(TextoOds("a") + "<table:table-cell table:number-columns-repeated=\"2\"/>" + NumeroOds("1")) +
      LinhaOds(
          "<table:table-cell office:value-type=\"float\" office:value=\"5\" "
          "table:number-columns-repeated=\"3\"/>",
          2) +
      "<table:table-row table:number-rows-repeated=\"3\"><table:table-cell "
      "table:number-columns-repeated=\"1024\"/>"
      "</table:table-row>" +
      LinhaOds(
          "<table:covered-table-cell table:number-columns-repeated=\"2\"><text:p>coberta</text:p>"
          "</table:covered-table-cell>" +
          TextoOds("c")) +
      LinhasVaziasAteOFim(7);
  GravarOds(caminho, TabelaOds("Plan1", linhas));
  const auto pasta = AbrirOds(caminho);
  // Row and column are separate maxima: row 7 comes from "c" and column 4 from D1, although D7
  // itself is empty. The wide empty rows and the filler at the end do not count.
  EXPECT_EQ(pasta->Ultima(1), (UltimaCelula{7, 4}));
  EXPECT_EQ(pasta->Recuo(1), 0);
  Coletor coletor;
  pasta->Ler(1, kMaxLinhas, coletor);
  // The text "coberta" is missing because a covered cell hands over nothing, yet both covered
  // columns count, which puts "c" in column 3. The repeated 5 appears six times, row by row and
  // then from left to right.
  EXPECT_EQ(coletor.lidas, (std::vector<CelulaLida>{{1, 1, Tipo::Texto, 0, "a"},
                                                    {1, 4, Tipo::Numero, 1, ""},
                                                    {2, 1, Tipo::Numero, 5, ""},
                                                    {2, 2, Tipo::Numero, 5, ""},
                                                    {2, 3, Tipo::Numero, 5, ""},
                                                    {3, 1, Tipo::Numero, 5, ""},
                                                    {3, 2, Tipo::Numero, 5, ""},
                                                    {3, 3, Tipo::Numero, 5, ""},
                                                    {7, 3, Tipo::Texto, 0, "c"}}));
}

// Rows come in order: a reading stops at the first row past the one asked for, or when the reader
// refuses a cell; the rows of a repeat past the one asked for are not handed over.
TEST(PastaOds, LerParaNaLinhaPedidaOuQuandoOLeitorRecusa) {
  DiretorioTemporario temporaria;
  const std::string caminho = temporaria.Caminho("linhas.ods");
  // Row 1 holds 1, and one repeated row fills rows 2 to 5 with 2 and 3, so a limit of 3 falls
  // inside the repeat.
  GravarOds(caminho,
            TabelaOds("Plan1", LinhaOds(NumeroOds("1")) + LinhaOds(NumeroOds("2") + NumeroOds("3"), 4) +
                                   LinhasVaziasAteOFim(5)));
  const auto pasta = AbrirOds(caminho);
  Coletor ate3;
  pasta->Ler(1, 3, ate3);
  // One cell from row 1 and two from each of rows 2 and 3 make five; the copies in rows 4 and 5
  // are left out.
  EXPECT_EQ(ate3.lidas.size(), 5u);
  EXPECT_EQ(ate3.lidas.back(), (CelulaLida{3, 2, Tipo::Numero, 3, ""}));
  // This collector accepts two cells. The second one, A2, lies in the middle of a row, so the
  // refusal has to stop the reading there and not at the end of the row.
  Coletor recusa(2);
  pasta->Ler(1, kMaxLinhas, recusa);
  EXPECT_EQ(recusa.lidas.size(), 2u);
  // A limit of 0 lies before the first row: nothing is handed over, and it is no error.
  Coletor nada;
  pasta->Ler(1, 0, nada);
  EXPECT_TRUE(nada.lidas.empty());
  // Asked after three readings that all stopped early, the last used cell must still be that of
  // the whole sheet and not the point where a reading ended.
  EXPECT_EQ(pasta->Ultima(1), (UltimaCelula{5, 2}));
}

// Sheets keep the order of the file, and the unnamed one is named after its position, hence
// Planilha2. The four Cyrillic letters have no place in Windows-1252 and become one question mark
// each. The inner table "interna" must not show up in the list.
TEST(PastaOds, AbasEmOrdemComNomesEmWindows1252) {
  DiretorioTemporario temporaria;
  const std::string caminho = temporaria.Caminho("abas.ods");
  // A table inside a cell is no worksheet; a table without a name gets Calc's default.
  GravarOds(caminho, TabelaOds("Preços", LinhaOds(TextoOds("x"))) +
                         "<table:table><table:table-row>"
                         "<table:table-cell/></table:table-row></table:table>" +
                         TabelaOds("Лист", LinhaOds(CelulaOds("", "<table:table table:name=\"interna\"/>"))) +
                         TabelaOds("Vazia", ""));
  const auto pasta = AbrirOds(caminho);
  EXPECT_EQ(pasta->Abas(), (std::vector<std::string>{Win1252("Preços"), "Planilha2", "????", "Vazia"}));
  EXPECT_EQ(pasta->Ultima(1), (UltimaCelula{1, 1}));
  // A sheet without rows gives (1, 1), the same answer as a sheet with only A1 filled, so Ultima
  // alone cannot tell the two apart.
  EXPECT_EQ(pasta->Ultima(4), (UltimaCelula{1, 1}));
  EXPECT_EQ(test::TsvAba(*pasta, 1), "x\n");
  EXPECT_THAT(test::Resultado([&] { return AbrirOds(caminho); }), HasSubstr("abas:"));
  // With four sheets, 5 is the first number out of range. The message must give the number asked
  // for, the path and the count of sheets, and the whole expectation is converted because the
  // message is in Windows-1252.
  try {
    pasta->Ultima(5);
    ADD_FAILURE();
  } catch (const Erro& e) {
    EXPECT_THAT(e.what(), HasSubstr(Win1252("A planilha número 5 não existe: a pasta '" + caminho +
                                            "' tem 4 planilha(s).")));
  }
}

// A flat document holds the same body in one XML file; the opening finds it by its root element.
TEST(PastaOds, DocumentoPlanoLeComoOPacote) {
  DiretorioTemporario temporaria;
  // The same tables go into both files, so any difference between the two readings comes from the
  // container and not from the data.
  const std::string tabelas =
      TabelaOds("Lista", LinhaOds(TextoOds("Descrição") + NumeroOds("12.5")) + LinhasVaziasAteOFim(1)) +
      TabelaOds("Outra", LinhaOds(TextoOds("b")));
  const std::string pacote = temporaria.Caminho("lista.ods");
  GravarOds(pacote, tabelas);
  const std::string plano = temporaria.Gravar("lista.fods", test::FodsDe(tabelas));
  const auto dePacote = AbrirPasta(pacote);
  const auto dePlano = AbrirPasta(plano);
  EXPECT_EQ(dePlano->Abas(), dePacote->Abas());
  for (int aba = 1; aba <= 2; ++aba) EXPECT_EQ(test::TsvAba(*dePlano, aba), test::TsvAba(*dePacote, aba));
  // The comparisons above only show that both forms agree; this line pins the result itself.
  // Columns are split by a tab, 12.5 is written with a decimal comma, and the accents are in
  // Windows-1252.
  EXPECT_EQ(test::TsvAba(*dePlano, 1), Win1252("Descrição\t12,5\n"));
}

// The statistics LibreOffice writes (meta.xml) count the tables, but another program may leave them
// stale: the list comes from the content alone.
TEST(PastaOds, AsEstatisticasDoDocumentoNaoDecidemAsAbas) {
  // Declares one table while the packages below hold two. A reader that believed this count would
  // lose the sheet "Outra".
  const std::string meta =
      "<office:document-meta xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\"><office:meta>"
      "<meta:document-statistic meta:table-count=\"1\" meta:cell-count=\"3\"/></office:meta>"
      "</office:document-meta>";
  // Takes the usual parts of a package and adds meta.xml as the last one, which is why it builds
  // the zip itself instead of calling GravarOds.
  const auto gravar = [&](const std::string& caminho, const std::string& tabelas) {
    test::Partes partes = test::PartesOds(test::ConteudoOds(tabelas));
    partes.push_back({"meta.xml", meta});
    test::GravarZip(caminho, partes);
  };
  DiretorioTemporario temporaria;
  const std::string lista = TabelaOds("Lista", LinhaOds(TextoOds("a")) + LinhaOds(TextoOds("b")));
  const std::string duas = temporaria.Caminho("duas.ods");
  gravar(duas, lista + TabelaOds("Outra", LinhaOds(TextoOds("c")) + LinhaOds(TextoOds("d"))));
  EXPECT_EQ(AbrirOds(duas)->Abas(), (std::vector<std::string>{"Lista", "Outra"}));
  // Opens the file afresh, so sheet 2 is read by an object that has not been asked for its list of
  // sheets.
  EXPECT_EQ(test::TsvAba(*AbrirOds(duas), 2), "c\nd\n");

  // A reading made before the list is asked for learns it too, and the last used cells with it.
  const auto lidaPrimeiro = AbrirOds(duas);
  Coletor primeira;
  lidaPrimeiro->Ler(1, kMaxLinhas, primeira);
  EXPECT_EQ(primeira.lidas.size(), 2u);
  EXPECT_EQ(lidaPrimeiro->Abas().size(), 2u);
  // Only sheet 1 was read, yet the last row of sheet 2 is known as well.
  EXPECT_EQ(lidaPrimeiro->Ultima(2).linha, 2);
  // Ler checks the sheet number itself, even on a file just opened whose list nobody has asked
  // for.
  EXPECT_THROW(AbrirOds(duas)->Ler(3, kMaxLinhas, primeira), Erro);

  // Past the first table, damage shows as soon as the list is asked for.
  const std::string quebrada = temporaria.Caminho("quebrada.ods");
  // The first table is whole, while the second one and its row are never closed, so the damage
  // lies beyond everything that sheet 1 needs.
  gravar(quebrada, lista + "<table:table table:name=\"Outra\"><table:table-row>");
  EXPECT_THAT(test::ErroAoLerTudo([&] { return AbrirOds(quebrada); }), HasSubstr("não é um XML válido"));
  // A fresh object is used, so the failure comes from Abas alone, without any reading before it.
  EXPECT_THROW(AbrirOds(quebrada)->Abas(), Erro);
}

// A table of megabytes is parsed ahead, on other threads, in pieces, whose rows are counted from
// the piece's first: what a reading hands over and learns, and where it fails, are still those of
// the rows in the file's order.
struct CasoTabelaAdiantada {
  std::string nome;
  std::string especial;  // row 15,000, or "" for the usual one
  // The last row asked of Ler, which may lie before the end of the sheet.
  int32_t ateLinha;
  size_t celulas;      // handed over before the end or the failure
  std::string ultima;  // "linha coluna" or the failure (UTF-8)
};

void PrintTo(const CasoTabelaAdiantada& caso, std::ostream* saida) {
  *saida << caso.nome;
}

class TabelaAdiantada : public testing::TestWithParam<CasoTabelaAdiantada> {};

// Row i holds the number i in A and "produto i" in B, so a cell handed over from the wrong row
// betrays itself by its value. The cells, their order and the final answer must be those of a
// plain reading from top to bottom.
TEST_P(TabelaAdiantada, ComoLidaEmOrdem) {
  const CasoTabelaAdiantada& caso = GetParam();
  constexpr int kLinhas = 20000;
  std::string linhas;
  // A special row replaces row 15,000 and is not added to the others, so 14,999 usual rows come
  // before it and 5,000 after it.
  for (int i = 1; i <= kLinhas; ++i)
    linhas += i == 15000 && !caso.especial.empty()
                  ? caso.especial
                  : LinhaOds(NumeroOds(std::to_string(i)) + TextoOds("produto " + std::to_string(i)));
  DiretorioTemporario temporaria;
  const std::string caminho = temporaria.Caminho("adiantada.ods");
  GravarOds(caminho, TabelaOds("Plan1", linhas + LinhasVaziasAteOFim(kLinhas)));
  std::string ultima;
  // Declared outside the try so that the cells handed over before a failure can still be counted
  // after the catch.
  Coletor coletor;
  try {
    const auto pasta = AbrirOds(caminho);
    pasta->Ler(1, caso.ateLinha, coletor);
    // Replaced by the failure text when Ler throws. After a reading that stops at row 12345 it
    // must still give the end of the whole sheet.
    ultima = std::to_string(pasta->Ultima(1).linha) + " " + std::to_string(pasta->Ultima(1).coluna);
  } catch (const Erro& erro) {
    ultima = Win1252ParaUtf8(erro.what());
    // Drops everything through the first colon and space. What remains does not depend on the
    // temporary path, so the table can state it in full.
    ultima = ultima.substr(ultima.find(": ") + 2);
  }
  EXPECT_EQ(ultima, caso.ultima);
  // An ASSERT, because the loop below indexes the list up to this size and would run past its end
  // if cells were missing.
  ASSERT_EQ(coletor.lidas.size(), caso.celulas);
  // Compares only the cells above row 15,000, at most 29,998 of them, since the special row
  // changes what follows. The case that stops at row 12345 has 24,690 and is compared whole.
  for (size_t k = 0; k < std::min<size_t>(caso.celulas, 2 * 14999); ++k) {
    // Two cells make a row: k = 0 and 1 belong to row 1, k = 29,997 to row 14,999. An odd k is
    // column B.
    const int32_t linha = static_cast<int32_t>(k / 2 + 1);
    ASSERT_EQ(coletor.lidas[k],
              k % 2 ? (CelulaLida{linha, 2, Tipo::Texto, 0, "produto " + std::to_string(linha)})
                    : (CelulaLida{linha, 1, Tipo::Numero, static_cast<double>(linha), ""}));
  }
}

// The counts follow from two cells per usual row. An invalid value in row 15,000 leaves 2 * 14,999
// = 29,998 cells already handed over. The wide row gives 39,998 + 10,000 = 49,998 cells and moves
// the last column to 10000. The row repeated three times gives 39,998 + 3 = 40,001 cells, fills
// rows 15,000 to 15,002, and pushes the last row from 20000 to 20002.
INSTANTIATE_TEST_SUITE_P(
    Casos, TabelaAdiantada,
    testing::Values(CasoTabelaAdiantada{"Inteira", "", kMaxLinhas, 40000, "20000 2"},
                    CasoTabelaAdiantada{"AteUmaLinhaNoMeio", "", 12345, 2 * 12345, "20000 2"},
                    CasoTabelaAdiantada{"ValorInvalidoNoFundo", LinhaOds(NumeroOds("abc")), kMaxLinhas,
                                        2 * 14999,
                                        "a célula A15000 da aba 'Plan1' guarda 'abc', que não é um número."},
                    // More copies of a value than a piece keeps aside.
                    CasoTabelaAdiantada{"ColunasRepetidasNoFundo",
                                        LinhaOds("<table:table-cell table:number-columns-repeated=\"10000\" "
                                                 "office:value-type=\"float\" office:value=\"5\"/>"),
                                        kMaxLinhas, 2 * 19999 + 10000, "20000 10000"},
                    // The rows after a repeat come that much further down.
                    CasoTabelaAdiantada{"LinhaRepetidaNoFundo", LinhaOds(NumeroOds("7"), 3), kMaxLinhas,
                                        2 * 19999 + 3, "20002 2"}),
    [](const testing::TestParamInfo<CasoTabelaAdiantada>& info) { return info.param.nome; });

// ---- Packages the opening tells apart by their content, whatever their name.

TEST(PastaOds, OConteudoDecideOLeitor) {
  DiretorioTemporario temporaria;
  const std::string tabelas = TabelaOds("Plan1", LinhaOds(TextoOds("ok")));
  // One name fits the content, two claim another format and one has no extension. All four must
  // read alike, in each of the four forms written below.
  for (const char* nome : {"lista.ods", "lista.xlsx", "lista.csv", "lista"}) {
    const std::string caminho = temporaria.Caminho(nome);
    GravarOds(caminho, tabelas);
    EXPECT_EQ(test::TsvAba(*AbrirPasta(caminho), 1), "ok\n") << nome;
    // A template reads as a spreadsheet; a package without a mimetype is known by its content.xml.
    test::GravarZip(caminho, {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet-template"},
                              {"content.xml", test::ConteudoOds(tabelas)}});
    // The opened file is a temporary that ends with this statement, before the next form is
    // written over the same path.
    EXPECT_EQ(test::TsvAba(*AbrirPasta(caminho), 1), "ok\n") << nome;
    test::GravarZip(caminho, {{"content.xml", test::ConteudoOds(tabelas)}});
    EXPECT_EQ(test::TsvAba(*AbrirPasta(caminho), 1), "ok\n") << nome;
    // The flat form goes to a path of its own, with an extension that tells nothing about the
    // format.
    const std::string plano = temporaria.Gravar(std::string(nome) + ".plano", test::FodsDe(tabelas));
    EXPECT_EQ(test::TsvAba(*AbrirPasta(plano), 1), "ok\n") << nome;
  }
}

// ---- Damaged, foreign and hostile files: each ends in an Erro that names the file.

struct CasoRecusado {
  // Names both the test and the file it writes, so it must be valid in both places.
  std::string nome;
  // Writes the bad file at the path given. It runs inside the test and not while the table is
  // built, so the costly files are made only for the cases that run.
  std::function<void(const std::string& caminho)> gravar;
  // Part of the expected message, specific enough to tell this refusal from the others.
  std::string trecho;  // UTF-8
};

void PrintTo(const CasoRecusado& caso, std::ostream* saida) {
  *saida << caso.nome;
}

class OdsRecusado : public testing::TestWithParam<CasoRecusado> {};

// A case passes only if the message quotes the full path and also gives the right reason; a
// failure with some other reason is not accepted.
TEST_P(OdsRecusado, FalhaComMensagemClara) {
  const CasoRecusado& caso = GetParam();
  DiretorioTemporario temporaria;
  const std::string caminho = temporaria.Caminho(caso.nome + ".ods");
  caso.gravar(caminho);
  // The opening is passed as a function, so an Erro counts whether it comes from opening the file
  // or from reading it; the cases do not say which.
  const std::string mensagem = test::ErroAoLerTudo([&] { return AbrirPasta(caminho); });
  EXPECT_THAT(mensagem, HasSubstr("'" + caminho + "'"));
  EXPECT_THAT(mensagem, HasSubstr(caso.trecho));
}

// The cell is captured by copy because the argument is usually a temporary, long gone when the
// test calls the returned function.
std::function<void(const std::string&)> UmaCelula(const std::string& celula) {
  return [celula](const std::string& caminho) { GravarOds(caminho, TabelaOds("Plan1", LinhaOds(celula))); };
}

// A package whose content.xml inflates to 300 MiB of spaces, far more than 1,000 times its size.
void GravarBomba(const std::string& caminho) {
  // The zip is first made with the mimetype alone; the huge part is then appended to that file, so
  // the order of these calls matters.
  test::GravarZip(caminho, {{"mimetype", test::kMimetypeOds}});
  // The part begins with the first 200 characters of a normal content and goes on with 300 << 20 =
  // 314,572,800 spaces. The refusal expected is the one about expansion, not the one about invalid
  // XML.
  test::Espacos espacos{test::ConteudoOds("").substr(0, 200), "", uint64_t{300} << 20};
  test::AcrescentarEspacos(caminho, "content.xml", espacos);
}

// Several cases sit right at a limit. 16384 empty columns reach XFD, so the "x" after them falls
// one column too far, while empty cells alone would be no value. A decimal comma in office:value
// is refused, and so is 30 February. P1M is refused because a month has no fixed number of days. A
// float without office:value fails even though its paragraph shows 5: the text shown never stands
// in for the number.
INSTANTIATE_TEST_SUITE_P(
    Arquivos, OdsRecusado,
    testing::Values(
        CasoRecusado{"Truncado",
                     [](const std::string& caminho) {
                       GravarOds(caminho, TabelaOds("Plan1", LinhaOds(TextoOds("a"))));
                       // A zip ends in a 22-byte record, when it has no comment, that leads to its
                       // directory. Cutting 30 bytes removes that record and damages the directory
                       // before it.
                       std::filesystem::resize_file(caminho, std::filesystem::file_size(caminho) - 30);
                     },
                     "está danificado: não é um pacote zip íntegro"},
        CasoRecusado{"SemConteudo",
                     [](const std::string& caminho) {
                       // The mimetype is enough to take this for a spreadsheet, so the complaint
                       // is about the part that is absent and not about an unknown format.
                       test::GravarZip(caminho, {{"mimetype", test::kMimetypeOds}});
                     },
                     "falta a parte 'content.xml'"},
        CasoRecusado{"XmlMalformado",
                     [](const std::string& caminho) {
                       // The text ends with three elements still open, and the message has to name
                       // the part in which the XML broke.
                       test::GravarZip(caminho,
                                       test::PartesOds("<office:document-content " + test::kNamespacesOds +
                                                       "><office:body><office:spreadsheet>"));
                     },
                     "a parte 'content.xml' não é um XML válido"},
        CasoRecusado{"PlanoMalformado",
                     [](const std::string& caminho) {
                       std::string plano = test::FodsDe(TabelaOds("Plan1", LinhaOds(TextoOds("a"))));
                       // Cuts into the closing tags at the end. A flat file has no parts, so its
                       // message speaks of the sheet file itself.
                       plano.resize(plano.size() - 40);
                       // The stream is a temporary, closed and flushed at the end of this
                       // statement, before the test opens the file. Binary mode keeps line ends as
                       // they are.
                       std::ofstream(caminho, std::ios::binary) << plano;
                     },
                     "a planilha não é um XML válido"},
        CasoRecusado{"BombaZip", GravarBomba, "a parte 'content.xml' se expandiria a mais de"},
        CasoRecusado{"ProtegidoPorSenha",
                     [](const std::string& caminho) {
                       // Only styles.xml is marked as encrypted, yet the whole package is refused.
                       // The bytes of content.xml are no XML, so the manifest has to be consulted
                       // first; otherwise the message would speak of invalid XML.
                       test::GravarZip(caminho,
                                       {{"mimetype", test::kMimetypeOds},
                                        {"META-INF/manifest.xml",
                                         test::ManifestoOds(
                                             "<manifest:file-entry manifest:full-path=\"styles.xml\" "
                                             "manifest:media-type=\"text/xml\"><manifest:encryption-data "
                                             "manifest:checksum-type=\"SHA1/1K\"/></manifest:file-entry>")},
                                        {"content.xml", "\x8f\x13 cifrado"}});
                     },
                     "está protegido por senha"},
        CasoRecusado{"DocumentoDeTexto",
                     [](const std::string& caminho) {
                       // Here the mimetype decides, and the message quotes it; the content is a
                       // mere stub.
                       test::GravarZip(caminho, {{"mimetype", "application/vnd.oasis.opendocument.text"},
                                                 {"content.xml", "<x/>"}});
                     },
                     "não é uma planilha OpenDocument, mas um documento do tipo "
                     "'application/vnd.oasis.opendocument.text'"},
        CasoRecusado{"CorpoDeTexto",
                     [](const std::string& caminho) {
                       // Without a mimetype the package is known by its content.xml, so the wrong
                       // kind shows only in the body, which holds office:text where a spreadsheet
                       // is expected.
                       test::GravarZip(
                           caminho, {{"content.xml", "<office:document-content " + test::kNamespacesOds +
                                                         "><office:body><office:text><text:p>carta</text:p>"
                                                         "</office:text></office:body>"
                                                         "</office:document-content>"}});
                     },
                     "é um documento OpenDocument, mas não uma planilha"},
        CasoRecusado{
            "RaizEstranha",
            [](const std::string& caminho) { test::GravarZip(caminho, test::PartesOds("<planilha/>")); },
            "o conteúdo não é o de um documento OpenDocument"},
        CasoRecusado{"LinhasRepetidasAlemDoExcel",
                     [](const std::string& caminho) {
                       // Row 1 is taken by "a", so 1048576 copies of the next row end at row
                       // 1048577, one past the last row of Excel.
                       GravarOds(caminho, TabelaOds("Plan1", LinhaOds(TextoOds("a")) +
                                                                 LinhaOds(TextoOds("x"), 1048576)));
                     },
                     "a aba 'Plan1' tem valores além da última linha ou coluna do Excel (XFD1048576)"},
        CasoRecusado{
            "ColunasRepetidasAlemDoExcel",
            UmaCelula(R"(<table:table-cell table:number-columns-repeated="16384"/>)" + TextoOds("x")),
            "a aba 'Plan1' tem valores além da última linha ou coluna do Excel"},
        CasoRecusado{"BilhaoDeRepeticoes",
                     [](const std::string& caminho) {
                       // The two counts multiply to about 10^18 cells, so the refusal must come
                       // from the counts themselves, before the copies are handed over.
                       GravarOds(caminho,
                                 TabelaOds("Plan1",
                                           "<table:table-row table:number-rows-repeated=\"999999999\">"
                                           "<table:table-cell table:number-columns-repeated=\"999999999\" "
                                           "office:value-type=\"string\"><text:p>X</text:p>"
                                           "</table:table-cell></table:table-row>"));
                     },
                     "além da última linha ou coluna do Excel"},
        CasoRecusado{"RepeticoesDemaisDentroDoExcel",
                     [](const std::string& caminho) {
                       // Every position here exists in Excel, so the check on the last cell does
                       // not help. 1048576 rows by 64 columns make 67,108,864 values, twice the
                       // limit of 33,554,432.
                       GravarOds(
                           caminho,
                           TabelaOds("Plan1",
                                     "<table:table-row table:number-rows-repeated=\"1048576\">"
                                     "<table:table-cell table:number-columns-repeated=\"64\" "
                                     "office:value-type=\"float\" office:value=\"1\"/></table:table-row>"));
                     },
                     "a aba 'Plan1' repete valores em mais de 33554432 células"},
        CasoRecusado{"TipoDesconhecido", UmaCelula(CelulaOds(R"(office:value-type="imaginario")")),
                     "a célula A1 da aba 'Plan1' tem o tipo 'imaginario', que o conversor não conhece"},
        CasoRecusado{"NumeroInvalido",
                     UmaCelula(CelulaOds(R"(office:value-type="float" office:value="1,5")")),
                     "a célula A1 da aba 'Plan1' guarda '1,5', que não é um número"},
        CasoRecusado{"DataInvalida",
                     UmaCelula(CelulaOds(R"(office:value-type="date" office:date-value="2024-02-30")")),
                     "guarda '2024-02-30', que não é uma data"},
        CasoRecusado{"DuracaoEmMeses",
                     UmaCelula(CelulaOds(R"(office:value-type="time" office:time-value="P1M")")),
                     "guarda 'P1M', que não é uma duração"},
        CasoRecusado{"LogicoInvalido",
                     UmaCelula(CelulaOds(R"(office:value-type="boolean" office:boolean-value="sim")")),
                     "guarda 'sim', que não é um valor lógico"},
        CasoRecusado{"NumeroSemValor",
                     UmaCelula(CelulaOds(R"(office:value-type="float")", "<text:p>5</text:p>")),
                     "a célula A1 da aba 'Plan1' não traz o seu valor (office:value)"}),
    [](const testing::TestParamInfo<CasoRecusado>& info) { return info.param.nome; });

}  // namespace
}  // namespace caldoria::workbook
