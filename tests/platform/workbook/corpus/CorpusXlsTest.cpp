#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "excel/TextoCelula.h"
#include "platform/text/Erro.h"
#include "platform/text/Windows1252.h"
#include "platform/workbook/DiretorioTemporario.h"
#include "platform/workbook/Leituras.h"
#include "platform/workbook/xls/PastaXls.h"
#include "support/CampoEsperado.h"
#include "support/Corpus.h"

namespace caldoria::workbook {

bool operator==(UltimaCelula a, UltimaCelula b) {
  return a.linha == b.linha && a.coluna == b.coluna;
}
void PrintTo(UltimaCelula u, std::ostream* os) {
  *os << "(" << u.linha << ", " << u.coluna << ")";
}

namespace {

std::string LerArquivo(const std::filesystem::path& caminho) {
  std::ifstream arquivo(caminho, std::ios::binary);
  std::stringstream conteudo;
  conteudo << arquivo.rdbuf();
  return conteudo.str();
}

// A worksheet as `conversor-caldoria planilha FILE --aba N` prints it (UTF-8): rows 1 to the last
// used one, columns 1 to the last used one, joined by TAB, with \, TAB, CR and LF escaped.
std::string Renderizar(Pasta& pasta, int aba) {
  const UltimaCelula ultima = pasta.Ultima(aba);
  struct Grade : LeitorCelulas {
    std::vector<std::vector<std::string>> celulas;
    bool Celula(int32_t linha, int32_t coluna, const workbook::Celula& celula) override {
      if (linha <= static_cast<int32_t>(celulas.size()) && coluna <= static_cast<int32_t>(celulas[0].size()))
        celulas[linha - 1][coluna - 1] = TextoCelula(celula, ',');
      return true;
    }
  } grade;
  grade.celulas.assign(ultima.linha, std::vector<std::string>(ultima.coluna));
  pasta.Ler(aba, ultima.linha, grade);
  std::string saida;
  for (const auto& linha : grade.celulas) {
    for (size_t c = 0; c < linha.size(); ++c) {
      if (c > 0) saida += '\t';
      saida += test::CampoEsperado(linha[c]);
    }
    saida += '\n';
  }
  return Win1252ParaUtf8(saida);
}

std::vector<std::string> ArquivosXls() {
  return test::ArquivosDoCorpus({".xls"});
}

// Always registered, whether the corpus is there or not: it carries the notice (or, under CI, the
// failure) of a missing corpus, and fails if the corpus holds no xls file to read.
TEST(Corpus, TemPastasXls) {
  CALDORIA_EXIGIR_CORPUS();
  EXPECT_FALSE(ArquivosXls().empty()) << "nenhum .xls em " << test::DiretorioDoCorpus();
}

// Where the expected files, made by a reader that ignores formatted blank cells and reports an
// empty sheet with no rows, stop short of the last used cell Excel reports: formatted BLANK and
// MULBLANK records lie past the values (OOM_alloc.xls, issues.xls), or the sheet is empty (A1).
const std::map<std::pair<std::string, int>, UltimaCelula> kUltimaNoExcel = {
    {{"OOM_alloc.xls", 1}, {86, 23}},
    {{"OOM_alloc.xls", 4}, {58, 32}},
    {{"OOM_alloc.xls", 5}, {58, 32}},
    {{"OOM_alloc.xls", 6}, {58, 32}},
    {{"OOM_alloc.xls", 7}, {58, 32}},
    {{"OOM_alloc.xls", 9}, {78, 38}},
    {{"any_sheets.xls", 2}, {1, 1}},
    {{"any_sheets.xls", 3}, {1, 1}},
    {{"issues.xls", 5}, {6, 1}},
    {{"misc_biff5_parsing.xls", 1}, {1, 1}},
    {{"misc_biff5_parsing.xls", 2}, {1, 1}},
    {{"misc_biff5_parsing.xls", 3}, {1, 1}},
    {{"misc_biff5_parsing.xls", 4}, {1, 1}},
    {{"misc_biff5_parsing.xls", 5}, {1, 1}},
    {{"misc_biff5_parsing.xls", 6}, {1, 1}},
    {{"misc_biff5_parsing.xls", 7}, {1, 1}},
    {{"misc_biff5_parsing.xls", 8}, {1, 1}},
    {{"misc_biff5_parsing.xls", 9}, {1, 1}},
    {{"misc_biff5_parsing.xls", 10}, {1, 1}},
    {{"misc_biff5_parsing.xls", 11}, {1, 1}},
};

// The rendering of `tsv` grown with empty cells to the given last cell.
std::string Estender(const std::string& tsv, UltimaCelula ultima) {
  std::vector<std::string> linhas;
  for (size_t i = 0; i < tsv.size();) {
    const size_t fim = tsv.find('\n', i);
    linhas.push_back(tsv.substr(i, fim - i));
    i = fim + 1;
  }
  linhas.resize(ultima.linha);
  std::string saida;
  for (std::string& linha : linhas) {
    const auto colunas = std::count(linha.begin(), linha.end(), '\t') + 1;
    saida += linha + std::string(ultima.coluna - colunas, '\t') + "\n";
  }
  return saida;
}

class CorpusXls : public testing::TestWithParam<std::string> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusXls);  // no corpus: see Corpus.TemPastasXls

TEST_P(CorpusXls, LeComoOEsperado) {
  const std::filesystem::path corpus = CALDORIA_CORPUS_DIR;
  const std::string nome = GetParam();
  auto pasta = AbrirXls((corpus / nome).string());
  std::string abas;
  for (size_t i = 0; i < pasta->Abas().size(); ++i)
    abas += std::to_string(i + 1) + "\t" + Win1252ParaUtf8(pasta->Abas()[i]) + "\n";
  EXPECT_EQ(abas, LerArquivo(corpus / "expected" / (nome + ".sheets")));
  for (size_t i = 1; i <= pasta->Abas().size(); ++i) {
    SCOPED_TRACE("aba " + std::to_string(i));
    std::string esperado = LerArquivo(corpus / "expected" / (nome + "." + std::to_string(i) + ".tsv"));
    const auto excel = kUltimaNoExcel.find({nome, static_cast<int>(i)});
    if (excel != kUltimaNoExcel.end()) {
      EXPECT_EQ(pasta->Ultima(static_cast<int>(i)), excel->second);
      esperado = Estender(esperado, excel->second);
    }
    EXPECT_EQ(Renderizar(*pasta, static_cast<int>(i)), esperado);
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusXls, testing::ValuesIn(ArquivosXls()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string nome = info.param;
                           for (char& c : nome)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return nome;
                         });

class PastaXlsTest : public testing::Test {
 protected:
  std::unique_ptr<Pasta> Abrir(const std::string& bytes) {
    return AbrirXls(temporaria_.Gravar("pasta.xls", bytes));
  }
  // The message of the Erro that opening and reading every sheet of the file ends in; empty if none.
  std::string ErroAoLer(const std::string& bytes) {
    return test::ErroAoLerTudo([&] { return Abrir(bytes); });
  }

  test::DiretorioTemporario temporaria_;
};

// Bytes overwritten all over the corpus files and the files cut anywhere: the reader ends in an
// Erro that names the file or reads; anything else (another exception, a crash) fails.
TEST_F(PastaXlsTest, CorpusEstragadoNuncaDerruba) {
  CALDORIA_EXIGIR_CORPUS();
  const std::string caminho = temporaria_.Caminho("pasta.xls");
  uint32_t semente = 12345;
  const auto aleatorio = [&] { return semente = semente * 1103515245u + 12345u, semente >> 8; };
  for (const std::string& nome : ArquivosXls()) {
    SCOPED_TRACE(nome);
    const std::string original = LerArquivo(std::filesystem::path(CALDORIA_CORPUS_DIR) / nome);
    for (int variante = 0; variante < 160; ++variante) {
      std::string bytes = original;
      if (variante % 8 == 7) {
        bytes.resize(aleatorio() % bytes.size());
      } else {
        for (int k = 0; k < 4; ++k) {
          const size_t posicao = aleatorio() % bytes.size();
          bytes[posicao] = static_cast<char>(k % 2 ? 0xFF : aleatorio());
        }
      }
      const std::string erro = ErroAoLer(bytes);
      EXPECT_TRUE(erro.empty() || erro.find(caminho) != std::string::npos) << erro;
    }
  }
}

}  // namespace
}  // namespace caldoria::workbook
