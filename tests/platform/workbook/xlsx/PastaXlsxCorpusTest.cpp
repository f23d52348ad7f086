#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "platform/text/Erro.h"
#include "platform/workbook/xlsx/PastaXlsx.h"
#include "platform/workbook/xlsx/TsvAba.h"

namespace caldoria::planilha {
namespace {

namespace fs = std::filesystem;
const fs::path kCorpus = CALDORIA_CORPUS_DIR;

// Where the expected files, made with openpyxl, differ from what Excel shows.
const std::map<std::string, std::string> kComoOExcel = {
    // openpyxl reads no strict package; Excel opens this one with its one worksheet.
    {"strict_iso_paths.xlsx.sheets", "1\tml_out\n"},
};

std::optional<std::string> Esperado(const std::string& nome) {
  if (const auto excel = kComoOExcel.find(nome); excel != kComoOExcel.end()) return excel->second;
  std::ifstream arquivo(kCorpus / "expected" / nome, std::ios::binary);
  if (!arquivo) return std::nullopt;
  std::ostringstream bytes;
  bytes << arquivo.rdbuf();
  return bytes.str();
}

std::vector<std::string> PastasDoCorpus() {
  std::vector<std::string> nomes;
  for (const auto& entrada : fs::directory_iterator(kCorpus)) {
    const std::string extensao = entrada.path().extension().string();
    if (extensao == ".xlsx" || extensao == ".xlsm") nomes.push_back(entrada.path().filename().string());
  }
  std::sort(nomes.begin(), nomes.end());
  return nomes;
}

class CorpusXlsx : public testing::TestWithParam<std::string> {};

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
        teste::TsvAba(*pasta, aba);
        ADD_FAILURE() << "a leitura deveria falhar";
      } catch (const Erro& erro) {
        EXPECT_STREQ(erro.what(), "Could not convert variant of type (Error) into type (String)");
      }
    } else {
      EXPECT_EQ(teste::TsvAba(*pasta, aba), *esperado);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusXlsx, testing::ValuesIn(PastasDoCorpus()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string nome = info.param;
                           std::replace_if(
                               nome.begin(), nome.end(), [](char c) { return !std::isalnum(c); }, '_');
                           return nome;
                         });

}  // namespace
}  // namespace caldoria::planilha
