#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "platform/text/Erro.h"
#include "platform/text/Windows1252.h"
#include "platform/workbook/AbrirPasta.h"
#include "platform/workbook/Leituras.h"
#include "platform/workbook/TsvAba.h"
#include "support/Corpus.h"

namespace caldoria::workbook {
namespace {

namespace fs = std::filesystem;
const fs::path kCorpus = test::DiretorioDoCorpus();

// Where the expected files, made by a small reader of content.xml, differ from what LibreOffice
// and Excel show.
const std::map<std::string, std::string> kComoOsProgramas = {
    // A3 lies under the merged A2:A3. The file keeps a text in it, which neither program shows
    // (LibreOffice keeps it hidden, Excel drops it): a covered cell holds no value, and the last
    // cell with one is A2.
    {"covered.ods.1.tsv", "a1\na2\n"},
};

// What the expected ".error" files say, and the words of the message the reading fails with.
const std::map<std::string, std::string> kErros = {
    {"encrypted\n", "está protegido por senha"},
    {"values beyond the last row or column of a worksheet\n", "além da última linha ou coluna do Excel"},
};

std::optional<std::string> Esperado(const std::string& nome) {
  if (const auto programas = kComoOsProgramas.find(nome); programas != kComoOsProgramas.end())
    return programas->second;
  return test::LerEsperado(nome);
}

std::vector<std::string> PlanilhasDoCorpus() {
  return test::ArquivosDoCorpus({".ods"});
}

// Always registered, whether the corpus is there or not: it carries the notice (or, under CI, the
// failure) of a missing corpus, and fails if the corpus holds no ods file to read.
TEST(Corpus, TemPlanilhasOds) {
  CALDORIA_EXIGIR_CORPUS();
  EXPECT_FALSE(PlanilhasDoCorpus().empty()) << "nenhum .ods em " << kCorpus;
}

class CorpusOds : public testing::TestWithParam<std::string> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusOds);  // no corpus: see Corpus.TemPlanilhasOds

// Through the same opening the tool uses: every worksheet as the expected files have it (UTF-8), or
// the failure they expect, with a clear message naming the file.
TEST_P(CorpusOds, LeAbasECelulasComoEsperado) {
  const std::string nome = GetParam();
  const std::string caminho = (kCorpus / nome).string();
  if (const auto erro = Esperado(nome + ".error")) {
    ASSERT_TRUE(kErros.count(*erro)) << "erro esperado sem mensagem conhecida: " << *erro;
    const std::string mensagem = test::ErroAoLerTudo([&] { return AbrirPasta(caminho); });
    EXPECT_THAT(mensagem, testing::HasSubstr(kErros.at(*erro)));
    EXPECT_THAT(mensagem, testing::HasSubstr("'" + caminho + "'"));
    return;
  }
  const auto pasta = AbrirPasta(caminho);
  std::string abas;
  for (size_t i = 0; i < pasta->Abas().size(); ++i)
    abas += std::to_string(i + 1) + '\t' + pasta->Abas()[i] + '\n';
  EXPECT_EQ(Win1252ParaUtf8(abas), Esperado(nome + ".sheets").value_or("(sem arquivo esperado)"));
  for (int aba = 1; aba <= static_cast<int>(pasta->Abas().size()); ++aba) {
    SCOPED_TRACE("aba " + std::to_string(aba));
    EXPECT_EQ(Win1252ParaUtf8(test::TsvAba(*pasta, aba)),
              Esperado(nome + "." + std::to_string(aba) + ".tsv").value_or("(sem arquivo esperado)"));
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusOds, testing::ValuesIn(PlanilhasDoCorpus()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string nome = info.param;
                           std::replace_if(
                               nome.begin(), nome.end(), [](char c) { return !std::isalnum(c); }, '_');
                           return nome;
                         });

}  // namespace
}  // namespace caldoria::workbook
