#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "platform/text/Erro.h"
#include "platform/workbook/AbrirPasta.h"
#include "platform/workbook/DiretorioTemporario.h"
#include "platform/workbook/Leituras.h"
#include "platform/workbook/ods/PastaOds.h"
#include "platform/workbook/xls/PastaXls.h"
#include "platform/workbook/xlsx/PastaXlsx.h"
#include "support/Corpus.h"

namespace caldoria::workbook {
namespace {

std::string Conteudo(const std::string& caminho) {
  std::ifstream arquivo(caminho, std::ios::binary);
  std::ostringstream bytes;
  bytes << arquivo.rdbuf();
  return bytes.str();
}

using test::Resultado;

// The content decides the reader, whatever the name says: a zip package goes to the ods reader when
// its mimetype says OpenDocument and to the xlsx reader otherwise, a compound file to the xls reader,
// with the outcome that reader gives.
TEST(AbrirPasta, ZipVaiParaOLeitorXlsxECompostoParaOXls) {
  CALDORIA_EXIGIR_CORPUS();
  const struct {
    const char* corpus;
    std::unique_ptr<Pasta> (*leitor)(const std::string&);
  } casos[] = {{"any_sheets.xlsx", AbrirXlsx},
               {"vba.xlsm", AbrirXlsx},
               {"any_sheets.xls", AbrirXls},
               {"any_sheets.ods", AbrirOds},
               {"pass_protected.ods", AbrirOds}};
  test::DiretorioTemporario pasta;
  for (const auto& caso : casos) {
    const std::string bytes = Conteudo(std::string(CALDORIA_CORPUS_DIR) + "/" + caso.corpus);
    ASSERT_FALSE(bytes.empty()) << caso.corpus;
    for (const char* nome : {"pasta.xlsx", "pasta.xls", "pasta.ods", "pasta.csv", "pasta"}) {
      const std::string caminho = pasta.Gravar(nome, bytes);
      EXPECT_EQ(Resultado([&] { return AbrirPasta(caminho); }),
                Resultado([&] { return caso.leitor(caminho); }))
          << caso.corpus << " como " << nome;
    }
  }
}

}  // namespace
}  // namespace caldoria::workbook
