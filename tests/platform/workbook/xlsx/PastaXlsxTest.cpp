/*
 * Builds .xlsx packages in a temporary directory, opens them with AbrirXlsx and compares what the
 * reader hands over with what Excel would give. Most packages are put together as XML strings by
 * Relacoes, Aba and Pacote and zipped by GravarZip, which allows content no library writes; a few
 * come from libxlsxwriter. A reading goes through Ler into a Coletor, whose list of cells is then
 * checked for type, value, position and count, while Ultima and Recuo are checked beside it. The
 * parameterised cases cover single cell values, a sheet large enough to be parsed in pieces, and
 * damaged packages, which must end in an Erro that names the file and the fault.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/text/Erro.h"
#include "platform/text/Windows1252.h"
#include "platform/workbook/DiretorioTemporario.h"
#include "platform/workbook/Leituras.h"
#include "platform/workbook/PacoteDeTeste.h"
#include "platform/workbook/TsvAba.h"
#include "platform/workbook/xlsx/PastaXlsx.h"

namespace caldoria::workbook {
namespace {

using test::AlterarArquivo;
using test::DiretorioTemporario;
using test::GravarZip;
using test::Partes;
using testing::HasSubstr;

// Namespace of the workbook, worksheet and shared string elements. The builders below put it on
// each root element they write.
const std::string kPrincipal = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Serves twice: as the namespace behind the r: prefix of r:id in workbook.xml, and as the stem of
// relationship types, so "worksheet" becomes this text plus "/worksheet".
const std::string kRelacoes = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Takes triples of id, last segment of the type, and target, and writes a .rels part. The values
// go into the XML unescaped, so they must hold no quotes, "<" or "&".
std::string Relacoes(const std::vector<std::array<std::string, 3>>& relacoes) {
  std::string xml = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (const auto& [id, tipo, alvo] : relacoes)
    xml +=
        "<Relationship Id=\"" + id + "\" Type=\"" + kRelacoes + "/" + tipo + "\" Target=\"" + alvo + "\"/>";
  return xml + "</Relationships>";
}

// `linhas` is raw XML placed inside <sheetData>, and `antes` is raw XML placed before it, which is
// where <dimension> belongs. Neither is escaped, so that a test can also write broken or odd
// markup.
std::string Aba(const std::string& linhas, const std::string& antes = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"" + kPrincipal + "\">" + antes +
         "<sheetData>" + linhas + "</sheetData></worksheet>";
}

// A workbook of one worksheet, "Plan1", made of `aba`, with the shared strings `textos` (<si>
// items, under an absolute target) and `propriedades` as attributes of <workbookPr>.
Partes Pacote(const std::string& aba, const std::string& textos = "", const std::string& propriedades = "") {
  // The order of the parts is relied on elsewhere: tests replace partes[1] (the workbook),
  // partes[2] (its relationships) and partes[4] (the shared strings) by index, and GravarBomba
  // erases partes[3] (the worksheet). A new part should go at the end.
  Partes partes = {
      {"_rels/.rels", Relacoes({{"rId1", "officeDocument", "xl/workbook.xml"}})},
      {"xl/workbook.xml",
       "<workbook xmlns=\"" + kPrincipal + "\" xmlns:r=\"" + kRelacoes + "\"><workbookPr " + propriedades +
           "/><sheets><sheet name=\"Plan1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels", Relacoes({{"rId1", "worksheet", "worksheets/sheet1.xml"},
                                               {"rId2", "sharedStrings", "/xl/sharedStrings.xml"}})},
      {"xl/worksheets/sheet1.xml", aba},
      {"xl/sharedStrings.xml", "<sst xmlns=\"" + kPrincipal + "\">" + textos + "</sst>"},
  };
  return partes;
}

using test::CelulaLida;
using test::Coletor;

// ---- Values of cells, in packages written by hand for what no library writes.

struct CasoValor {
  // Becomes the last piece of the test's name, so googletest accepts only letters, digits and
  // underscores here, and no name twice.
  std::string nome;
  std::string celula;  // the element <c> of A1
  Celula::Tipo tipo;
  // The number expected, or 1 for a true logical; it stays 0 for texts, errors and empty cells.
  double numero = 0;
  std::string texto;  // Windows-1252
  // Writes date1904="1" on <workbookPr>, which moves day zero of the date serials.
  bool data1904 = false;
};

// googletest finds this overload through the argument's namespace and prints the case by its name;
// without it a failure would show the bytes of the struct.
void PrintTo(const CasoValor& caso, std::ostream* saida) {
  *saida << caso.nome;
}

class ValorCelula : public testing::TestWithParam<CasoValor> {};

// Puts the case's <c> element alone in row 1 of a package, reads it back and compares type, number
// and text, so that a value left over in the wrong field is noticed too.
TEST_P(ValorCelula, ComoOValue2DoExcel) {
  const CasoValor& caso = GetParam();
  DiretorioTemporario temporaria;
  const std::string caminho = temporaria.Caminho("valor.xlsx");
  // Shared string 0 is plain, and string 1 is the same word split into two runs with a phonetic
  // reading beside it. Both must come out as "Casa": the runs are joined and the text under <rPh>
  // is left out.
  const std::string textos =
      "<si><t>Casa</t></si><si><r><t>Ca</t></r><r><t>sa</t></r><rPh sb=\"0\" eb=\"2\"><t>KASA</t></rPh></si>";
  GravarZip(caminho, Pacote(Aba("<row r=\"1\">" + caso.celula + "</row>"), textos,
                            caso.data1904 ? "date1904=\"1\"" : ""));
  Coletor coletor;
  AbrirXlsx(caminho)->Ler(1, 1, coletor);
  // An ASSERT, because the next line would index an empty list if no cell had been handed over.
  ASSERT_EQ(coletor.lidas.size(), 1u);
  const CelulaLida& lida = coletor.lidas[0];
  EXPECT_EQ(lida.tipo, caso.tipo);
  // Compares within four units in the last place, which is still fine enough to tell
  // 12.50000000000001 from 12.5.
  EXPECT_DOUBLE_EQ(lida.numero, caso.numero);
  EXPECT_EQ(lida.texto, caso.texto);
}

using Tipo = Celula::Tipo;
// Some results need arithmetic. 2024-01-15 is serial 45306, and noon adds 0.5; in the 1904 system
// the same day is 1462 less, 43844, while a serial already stored as a number is not shifted.
// 1900-02-28 is 59, since Excel's extra day, 29 February 1900, comes after it as 60. In the
// escapes, _x005F_ stands for an underscore, so _x005F_x0041_ gives the literal _x0041_ and is not
// decoded again, and _x41_ stays because an escape has four hex digits. A surrogate pair counts as
// one character and gives one "?".
INSTANTIATE_TEST_SUITE_P(
    Valores, ValorCelula,
    testing::Values(
        CasoValor{"NumeroComExpoente", "<c r=\"A1\"><v>1E-3</v></c>", Tipo::Numero, 0.001, ""},
        CasoValor{"NumeroComoEscrito", "<c r=\"A1\" t=\"n\"><v>12.50000000000001</v></c>", Tipo::Numero,
                  12.50000000000001, ""},
        CasoValor{"FormulaDaSeuResultado", "<c r=\"A1\"><f>1+1</f><v>2</v></c>", Tipo::Numero, 2, ""},
        CasoValor{"SemValorEVazia", "<c r=\"A1\" s=\"3\"/>", Tipo::Vazia, 0, ""},
        CasoValor{"Logico", "<c r=\"A1\" t=\"b\"><v>1</v></c>", Tipo::Logico, 1, ""},
        CasoValor{"Erro", "<c r=\"A1\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>", Tipo::Erro, 0, "#DIV/0!"},
        CasoValor{"TextoDeFormula", "<c r=\"A1\" t=\"str\"><f>\"a\"&amp;\"b\"</f><v>ab</v></c>", Tipo::Texto,
                  0, "ab"},
        CasoValor{"TextoCompartilhado", "<c r=\"A1\" t=\"s\"><v>0</v></c>", Tipo::Texto, 0, "Casa"},
        CasoValor{"TextoCompartilhadoSemFonetica", "<c r=\"A1\" t=\"s\"><v>1</v></c>", Tipo::Texto, 0,
                  "Casa"},
        CasoValor{"TextoEmLinhaSemFonetica",
                  "<c r=\"A1\" t=\"inlineStr\"><is><r><t>Ca</t></r><r><t xml:space=\"preserve\">sa </t></r>"
                  "<rPh sb=\"0\" eb=\"1\"><t>KA</t></rPh></is></c>",
                  Tipo::Texto, 0, "Casa "},
        CasoValor{"EscapesDoOffice",
                  "<c r=\"A1\" t=\"inlineStr\"><is><t>A_x000D__x000a_B_x005F_x0041_ _x41_</t></is></c>",
                  Tipo::Texto, 0, "A\r\nB_x0041_ _x41_"},
        CasoValor{"ParSubstitutoEUmCaractere",
                  "<c r=\"A1\" t=\"inlineStr\"><is><t>_xD83D__xDE00_!</t></is></c>", Tipo::Texto, 0, "?!"},
        CasoValor{"EntidadesECdata",
                  "<c r=\"A1\" t=\"inlineStr\"><is><t>&lt;&amp;&#233;<![CDATA[<b>&amp;]]></t></is></c>",
                  Tipo::Texto, 0, Win1252("<&é<b>&amp;")},
        CasoValor{"ForaDoWindows1252", "<c r=\"A1\" t=\"inlineStr\"><is><t>€ação 日本</t></is></c>",
                  Tipo::Texto, 0, Win1252("€ação ??")},
        CasoValor{"TextoCortadoEm32767",
                  "<c r=\"A1\" t=\"inlineStr\"><is><t>" + std::string(40000, 'a') + "</t></is></c>",
                  Tipo::Texto, 0, std::string(kMaxTextoCelula, 'a')},
        CasoValor{"EscapesAte32767",
                  "<c r=\"A1\" t=\"str\"><v>" +
                      [] {
                        // Each escape is seven characters long and decodes to one. The limit must
                        // therefore count decoded characters: cutting the raw text at 32767 would
                        // leave 32767 / 7 = 4681 of them.
                        std::string s;
                        for (int i = 0; i < 40000; ++i) s += "_x00E9_";
                        return s;
                      }() +
                      "</v></c>",
                  Tipo::Texto, 0, std::string(kMaxTextoCelula, '\xE9')},
        CasoValor{"DataIso", "<c r=\"A1\" t=\"d\"><v>2024-01-15T12:00:00Z</v></c>", Tipo::Numero, 45306.5,
                  ""},
        CasoValor{"DataIsoAntesDe1deMarcoDe1900", "<c r=\"A1\" t=\"d\"><v>1900-02-28</v></c>", Tipo::Numero,
                  59, ""},
        CasoValor{"DataIsoNoSistema1904", "<c r=\"A1\" t=\"d\"><v>2024-01-15</v></c>", Tipo::Numero, 43844,
                  "", true},
        CasoValor{"DataNoSistema1904ComoGravada", "<c r=\"A1\" s=\"1\"><v>43844</v></c>", Tipo::Numero, 43844,
                  "", true}),
    [](const testing::TestParamInfo<CasoValor>& info) { return info.param.nome; });

// ---- Where cells are, and how far a sheet goes.

TEST(PastaXlsx, CelulasSemReferenciaSeguemAAnteriorEADimensaoNaoConta) {
  // A row without r takes the number after the previous row, and a cell without r the column after
  // the previous cell. Here that gives A1 and B1, then C5 and D5, then row 6 after row 5.
  DiretorioTemporario temporaria;
  const std::string caminho = temporaria.Caminho("posicoes.xlsx");
  GravarZip(caminho, Pacote(Aba("<row><c><v>1</v></c><c><v>2</v></c></row>"
                                "<row r=\"5\"><c r=\"C5\"><v>3</v></c><c><v>4</v></c></row>"
                                "<row><c s=\"1\"/></row><row r=\"9\"/>",
                                "<dimension ref=\"A1:Z999\"/>")));
  const auto pasta = AbrirXlsx(caminho);
  // The result is a corner, not a cell: row 6 comes from the styled, empty A6 and column 4 from
  // D5. Row 9 has no cells and does not count, and neither does the declared A1:Z999.
  const UltimaCelula ultima = pasta->Ultima(1);
  EXPECT_EQ(ultima.linha, 6);
  EXPECT_EQ(ultima.coluna, 4);
  Coletor coletor;
  // Asking for more rows than the sheet has is no error; the reading ends with the sheet.
  pasta->Ler(1, 100, coletor);
  std::vector<std::pair<int32_t, int32_t>> posicoes;
  for (const auto& lida : coletor.lidas) posicoes.push_back({lida.linha, lida.coluna});
  EXPECT_EQ(posicoes, (std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {1, 2}, {5, 3}, {5, 4}, {6, 1}}));
}

TEST(PastaXlsx, LerParaNaLinhaPedidaOuQuandoOLeitorRecusa) {
  DiretorioTemporario temporaria;
  const std::string caminho = temporaria.Caminho("linhas.xlsx");
  // Five rows of two cells, a number in A and an empty cell in B. Empty cells written in the file
  // are handed over too, so two rows make four cells.
  std::string linhas;
  for (int i = 1; i <= 5; ++i)
    linhas += "<row r=\"" + std::to_string(i) + "\"><c r=\"A" + std::to_string(i) + "\"><v>" +
              std::to_string(i) + "</v></c><c r=\"B" + std::to_string(i) + "\"/></row>";
  GravarZip(caminho, Pacote(Aba(linhas)));
  const auto pasta = AbrirXlsx(caminho);

  // The last row asked for is included: cells of rows 1 and 2 arrive and nothing of row 3.
  Coletor ateDois;
  pasta->Ler(1, 2, ateDois);
  ASSERT_EQ(ateDois.lidas.size(), 4u);
  EXPECT_EQ(ateDois.lidas.back().linha, 2);

  // This collector stops the reading after its first cell, though five rows were asked for and ten
  // cells exist.
  Coletor umaSo(1);
  pasta->Ler(1, 5, umaSo);
  EXPECT_EQ(umaSo.lidas.size(), 1u);

  // The readings cut short above must not leave a shorter last row behind. The workbook has one
  // sheet, so number 2 is out of range and throws.
  EXPECT_EQ(pasta->Ultima(1).linha, 5);
  EXPECT_THROW(pasta->Ultima(2), Erro);
}

// Excel writes rows in order, other programs may not: a reading up to a row still has every cell of
// the rows up to it, whether or not the sheet's last cell (and its Recuo) is known yet.
TEST(PastaXlsx, LinhasGravadasForaDeOrdem) {
  DiretorioTemporario temporaria;
  const std::string caminho = temporaria.Caminho("desordem.xlsx");
  // The file has the rows as 1, 5, 2, 6, 9, 4. A reader that stopped at the first row past the one
  // asked for would miss row 2, which comes after row 5, and row 4, which comes last.
  GravarZip(caminho, Pacote(Aba("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                                "<row r=\"5\"><c r=\"A5\"><v>5</v></c></row>"
                                "<row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"B2\"><v>22</v></c></row>"
                                "<row r=\"6\"><c r=\"A6\"><v>6</v></c></row><row r=\"9\"/>"
                                "<row r=\"4\"><c r=\"A4\"><v>4</v></c></row>")));
  // Runs the same readings on a newly opened workbook each time, once with nothing known about the
  // sheet and once after Ultima has gone through it, since the reader may stop at different points
  // in the two cases.
  for (const bool ultimaAntes : {false, true}) {
    SCOPED_TRACE(ultimaAntes ? "depois de Ultima" : "antes de Ultima");
    const auto pasta = AbrirXlsx(caminho);
    if (ultimaAntes) {
      // Row 9 is the highest number in the file but has no cells, so the last used row is 6.
      EXPECT_EQ(pasta->Ultima(1).linha, 6);
    }
    EXPECT_EQ(test::TextosAba(*pasta, 1, 2),
              (test::TextosCelulas{{{1, 1}, "1"}, {{2, 1}, "2"}, {{2, 2}, "22"}}));
    EXPECT_EQ(test::TextosAba(*pasta, 1, 4),
              (test::TextosCelulas{{{1, 1}, "1"}, {{2, 1}, "2"}, {{2, 2}, "22"}, {{4, 1}, "4"}}));
    // Recuo is how far a row falls behind the highest row number before it, at its largest. Row 2
    // after row 5 gives 3, and row 4 after row 9 gives 5; the empty row 9 counts here although
    // Ultima passes over it.
    EXPECT_EQ(pasta->Recuo(1), 5);
  }
  // With rows in order the result is 0. The second row starts at column A, left of B1, and that
  // makes no difference: the measure is of rows.
  const std::string ordem = temporaria.Caminho("ordem.xlsx");
  GravarZip(ordem,
            Pacote(Aba("<row r=\"1\"><c r=\"B1\"><v>1</v></c></row><row r=\"3\"><c r=\"A3\"/></row>")));
  EXPECT_EQ(AbrirXlsx(ordem)->Recuo(1), 0);
}

TEST(PastaXlsx, ContagensEnormesNosAtributosNaoPesam) {
  DiretorioTemporario temporaria;
  const std::string caminho = temporaria.Caminho("contagens.xlsx");
  // The spans and the dimension claim a sheet of Excel's full size around a single cell. Storage
  // reserved from them would be enormous, so the reading must go by the cells found.
  Partes partes = Pacote(Aba("<row r=\"1\" spans=\"1:16384\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>",
                             "<dimension ref=\"A1:XFD1048576\"/>"));
  // Index 4 is xl/sharedStrings.xml. Both counts claim 4294967295 strings for a table that holds
  // one, so they cannot be used to reserve memory.
  partes[4].second = "<sst xmlns=\"" + kPrincipal +
                     "\" count=\"4294967295\" uniqueCount=\"4294967295\"><si><t>x</t></si></sst>";
  GravarZip(caminho, partes);
  const auto pasta = AbrirXlsx(caminho);
  EXPECT_EQ(test::TsvAba(*pasta, 1), "x\n");
}

// ---- How the package is laid out.

// A sheet entry with an empty r:id points at no part: it is passed over, the other sheets are read.
TEST(PastaXlsx, AbaComRIdVazioFicaDeFora) {
  DiretorioTemporario temporaria;
  const std::string caminho = temporaria.Caminho("rid.xlsx");
  Partes partes = Pacote(Aba("<row r=\"1\"><c r=\"A1\"><v>7</v></c></row>"));
  // Index 1 is xl/workbook.xml. The entry without a part comes first, so the test also shows that
  // sheet numbers count the sheets kept: "Plan1" is second in the list, has sheetId 2, and is read
  // as sheet 1.
  partes[1].second = "<workbook xmlns=\"" + kPrincipal + "\" xmlns:r=\"" + kRelacoes +
                     "\"><sheets><sheet name=\"Sem parte\" sheetId=\"1\" r:id=\"\"/>"
                     "<sheet name=\"Plan1\" sheetId=\"2\" r:id=\"rId1\"/></sheets></workbook>";
  GravarZip(caminho, partes);
  const auto pasta = AbrirXlsx(caminho);
  EXPECT_EQ(pasta->Abas(), std::vector<std::string>{"Plan1"});
  EXPECT_EQ(test::TsvAba(*pasta, 1), "7\n");
}

// Some writers separate the folders of entry names with backslashes.
TEST(PastaXlsx, BarrasInvertidasNosNomesDasEntradas) {
  DiretorioTemporario temporaria;
  const std::string caminho = temporaria.Caminho("barras.xlsx");
  Partes partes = Pacote(Aba("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"), "<si><t>ok</t></si>");
  // Changes the names of the zip entries but not the targets inside the XML, which keep their
  // forward slashes. The reader finds a part only if it treats the two separators as the same.
  for (auto& [nome, bytes] : partes) std::replace(nome.begin(), nome.end(), '/', '\\');
  GravarZip(caminho, partes);
  const auto pasta = AbrirXlsx(caminho);
  EXPECT_EQ(pasta->Abas(), std::vector<std::string>{"Plan1"});
  EXPECT_EQ(test::TsvAba(*pasta, 1), "ok\n");
}

// ---- Workbooks written by libxlsxwriter.

TEST(PastaXlsx, FolhaDeGraficoNaoEAba) {
  DiretorioTemporario temporaria;
  const std::string caminho = temporaria.Caminho("grafico.xlsx");
  lxw_workbook* livro = workbook_new(caminho.c_str());
  lxw_worksheet* primeira = workbook_add_worksheet(livro, "Primeira");
  // Added between the two worksheets on purpose: if the chart sheet took a number, "Segunda" would
  // be sheet 3 instead of 2.
  lxw_chartsheet* folhaGrafico = workbook_add_chartsheet(livro, "Grafico");
  lxw_worksheet* segunda = workbook_add_worksheet(livro, "Segunda");
  worksheet_write_number(primeira, 0, 0, 1, nullptr);
  worksheet_write_number(primeira, 1, 0, 2, nullptr);
  // libxlsxwriter counts rows and columns from 0 and the reader from 1, so (0, 1) is B1. The empty
  // A1 before it is the leading tab in the expected TSV.
  worksheet_write_string(segunda, 0, 1, "segunda", nullptr);
  lxw_chart* grafico = workbook_add_chart(livro, LXW_CHART_COLUMN);
  chart_add_series(grafico, nullptr, "=Primeira!$A$1:$A$2");
  chartsheet_set_chart(folhaGrafico, grafico);
  // workbook_close writes the file and frees the workbook with its sheets, formats and charts, so
  // the pointers above are dead after it and the file can be opened only from here on.
  ASSERT_EQ(workbook_close(livro), LXW_NO_ERROR);

  const auto pasta = AbrirXlsx(caminho);
  EXPECT_EQ(pasta->Abas(), (std::vector<std::string>{"Primeira", "Segunda"}));
  EXPECT_EQ(test::TsvAba(*pasta, 1), "1\n2\n");
  EXPECT_EQ(test::TsvAba(*pasta, 2), "\tsegunda\n");
}

TEST(PastaXlsx, ValoresComoOExcelOsDa) {
  DiretorioTemporario temporaria;
  const std::string caminho = temporaria.Caminho("valores.xlsx");
  lxw_workbook* livro = workbook_new(caminho.c_str());
  lxw_worksheet* aba = workbook_add_worksheet(livro, "Valores");
  // Excel would show 123 as 00123 under this format, but the reading gives the stored value. It
  // must stay distinct from the text "00123" in A1, which keeps its zeros.
  lxw_format* zeros = workbook_add_format(livro);
  format_set_num_format(zeros, "00000");
  lxw_format* data = workbook_add_format(livro);
  format_set_num_format(data, "dd/mm/yyyy");
  lxw_format* borda = workbook_add_format(livro);
  format_set_border(borda, LXW_BORDER_THIN);
  worksheet_write_string(aba, 0, 0, "00123", nullptr);
  worksheet_write_number(aba, 1, 0, 123, zeros);
  worksheet_write_boolean(aba, 2, 0, 1, nullptr);
  worksheet_write_number(aba, 3, 0, 12.5, nullptr);
  lxw_datetime dia = {2024, 1, 15, 0, 0, 0};
  // Stored as the serial 45306 with a date format. The format does not change what is read, so a
  // plain number is expected.
  worksheet_write_datetime(aba, 4, 0, &dia, data);
  // libxlsxwriter does not calculate, so the result is supplied: A4 holds 12.5, and twice that is
  // 25. The reader gives this stored result and not the formula.
  worksheet_write_formula_num(aba, 5, 0, "=A4*2", nullptr, 25);
  worksheet_write_string(aba, 0, 27, "longe", nullptr);
  worksheet_write_blank(aba, 9, 3, borda);  // styled and empty: still the last used row
  ASSERT_EQ(workbook_close(livro), LXW_NO_ERROR);

  const auto pasta = AbrirXlsx(caminho);
  const UltimaCelula ultima = pasta->Ultima(1);
  // Again a corner: row 10 comes from the blank D10 and column 28 from AB1, the text "longe". No
  // cell stands at row 10, column 28.
  EXPECT_EQ(ultima.linha, 10);
  EXPECT_EQ(ultima.coluna, 28);
  // As text, a true logical is "True" and a decimal has a comma, "12,5". The styled blank appears
  // with an empty text instead of being skipped.
  EXPECT_EQ(test::TextosAba(*pasta, 1, ultima.linha), (test::TextosCelulas{{{1, 1}, "00123"},
                                                                           {{1, 28}, "longe"},
                                                                           {{2, 1}, "123"},
                                                                           {{3, 1}, "True"},
                                                                           {{4, 1}, "12,5"},
                                                                           {{5, 1}, "45306"},
                                                                           {{6, 1}, "25"},
                                                                           {{10, 4}, ""}}));
}

// A sheet of some megabytes is inflated on a second thread while it is parsed; stopping early
// ends that thread too.
TEST(PastaXlsx, AbaGrandeLidaInteiraOuEmParte) {
  DiretorioTemporario temporaria;
  const std::string caminho = temporaria.Caminho("grande.xlsx");
  lxw_workbook* livro = workbook_new(caminho.c_str());
  lxw_worksheet* aba = workbook_add_worksheet(livro, nullptr);
  constexpr int kLinhas = 40000;
  for (int linha = 0; linha < kLinhas; ++linha) {
    worksheet_write_number(aba, linha, 0, linha + 1, nullptr);
    // A different text in each row gives the shared string table 40000 entries, so that part is
    // large as well and a wrong index would show as a wrong product.
    worksheet_write_string(aba, linha, 1, ("produto " + std::to_string(linha + 1)).c_str(), nullptr);
    worksheet_write_number(aba, linha, 2, (linha + 1) * 0.25, nullptr);
  }
  ASSERT_EQ(workbook_close(livro), LXW_NO_ERROR);

  const auto pasta = AbrirXlsx(caminho);
  // Asked for before the reading, so the sheet is gone through once for its last cell and Ler must
  // still deliver it from the start.
  EXPECT_EQ(pasta->Ultima(1).linha, kLinhas);
  Coletor todas;
  pasta->Ler(1, kLinhas, todas);
  // Three cells a row, in file order: the text of row n, counted from 0, is at 3n + 1. The count
  // is asserted first because the loop below indexes the list.
  ASSERT_EQ(todas.lidas.size(), 3u * kLinhas);
  // Its shared strings are parsed ahead as well: each cell has its own.
  for (int linha = 0; linha < kLinhas; ++linha)
    ASSERT_EQ(todas.lidas[3 * linha + 1].texto, "produto " + std::to_string(linha + 1)) << linha;
  // The last cell is column C of row 40000: 40000 * 0.25 = 10000.
  EXPECT_EQ(todas.lidas[3 * kLinhas - 1].numero, 10000);

  // Ten rows of three cells from a sheet of 40000 rows, on a workbook already read in full: the
  // reading must end early without handing over more.
  Coletor primeiras;
  pasta->Ler(1, 10, primeiras);
  EXPECT_EQ(primeiras.lidas.size(), 30u);
}

// A sheet of megabytes is parsed ahead, on other threads, in pieces: what a reading hands over and
// learns, and where it fails, are those of the rows in the order the file has them.
struct CasoAbaAdiantada {
  std::string nome;
  std::string especial;  // row 25,000, or "" for the usual one
  std::string depois;    // after the 30,000 rows
  size_t celulas;        // handed over before the end or the failure
  std::string ultima;    // "linha coluna recuo" or the failure (UTF-8)
};

void PrintTo(const CasoAbaAdiantada& caso, std::ostream* saida) {
  *saida << caso.nome;
}

class AbaAdiantada : public testing::TestWithParam<CasoAbaAdiantada> {};

// Writes 30000 rows of a number and an inline text, with one row possibly replaced and others
// appended, reads the whole sheet, and reduces the outcome to one string, whether it is the
// sheet's measures or the failure.
TEST_P(AbaAdiantada, ComoLidaEmOrdem) {
  const CasoAbaAdiantada& caso = GetParam();
  constexpr int kLinhas = 30000;
  std::string linhas;
  for (int i = 1; i <= kLinhas; ++i) {
    const std::string n = std::to_string(i);
    // Row 25000 lies deep in the sheet, with thousands of rows on both sides, so what goes wrong
    // there must not hide or lose the cells before it.
    linhas += i == 25000 && !caso.especial.empty()
                  ? caso.especial
                  : "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n +
                        "\" t=\"inlineStr\"><is><t>produto " + n + "</t></is></c></row>\n";
  }
  DiretorioTemporario temporaria;
  const std::string caminho = temporaria.Caminho("adiantada.xlsx");
  GravarZip(caminho, Pacote(Aba(linhas + caso.depois)));
  std::string ultima;
  // Declared outside the try so that, after a failure, the cells handed over before it can still
  // be counted.
  Coletor coletor;
  try {
    const auto pasta = AbrirXlsx(caminho);
    pasta->Ler(1, kMaxLinhas, coletor);
    // Last row, last column and Recuo joined by spaces; the untouched sheet gives "30000 2 0".
    ultima = std::to_string(pasta->Ultima(1).linha) + " " + std::to_string(pasta->Ultima(1).coluna) + " " +
             std::to_string(pasta->Recuo(1));
  } catch (const Erro& erro) {
    ultima = Win1252ParaUtf8(erro.what());
    // Drops the start of the message up to the first ": ". That start names the file, whose
    // temporary path cannot be written into the expected text.
    ultima = ultima.substr(ultima.find(": ") + 2);
  }
  EXPECT_EQ(ultima, caso.ultima);
  // When row 25000 fails, exactly the 24999 rows before it must have arrived, which is 49998
  // cells, neither fewer nor some from pieces parsed further ahead.
  ASSERT_EQ(coletor.lidas.size(), caso.celulas);
  // Every cell where it is, in the file's order.
  for (size_t k = 0; k < std::min<size_t>(caso.celulas, 2 * 24999); ++k) {
    // Two cells a row make k / 2 + 1 the row, and an odd k is column B. The comparison ends at k =
    // 49997, the text of row 24999, because the rows up to there are the same in each case.
    ASSERT_EQ(coletor.lidas[k].linha, static_cast<int32_t>(k / 2 + 1)) << k;
    ASSERT_EQ(coletor.lidas[k].texto, k % 2 ? "produto " + std::to_string(k / 2 + 1) : "") << k;
  }
}

// The counts follow from the 60000 usual cells. SemReferenciasNoFundo swaps the two cells of row
// 25000 for three and adds one in a row that must become 30001, giving 60002 cells and a last
// column of 3. LinhaForaDeOrdemNoFim adds one cell in row 7, which gives 60001, widens the sheet
// to column 3 through C7, and falls 30000 - 7 = 29993 rows back. In the two failing cases nothing
// of row 25000 is handed over.
INSTANTIATE_TEST_SUITE_P(
    Casos, AbaAdiantada,
    testing::Values(CasoAbaAdiantada{"Inteira", "", "", 60000, "30000 2 0"},
                    CasoAbaAdiantada{"ValorInvalidoNoFundo",
                                     "<row r=\"25000\"><c r=\"A25000\"><v>abc</v></c></row>", "", 2 * 24999,
                                     "a célula A25000 da aba 'Plan1' guarda 'abc', que não é um número."},
                    CasoAbaAdiantada{"LinhaForaDosLimitesNoFundo", "<row r=\"2000000\"/>", "", 2 * 24999,
                                     "a aba 'Plan1' tem uma linha fora dos limites do Excel (1 a 1048576)."},
                    // Rows and cells without a reference follow the ones before, in whatever piece they are.
                    CasoAbaAdiantada{"SemReferenciasNoFundo",
                                     "<row><c/><c t=\"inlineStr\"><is><t>x</t></is></c><c/></row>",
                                     "<row><c/></row>", 60000 - 2 + 3 + 1, "30001 3 0"},
                    CasoAbaAdiantada{"LinhaForaDeOrdemNoFim", "",
                                     "<row r=\"7\"><c r=\"C7\"><v>1</v></c></row>", 60001, "30000 3 29993"}),
    [](const testing::TestParamInfo<CasoAbaAdiantada>& info) { return info.param.nome; });

// ---- Damaged and hostile packages: each ends in an Erro that names the file.

// A package whose worksheet inflates to 260 MiB, more than 1,000 times its packed size. Deflating
// that much takes a while, so it is made once and copied.
void GravarBomba(const std::string& caminho) {
  // Static, so the directory and the file in it last as long as the tests run. It is declared
  // before `bomba`, whose initialiser uses it.
  static const DiretorioTemporario pasta;
  static const std::string bomba = [] {
    const std::string caminho = pasta.Caminho("bomba.xlsx");
    Partes partes = Pacote("");
    // Removes the empty worksheet part, since the large one is appended below under the same name
    // and two entries of one name are a different failure.
    partes.erase(partes.begin() + 3);
    GravarZip(caminho, partes);
    static test::Espacos espacos{"<worksheet xmlns=\"" + kPrincipal + "\"><sheetData>",
                                 "</sheetData></worksheet>", uint64_t{260} << 20};
    test::AcrescentarEspacos(caminho, "xl/worksheets/sheet1.xml", espacos);
    return caminho;
  }();
  // The copy lets a caller alter its file without touching the shared one. copy_file throws if the
  // target exists, so the path must be new.
  std::filesystem::copy_file(bomba, caminho);
}

// A package whose worksheet declares a small size in both zip headers but inflates to 260 MiB.
void GravarBombaDisfarcada(const std::string& caminho) {
  GravarBomba(caminho);
  // The tags take roughly a hundred bytes, so this is an approximation; the comparison below
  // accepts sizes within 200 of it.
  const uint32_t real = (uint32_t{260} << 20) + 100;  // spaces and the tags around them
  const std::string nome = "xl/worksheets/sheet1.xml";
  const uint32_t falso = 1000;
  AlterarArquivo(caminho, [&](std::string& bytes) {
    // Goes through each place where the entry's name is written. Whether it belongs to a local or
    // a central header is not known beforehand, so both distances back to the size, 8 and 22
    // bytes, are tried, and a field is overwritten only if it holds about the real size.
    for (size_t p = bytes.find(nome); p != std::string::npos; p = bytes.find(nome, p + 1)) {
      // The uncompressed size is at byte 22 of a local header and 24 of a central one, whose
      // names start at 30 and 46.
      for (const size_t antes : {size_t{30 - 22}, size_t{46 - 24}}) {
        uint32_t tamanho;
        // A name near the start of the file may have fewer bytes before it than the distance;
        // without this the copy would begin before the buffer.
        if (p < antes) continue;
        std::memcpy(&tamanho, bytes.data() + p - antes, 4);
        if (tamanho >= real - 200 && tamanho <= real + 200) std::memcpy(bytes.data() + p - antes, &falso, 4);
      }
    }
  });
  // Confirms that the false size took hold. If the bytes had not been found, the test would pass
  // as a plain copy of the bomb and prove nothing about false sizes.
  int erro = 0;
  zip_t* zip = zip_open(caminho.c_str(), ZIP_RDONLY, &erro);
  ASSERT_NE(zip, nullptr);
  zip_stat_t info;
  ASSERT_EQ(zip_stat(zip, nome.c_str(), 0, &info), 0);
  EXPECT_EQ(info.size, falso);
  // Closes the archive without writing anything back.
  zip_discard(zip);
}

struct CasoDanificado {
  std::string nome;
  // A plain function pointer: the lambdas of the cases capture nothing and convert to it, as
  // GravarBomba does. It must create the file at the path given.
  void (*gravar)(const std::string& caminho);
  // Part of the expected message, without the file's path, which is checked apart.
  std::string trecho;  // UTF-8
};

void PrintTo(const CasoDanificado& caso, std::ostream* saida) {
  *saida << caso.nome;
}

class PacoteDanificado : public testing::TestWithParam<CasoDanificado> {};

// Opens the package and reads each sheet to its end, since a fault inside a worksheet may appear
// only when its cells are read. The test passes only through the catch; an exception of another
// type than Erro also fails it.
TEST_P(PacoteDanificado, FalhaComMensagemClara) {
  const CasoDanificado& caso = GetParam();
  DiretorioTemporario temporaria;
  const std::string caminho = temporaria.Caminho(caso.nome + ".xlsx");
  caso.gravar(caminho);
  try {
    const auto pasta = AbrirXlsx(caminho);
    for (int aba = 1; aba <= static_cast<int>(pasta->Abas().size()); ++aba) {
      Coletor coletor;
      pasta->Ler(aba, pasta->Ultima(aba).linha, coletor);
    }
    ADD_FAILURE() << "a leitura deveria falhar";
  } catch (const Erro& erro) {
    EXPECT_THAT(erro.what(), HasSubstr("'" + caminho + "'"));
    // Messages are in Windows-1252 and the cases in UTF-8, so the expected part is converted
    // before the search; otherwise accented letters would not match.
    EXPECT_THAT(erro.what(), HasSubstr(Win1252(caso.trecho)));
  }
}

// Wraps the cells in row 1. The argument may hold several <c> elements, or none for an empty row.
std::string UmaCelula(const std::string& celula) {
  return Aba("<row r=\"1\">" + celula + "</row>");
}

INSTANTIATE_TEST_SUITE_P(
    Pacotes, PacoteDanificado,
    testing::Values(
        CasoDanificado{"Truncado",
                       [](const std::string& caminho) {
                         GravarZip(caminho, Pacote(UmaCelula("<c r=\"A1\"><v>1</v></c>")));
                         // The central directory is at the end of a zip, so keeping the first half
                         // of the file loses it.
                         std::filesystem::resize_file(caminho, std::filesystem::file_size(caminho) / 2);
                       },
                       "está danificado: não é um pacote zip íntegro"},
        CasoDanificado{"DadosCorrompidos",
                       [](const std::string& caminho) {
                         // The last argument keeps the parts uncompressed, so that "12345" can be
                         // found in the bytes of the file. The replacement has the same length,
                         // which leaves the offsets right and the CRC as the one sign of the
                         // change.
                         GravarZip(caminho, Pacote(UmaCelula("<c r=\"A1\"><v>12345</v></c>")), true);
                         AlterarArquivo(caminho, [](std::string& bytes) {
                           bytes.replace(bytes.find("12345"), 5, "12346");
                         });
                       },
                       "a parte 'xl/worksheets/sheet1.xml' não pôde ser descompactada"},
        // Deflated parts are inflated by the reader itself, and their CRC checked by it.
        CasoDanificado{"DeflateCorrompido",
                       [](const std::string& caminho) {
                         // 3000 cells with varied values make the worksheet by far the largest
                         // part even when deflated, so the middle of the file, where 16 bytes are
                         // changed, falls inside its compressed data.
                         std::string celulas;
                         for (int i = 1; i <= 3000; ++i)
                           celulas += "<c r=\"A" + std::to_string(i) + "\"><v>" + std::to_string(i * 7919) +
                                      "</v></c>";
                         GravarZip(caminho, Pacote(UmaCelula(celulas)));
                         AlterarArquivo(caminho, [](std::string& bytes) {
                           for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 16; ++i) bytes[i] ^= 0x55;
                         });
                       },
                       "a parte 'xl/worksheets/sheet1.xml' não pôde ser descompactada"},
        CasoDanificado{"CrcErrado",
                       [](const std::string& caminho) {
                         // The opposite of the case above: the compressed data stays whole and the
                         // recorded CRC is changed, so inflating succeeds and only the comparison
                         // at its end can fail.
                         GravarZip(caminho, Pacote(UmaCelula("<c r=\"A1\"><v>12345</v></c>")));
                         int erro = 0;
                         zip_t* zip = zip_open(caminho.c_str(), ZIP_RDONLY, &erro);
                         zip_stat_t info;
                         zip_stat(zip, "xl/worksheets/sheet1.xml", 0, &info);
                         zip_discard(zip);
                         // Takes the four bytes of the CRC as they lie in memory, which on a
                         // little-endian machine is the order the zip has them in, so they can be
                         // searched for in the file.
                         const std::string crc(reinterpret_cast<const char*>(&info.crc), 4);  // little-endian
                         AlterarArquivo(caminho, [&](std::string& bytes) {
                           for (size_t p = bytes.find(crc); p != std::string::npos;
                                p = bytes.find(crc, p + 4))
                             bytes[p] ^= 1;  // in the local header and in the central directory
                         });
                       },
                       "a parte 'xl/worksheets/sheet1.xml' não pôde ser descompactada"},
        CasoDanificado{"ParteQueFalta",
                       [](const std::string& caminho) {
                         Partes partes = Pacote(UmaCelula(""));
                         // Index 2 is the workbook's relationships. The sheet now points at a part
                         // the package does not have; the message names it without the target's
                         // leading slash.
                         partes[2].second = Relacoes({{"rId1", "worksheet", "/xl/worksheets/sheet2.xml"}});
                         GravarZip(caminho, partes);
                       },
                       "falta a parte 'xl/worksheets/sheet2.xml'"},
        CasoDanificado{"SemPastaDeTrabalho",
                       [](const std::string& caminho) {
                         // A sound zip that is no workbook. Reading starts at _rels/.rels, so that
                         // is the part reported.
                         GravarZip(caminho, {{"leia.txt", "nada"}});
                       },
                       "falta a parte '_rels/.rels'"},
        CasoDanificado{"XmlMalformado",
                       [](const std::string& caminho) {
                         GravarZip(caminho,
                                   Pacote("<worksheet xmlns=\"" + kPrincipal + "\"><sheetData><row>"));
                       },
                       "a parte 'xl/worksheets/sheet1.xml' não é um XML válido"},
        CasoDanificado{"EntidadesEmDoctype",
                       [](const std::string& caminho) {
                         // The entities are declared but not used, and the worksheet itself is
                         // valid, so the declaration alone must be enough to refuse the part.
                         GravarZip(
                             caminho,
                             Pacote("<!DOCTYPE sst [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                                    "<worksheet xmlns=\"" +
                                    kPrincipal + "\"><sheetData/></worksheet>"));
                       },
                       "DOCTYPE"},
        CasoDanificado{"LinhaAlemDoLimite",
                       [](const std::string& caminho) {
                         // One past the last row, 1048576.
                         GravarZip(caminho, Pacote(Aba("<row r=\"1048577\"><c><v>1</v></c></row>")));
                       },
                       "a aba 'Plan1' tem uma linha fora dos limites do Excel"},
        CasoDanificado{
            "ColunaAlemDeXFD",
            [](const std::string& caminho) { GravarZip(caminho, Pacote(UmaCelula("<c r=\"XFE1\"/>"))); },
            "a aba 'Plan1' tem a célula 'XFE1', fora dos limites do Excel"},
        CasoDanificado{"ReferenciaEnorme",
                       [](const std::string& caminho) {
                         // Twenty nines do not fit in 64 bits, so a row number that wrapped around
                         // could land within the limits. The message quotes the reference as
                         // written.
                         GravarZip(caminho, Pacote(UmaCelula("<c r=\"A99999999999999999999\"/>")));
                       },
                       "tem a célula 'A99999999999999999999', fora dos limites"},
        CasoDanificado{"CelulasSemReferenciaAlemDeXFD",
                       [](const std::string& caminho) {
                         std::string celulas;
                         // The <= makes one cell more than kMaxColunas, so the last falls just
                         // past XFD by counting alone, without a reference to check.
                         for (int i = 0; i <= kMaxColunas; ++i) celulas += "<c/>";
                         GravarZip(caminho, Pacote(UmaCelula(celulas)));
                       },
                       "fora dos limites do Excel"},
        CasoDanificado{"TextoCompartilhadoInexistente",
                       [](const std::string& caminho) {
                         // Shared strings count from 0: a table of one string has index 0 and not
                         // 1.
                         GravarZip(caminho, Pacote(UmaCelula("<c r=\"B1\" t=\"s\"><v>1</v></c>"),
                                                   "<si><t>a</t></si>"));
                       },
                       "a célula B1 da aba 'Plan1' aponta o texto compartilhado '1', que não existe"},
        CasoDanificado{"NumeroInvalido",
                       [](const std::string& caminho) {
                         // A number in the file has a point whatever the language of the machine,
                         // so the comma is refused, although the same value is shown as text with
                         // a comma.
                         GravarZip(caminho, Pacote(UmaCelula("<c r=\"C1\"><v>1,5</v></c>")));
                       },
                       "a célula C1 da aba 'Plan1' guarda '1,5', que não é um número"},
        CasoDanificado{"DataInvalida",
                       [](const std::string& caminho) {
                         // Well formed but not a day: February 2024 has 29. It must not roll over
                         // to 1 March.
                         GravarZip(caminho, Pacote(UmaCelula("<c r=\"A1\" t=\"d\"><v>2024-02-30</v></c>")));
                       },
                       "guarda '2024-02-30', que não é uma data"},
        // Two entries of one name: which one the writer meant is unknown.
        CasoDanificado{
            "EntradasComOMesmoNome",
            [](const std::string& caminho) {
              Partes partes = Pacote(UmaCelula("<c r=\"A1\"><v>1</v></c>"));
              // Written under another name of the same length first, then renamed in the bytes, so
              // the two entries differ in content and end up sharing one name.
              partes.push_back({"xl/worksheets/sheet2.xml", UmaCelula("<c r=\"A1\"><v>2</v></c>")});
              GravarZip(caminho, partes);
              AlterarArquivo(caminho, [](std::string& bytes) {
                // Position 19 of the name is the digit in "sheet2". Each change removes the match
                // just found, so the search ends once the local and central headers are both
                // renamed.
                for (size_t p; (p = bytes.find("xl/worksheets/sheet2.xml")) != std::string::npos;)
                  bytes[p + 19] = '1';
              });
            },
            "está danificado: o pacote zip tem duas entradas com o nome 'xl/worksheets/sheet1.xml'"},
        CasoDanificado{
            "EntradasQueSoDiferemNaCaixa",
            [](const std::string& caminho) {
              Partes partes = Pacote(UmaCelula("<c r=\"A1\"><v>1</v></c>"));
              // Part names are compared without regard to case, so this is the same part again.
              // The message gives the second name as the package spells it.
              partes.push_back({"XL/Worksheets/Sheet1.xml", UmaCelula("<c r=\"A1\"><v>2</v></c>")});
              GravarZip(caminho, partes);
            },
            "o pacote zip tem duas entradas com o nome 'XL/Worksheets/Sheet1.xml'"},
        CasoDanificado{
            "EntradasQueSoDiferemNaBarra",
            [](const std::string& caminho) {
              Partes partes = Pacote(UmaCelula("<c r=\"A1\"><v>1</v></c>"));
              // Since backslashes are accepted as separators, this name and the one with slashes
              // mean the same part, and the package is refused instead of one of them being
              // chosen.
              partes.push_back({"xl\\worksheets\\sheet1.xml", UmaCelula("<c r=\"A1\"><v>2</v></c>")});
              GravarZip(caminho, partes);
            },
            "o pacote zip tem duas entradas com o nome 'xl\\worksheets\\sheet1.xml'"},
        CasoDanificado{"BombaZip", GravarBomba, "a parte 'xl/worksheets/sheet1.xml' se expandiria a mais de"},
        CasoDanificado{"BombaZipComTamanhoFalso", GravarBombaDisfarcada,
                       "a parte 'xl/worksheets/sheet1.xml'"}),
    [](const testing::TestParamInfo<CasoDanificado>& info) { return info.param.nome; });

}  // namespace
}  // namespace caldoria::workbook
