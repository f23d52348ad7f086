/*
 * Checks how AbrirPasta chooses a reader and what it says when it refuses a file. Each test writes
 * small files into its own DiretorioTemporario, which deletes them when the test ends, so paths
 * are valid only while that object lives. Expected messages are written in UTF-8 and pass through
 * Win1252, since the text of an Erro is in Windows-1252. The last test opens one workbook of each
 * format and asks for sheets it lacks, to hold all readers to the same message.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/text/Erro.h"
#include "platform/text/Texto.h"
#include "platform/text/Windows1252.h"
#include "platform/workbook/AbrirPasta.h"
#include "platform/workbook/DiretorioTemporario.h"
#include "platform/workbook/Leituras.h"
#include "platform/workbook/PacoteDeTeste.h"
#include "platform/workbook/ods/EscritorOds.h"
#include "platform/workbook/xls/ConstrutorXls.h"

namespace caldoria::workbook {
namespace {

using test::Resultado;

TEST(AbrirPasta, TextoComNomeCsvVaiParaOLeitorCsv) {
  test::DiretorioTemporario pasta;
  // "PK" opens this text as it opens a zip package; only the full signature marks a package.
  for (const char* nome : {"Lista de preços.CSV", "pk.csv"}) {
    // The extension is in capitals in the first name, so its case must not matter. The sheet takes
    // the file's name without the extension, converted to Windows-1252, which the "ç" of the first
    // name exercises.
    auto csv = AbrirPasta(pasta.Gravar(nome, "PK;Preço\n00123;12,50\n"));
    EXPECT_EQ(csv->Abas(), std::vector<std::string>{Win1252(std::filesystem::path(nome).stem().string())});
    // Rows and columns count from 1: a heading and one record of two fields end at row 2, column
    // 2.
    EXPECT_EQ(csv->Ultima(1).linha, 2);
    EXPECT_EQ(csv->Ultima(1).coluna, 2);
  }
  auto vazio = AbrirPasta(pasta.Gravar("vazio.csv", ""));  // Excel opens it as an empty worksheet
  EXPECT_EQ(vazio->Abas(), std::vector<std::string>{"vazio"});
  // An empty csv still reports one cell as its extent, not zero, whereas an empty xlsx or xls is
  // an error in the next test.
  EXPECT_EQ(vazio->Ultima(1).linha, 1);
  EXPECT_EQ(vazio->Ultima(1).coluna, 1);
}

TEST(AbrirPasta, ArquivosQueNaoSaoPlanilhasFalhamNomeandoOArquivo) {
  // Each case gives a file name, its content and a piece of the expected message. Markup is
  // recognized behind a name ending in .xls, even after a byte order mark, a line break and
  // spaces. Text with semicolons is refused as .txt, though the same kind of text opens as .csv,
  // so for plain text the name decides.
  const struct {
    const char* nome;
    const char* bytes;  // nullptr: nothing is written
    const char* trecho;
  } casos[] = {
      {"relatório.xls", "<html><body><table><tr><td>1</td></tr></table></body></html>",
       "página da web (HTML)"},
      {"exportado.xls", "\xEF\xBB\xBF\r\n  <!DOCTYPE html>\n<html lang=\"pt\">", "página da web (HTML)"},
      {"só tabela.xls", "<TABLE border=1><TR><TD>a</TD></TR></TABLE>", "página da web (HTML)"},
      {"planilha 2003.xls",
       "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\">",
       "documento XML"},
      {"vazio.xlsx", "", "está vazio"},
      {"vazio.xls", "", "está vazio"},
      {"ausente.xlsx", nullptr, "não foi encontrado"},
      {"texto.xls", "Código\tPreço\n1\t2\n", "não é uma planilha que o conversor saiba ler"},
      {"lista.txt", "a;b\n1;2\n", "não é uma planilha que o conversor saiba ler"},
      {"imagem.xlsx", "\x89PNG\r\n\x1A\n\0\0\0", "não é uma planilha que o conversor saiba ler"},
      {"notas.txt", "apenas texto", "uma planilha OpenDocument (ods ou fods) ou um arquivo csv"},
      // Only OpenDocument's own namespace makes an XML document a flat spreadsheet.
      {"falsa.fods", "<?xml version=\"1.0\"?><office:document xmlns:office=\"urn:outro\"/>", "documento XML"},
  };
  test::DiretorioTemporario pasta;
  for (const auto& caso : casos) {
    // A null content leaves the file unwritten and only builds its path, for the missing file
    // case. The others are passed as C strings, which end at the first zero byte, so the image
    // case writes just its first eight bytes.
    const std::string caminho = caso.bytes ? pasta.Gravar(caso.nome, caso.bytes) : pasta.Caminho(caso.nome);
    try {
      AbrirPasta(caminho);
      ADD_FAILURE() << caso.nome << " abriu";
    } catch (const Erro& e) {
      const std::string mensagem = e.what();
      // The path must appear whole and in quotes. Only pieces of the message are compared, so its
      // remaining words may change; the output on failure goes back to UTF-8 to be readable.
      EXPECT_NE(mensagem.find("'" + Win1252(caminho) + "'"), std::string::npos) << Win1252ParaUtf8(mensagem);
      EXPECT_NE(mensagem.find(Win1252(caso.trecho)), std::string::npos) << Win1252ParaUtf8(mensagem);
    }
  }
}

// Excel 2.x to 4.0 saved bare BIFF streams, with no compound file: the message names that format
// and says what to do, whatever the file's name.
TEST(AbrirPasta, PastaDoExcel2A4DizOFormatoEComoSalvar) {
  namespace x = test::xls;
  // Shared by all the cases, which therefore differ only in their first record and in their names.
  const std::string celulas = x::Registro(0x0003, x::Bytes().U16(0).U16(0).Zeros(3).F64(1.5)) + x::Eof();
  // The contents are std::string because the records hold zero bytes, at which a C string would be
  // cut. The last case has a csv name, so the format must be recognized before the name can send
  // the file to the csv reader.
  const struct {
    const char* nome;
    std::string bytes;
  } casos[] = {
      {"excel2.xls", x::Registro(0x0009, x::Bytes().U16(0x0002).U16(0x0010)) + celulas},
      {"excel3.xls", x::Registro(0x0209, x::Bytes().U16(0).U16(0x0010).U16(0)) + celulas},
      {"excel4.xls", x::Registro(0x0409, x::Bytes().U16(0).U16(0x0010).U16(0)) + celulas},
      {"excel4 pasta.xlw", x::Registro(0x0409, x::Bytes().U16(0).U16(0x0100).U16(0)) + celulas},
      {"excel4 com nome de csv.csv", x::Registro(0x0409, x::Bytes().U16(0).U16(0x0010).U16(0)) + celulas},
  };
  test::DiretorioTemporario pasta;
  for (const auto& caso : casos) {
    const std::string caminho = pasta.Gravar(caso.nome, caso.bytes);
    // Resultado turns an Erro into "erro: " and its message, and a successful opening into a list
    // starting with "abas:", so a file that opens by mistake fails this comparison and shows its
    // sheets.
    EXPECT_EQ(
        Resultado([&] { return AbrirPasta(caminho); }),
        "erro: " + Win1252("O arquivo '" + caminho +
                           "' está no formato do Excel 2.x a 4.0, que o conversor não lê. Abra-o no Excel e "
                           "salve-o como Pasta de Trabalho do Excel (.xlsx)."))
        << caso.nome;
  }
}

TEST(AbrirPasta, DiretorioDoSistemaNaoEArquivo) {
  test::DiretorioTemporario pasta;
  // The directory is named like a csv, so the name alone would lead to the csv reader; the check
  // for a directory has to come before any reading.
  const std::string caminho = pasta.Caminho("dados.csv");
  std::filesystem::create_directory(caminho);
  try {
    AbrirPasta(caminho);
    ADD_FAILURE() << "abriu uma pasta";
  } catch (const Erro& e) {
    EXPECT_EQ(std::string(e.what()),
              Win1252("'" + caminho + "' é uma pasta do sistema, não um arquivo de planilha."));
  }
}

// A workbook of one sheet in each format the opening knows.
std::vector<std::string> UmaAbaEmCadaFormato(const test::DiretorioTemporario& pasta) {
  namespace x = test::xls;
  // Serves both as the namespace of r:id in the workbook and as the beginning of the relationship
  // types, which must agree with it.
  const std::string relacoes = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  const std::string xlsx = pasta.Caminho("uma aba.xlsx");
  // The four parts form a chain: the package relationships lead to the workbook, whose sheet names
  // rId1, which the workbook's own relationships resolve to the worksheet. Both relationship parts
  // use rId1 without conflict, because an id is unique only within its part.
  test::GravarZip(
      xlsx,
      {{"_rels/.rels",
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" +
            relacoes +
            "/officeDocument\" Target=\"xl/workbook.xml\"/>"
            "</Relationships>"},
       {"xl/workbook.xml",
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"" +
            relacoes + "\"><sheets><sheet name=\"Plan1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
       {"xl/_rels/workbook.xml.rels",
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" +
            relacoes +
            "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
            "</Relationships>"},
       {"xl/worksheets/sheet1.xml",
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
        "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>"}});
  // The ods and the fods hold the same table, once as a zip package and once as a single XML
  // document, so the two openings differ only in the container.
  const std::string ods = pasta.Caminho("uma aba.ods");
  test::GravarOds(ods, test::TabelaOds("Plan1", test::LinhaOds(test::TextoOds("x"))));
  return {xlsx, ods,
          pasta.Gravar("uma aba.fods",
                       test::FodsDe(test::TabelaOds("Plan1", test::LinhaOds(test::TextoOds("x"))))),
          pasta.Gravar("uma aba.xls", x::ArquivoComposto(x::Fluxo({{"Plan1", x::Numero(0, 0, 1)}})).bytes),
          pasta.Gravar("uma aba.csv", "x\n")};
}

// Every format refuses a sheet number it does not have with the one message, which names the file,
// whichever question comes first: the last cell, the Recuo or a reading.
TEST(AbrirPasta, AbaQueNaoExisteTemAMesmaMensagemEmCadaFormato) {
  test::DiretorioTemporario pasta;
  // Accepts each cell and keeps nothing, since the reading is expected to fail before it matters
  // what was read.
  struct Nada : LeitorCelulas {
    bool Celula(int32_t, int32_t, const workbook::Celula&) override { return true; }
  } nada;
  // The third question holds `nada` by reference, so `nada` has to be declared first and outlive
  // the list.
  const std::vector<std::function<void(Pasta&, int)>> perguntas = {
      [](Pasta& p, int aba) { p.Ultima(aba); },
      [](Pasta& p, int aba) { p.Recuo(aba); },
      [&](Pasta& p, int aba) { p.Ler(aba, kMaxLinhas, nada); },
  };
  // Sheets count from 1, so 0 and 2 are the nearest numbers on either side of the only one. Five
  // files, two numbers and three questions make thirty openings.
  for (const std::string& caminho : UmaAbaEmCadaFormato(pasta))
    for (const int aba : {0, 2})
      for (size_t pergunta = 0; pergunta < perguntas.size(); ++pergunta) {
        // Opened again for each question, so that each is the first call on its workbook and
        // cannot rely on a sheet that an earlier question loaded or checked.
        const auto aberta = AbrirPasta(caminho);
        try {
          perguntas[pergunta](*aberta, aba);
          ADD_FAILURE() << caminho << ", aba " << aba << ", pergunta " << pergunta << ": sem erro";
        } catch (const Erro& e) {
          // For sheet 2 the text starts "A planilha número 2 não existe" and ends "tem 1
          // planilha(s)." The path is converted before it is handed to Formatar, so it enters the
          // message already in Windows-1252.
          EXPECT_EQ(std::string(e.what()),
                    Formatar("A planilha número %d não existe: a pasta '%s' tem 1 planilha(s).",
                             {std::to_string(aba), Win1252(caminho)}))
              << caminho << ", pergunta " << pergunta;
        }
      }
}

}  // namespace
}  // namespace caldoria::workbook
