#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "platform/text/Erro.h"
#include "platform/workbook/TsvAba.h"
#include "platform/workbook/xlsx/PastaXlsx.h"
#include "support/Corpus.h"

namespace caldoria::workbook {
namespace {

namespace fs = std::filesystem;
const fs::path kCorpus = test::DiretorioDoCorpus();

// Where the expected files, made with openpyxl, differ from what Excel shows.
const std::map<std::string, std::string> kComoOExcel = {
    // openpyxl reads no strict package; Excel opens this one with its one worksheet.
    {"strict_iso_paths.xlsx.sheets", "1\tml_out\n"},
};

std::optional<std::string> Esperado(const std::string& nome) {
  if (const auto excel = kComoOExcel.find(nome); excel != kComoOExcel.end()) return excel->second;
  return test::LerEsperado(nome);
}

std::vector<std::string> DiretoriosDoCorpus() {
  return test::ArquivosDoCorpus({".xlsx", ".xlsm"});
}

// Always registered, whether the corpus is there or not: it carries the notice (or, under CI, the
// failure) of a missing corpus, and fails if the corpus holds no xlsx file to read.
TEST(Corpus, TemPastasXlsx) {
  CALDORIA_EXIGIR_CORPUS();
  EXPECT_FALSE(DiretoriosDoCorpus().empty()) << "nenhum .xlsx ou .xlsm em " << kCorpus;
}

class CorpusXlsx : public testing::TestWithParam<std::string> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusXlsx);  // no corpus: see Corpus.TemPastasXlsx

// Every worksheet as the expected files have it; an empty expected file is a sheet whose reading
// fails on an error value.
TEST_P(CorpusXlsx, LeAbasECelulasComoEsperado) {
  const std::string nome = GetParam();
  const auto pasta = AbrirXlsx((kCorpus / nome).string());
  std::string abas;
  for (size_t i = 0; i < pasta->Abas().size(); ++i)
    abas += std::to_string(i + 1) + '\t' + pasta->Abas()[i] + '\n';
  EXPECT_EQ(abas, Esperado(nome + ".sheets").value_or("(sem arquivo esperado)"));

  for (int aba = 1; aba <= static_cast<int>(pasta->Abas().size()); ++aba) {
    SCOPED_TRACE("aba " + std::to_string(aba));
    const auto esperado = Esperado(nome + "." + std::to_string(aba) + ".tsv");
    if (!esperado) continue;  // strict_iso_paths.xlsx has none: see its own test
    if (esperado->empty()) {
      try {
        test::TsvAba(*pasta, aba);
        ADD_FAILURE() << "a leitura deveria falhar";
      } catch (const Erro& erro) {
        EXPECT_STREQ(erro.what(), "Could not convert variant of type (Error) into type (String)");
      }
    } else {
      EXPECT_EQ(test::TsvAba(*pasta, aba), *esperado);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusXlsx, testing::ValuesIn(DiretoriosDoCorpus()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string nome = info.param;
                           std::replace_if(
                               nome.begin(), nome.end(), [](char c) { return !std::isalnum(c); }, '_');
                           return nome;
                         });

// Excel opens a strict package (openpyxl, which made the corpus' expected files, does not).
TEST(PastaXlsx, PacoteEstritoDoCorpus) {
  CALDORIA_EXIGIR_CORPUS();
  const auto pasta = AbrirXlsx(std::string(CALDORIA_CORPUS_DIR) + "/strict_iso_paths.xlsx");
  ASSERT_EQ(pasta->Abas(), std::vector<std::string>{"ml_out"});
  const UltimaCelula ultima = pasta->Ultima(1);
  EXPECT_EQ(ultima.linha, 76);
  EXPECT_EQ(ultima.coluna, 18);
  const test::TextosCelulas textos = test::TextosAba(*pasta, 1, 2);
  EXPECT_EQ(textos.at({1, 1}), "Item");
  EXPECT_EQ(textos.at({1, 18}), "GoldenRun");
  EXPECT_EQ(textos.at({2, 1}), "150-031260-001_B");
  EXPECT_EQ(textos.at({2, 2}), "1,5");
  EXPECT_EQ(textos.at({2, 10}), "1051527,39333333");
}

}  // namespace
}  // namespace caldoria::workbook
