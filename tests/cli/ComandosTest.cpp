#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "cli/Processo.h"
#include "support/ListaDeProdutos.h"

namespace caldoria::teste {
namespace {

namespace fs = std::filesystem;

class ComandosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pasta = fs::temp_directory_path() / ("caldoria-cli-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(pasta);
    fs::create_directories(pasta);
  }
  void TearDown() override { fs::remove_all(pasta); }

  std::string Arquivo(const std::string& nome, const std::string& bytes) {
    const std::string caminho = (pasta / nome).string();
    GravarArquivo(caminho, bytes);
    return caminho;
  }

  std::string ListaDeProdutos(const std::vector<std::pair<std::string, std::string>>& produtos) {
    return Arquivo("produtos.csv", TextoListaDeProdutos(produtos));
  }

  fs::path pasta;
};

TEST_F(ComandosTest, ErrosDeUsoSaemComCodigoDois) {
  const std::string csv = ListaDeProdutos({{"A", "1"}});
  const std::vector<std::vector<std::string>> casos = {
      {"desconhecido"},
      {"--banco"},
      {"--banco", "x.fdb", "--aba", "1"},
      {"--planilha", "x.csv", "sobra"},
      {"converter"},
      {"converter", "--planilha", csv},
      {"converter", "--planilha", csv, "--banco"},
      {"converter", "--planilha", csv, "--sql", "x.sql", "--aba", "0"},
      {"converter", "--planilha", csv, "--sql", "x.sql", "--ultima-linha", "-1"},
      {"converter", "--planilha", csv, "--sql", "x.sql", "--ultima-linha", "12abc"},
      {"converter", "--planilha", csv, "--sql", "x.sql", "--senha", "x"},
      {"planilha"},
      {"planilha", csv, "--ultima-linha", "3"},
  };
  for (const auto& caso : casos) {
    const Saida saida = Executar(caso);
    EXPECT_EQ(saida.codigo, 2) << ::testing::PrintToString(caso) << saida.err;
    EXPECT_NE(saida.err.find("Uso:"), std::string::npos);
  }
}

TEST_F(ComandosTest, SemTelaAJanelaRecusaEOsComandosNaoTocamNoQt) {
  const std::vector<std::string> semTela = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};
  for (const auto& palavras : {std::vector<std::string>{}, {"--banco", "x.fdb", "--planilha", "x.csv"}}) {
    const Saida saida = Executar(palavras, semTela);
    EXPECT_EQ(saida.codigo, 2) << saida.err;
    EXPECT_NE(saida.err.find("não há tela para abrir a janela"), std::string::npos) << saida.err;
  }
  // A display that is named but unreachable: a command would fail at once if it reached for it.
  const std::string csv = ListaDeProdutos({{"A", "1"}});
  const Saida saida = Executar({"converter", "--planilha", csv, "--sql", Arquivo("saida.sql", "")},
                               {"DISPLAY=:99", "QT_QPA_PLATFORM=xcb", "QT_DEBUG_PLUGINS=1"});
  EXPECT_EQ(saida.codigo, 0) << saida.err;
  EXPECT_EQ(saida.err.find("plugin"), std::string::npos) << saida.err;
}

TEST_F(ComandosTest, PlanilhaListaAsAbasEImprimeAsLinhasComEscapes) {
  const std::string csv = Arquivo("lista.csv", "a;\"b\tc\";d\\e\r\n;\"linha1\r\nlinha2\";\r\n\r\nÁgua;;\r\n");
  Saida saida = Executar({"planilha", csv});
  EXPECT_EQ(saida.codigo, 0) << saida.err;
  EXPECT_EQ(saida.out, "1\tlista\t4\t3\n");

  saida = Executar({"planilha", csv, "--aba", "1"});
  EXPECT_EQ(saida.codigo, 0) << saida.err;
  EXPECT_EQ(saida.out, "a\tb\\tc\td\\\\e\n\tlinha1\\r\\nlinha2\t\n\t\t\nÁgua\t\t\n");

  saida = Executar({"planilha", csv, "--aba", "1", "--ultima-linha", "6"});
  EXPECT_EQ(saida.out, "a\tb\\tc\td\\\\e\n\tlinha1\\r\\nlinha2\t\n\t\t\nÁgua\t\t\n\t\t\n\t\t\n");

  saida = Executar({"planilha", csv, "--aba", "2"});
  EXPECT_EQ(saida.codigo, 1);
  EXPECT_NE(saida.err.find("não existe"), std::string::npos) << saida.err;
}

TEST_F(ComandosTest, SqlEscreveOsTextosExatosDeUmaRodada) {
  const std::string csv = ListaDeProdutos({{"Água D'ÁGUA", "12.5"}, {"  Prego  ", ""}});
  const std::string script = (pasta / "saida.sql").string();
  const Saida saida = Executar({"converter", "--planilha", csv, "--sql", script});
  ASSERT_EQ(saida.codigo, 0) << saida.err;
  EXPECT_EQ(saida.out, "Conversão concluída com sucesso!\nProdutos gravados: 2\n");

  const std::string texto = LerArquivo(script);
  EXPECT_EQ(
      texto.rfind("SET SQL DIALECT 1;\nDelete from PRODUTO;\n Insert Into Produto ( Produto.CODPROD, ", 0),
      0u)
      << texto.substr(0, 200);
  EXPECT_EQ(texto.substr(texto.size() - 12), ") ;\nCOMMIT;\n");
  // Windows-1252 bytes, quotes doubled, prices with a point, the second product at its defaults.
  EXPECT_NE(texto.find(" Values ( '000001', 'R', 'S', 'N', '', '', '', '\xC1gua D''\xC1GUA', "),
            std::string::npos);
  EXPECT_NE(texto.find(", 12.5, "), std::string::npos);
  EXPECT_NE(texto.find(" Values ( '000002', 'R', 'S', 'N', '', '', '', 'Prego', "), std::string::npos);
  size_t inserts = 0;
  for (size_t p = 0; (p = texto.find(" Insert Into Produto", p)) != std::string::npos; ++p) ++inserts;
  EXPECT_EQ(inserts, 2u);
}

TEST_F(ComandosTest, FalhaNumaLinhaNomeiaALinhaENaoDeixaScript) {
  const std::string csv = ListaDeProdutos({{"Bom", "1,5"}, {"Ruim", "abc"}});
  const std::string script = (pasta / "saida.sql").string();
  const Saida saida = Executar({"converter", "--planilha", csv, "--sql", script});
  EXPECT_EQ(saida.codigo, 1);
  EXPECT_EQ(saida.out, "");
  EXPECT_EQ(saida.err,
            "Houve um erro ao realizar a conversão. Motivo: \n'abc' is not a valid floating point value\n"
            "Linha 10 da planilha.\n");
  EXPECT_FALSE(fs::exists(script));
  EXPECT_FALSE(fs::exists(script + ".parcial"));
}

TEST_F(ComandosTest, SqlEmDispositivosELigacoesEscreveSemSubstituirNada) {
  const std::string csv = ListaDeProdutos({{"A", "1"}});
  // A link to a file is written through, and stays a link.
  const fs::path alvo = pasta / "alvo.sql", ligacao = pasta / "ligacao.sql";
  fs::create_symlink(alvo, ligacao);
  Saida saida = Executar({"converter", "--planilha", csv, "--sql", ligacao.string()});
  ASSERT_EQ(saida.codigo, 0) << saida.err;
  EXPECT_TRUE(fs::is_symlink(ligacao));
  EXPECT_EQ(LerArquivo(alvo.string()).rfind("SET SQL DIALECT 1;\n", 0), 0u);
  // A pipe gets the script as the run goes.
  const fs::path fifo = pasta / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string lido;
  std::thread leitor([&] { lido = LerArquivo(fifo.string()); });
  saida = Executar({"converter", "--planilha", csv, "--sql", fifo.string()});
  leitor.join();
  EXPECT_EQ(saida.codigo, 0) << saida.err;
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(lido, LerArquivo(alvo.string()));
  EXPECT_FALSE(fs::exists(pasta / "fifo.parcial"));
}

TEST_F(ComandosTest, PlanilhaComPoucasColunasFalhaAoProcurarOCampo) {
  const std::string csv = Arquivo("curta.csv", "a;b\n1;2\n3;4\n5;6\n7;8\n9;10\n11;12\n13;14\nx;y\n");
  const Saida saida = Executar({"converter", "--planilha", csv, "--sql", (pasta / "s.sql").string()});
  EXPECT_EQ(saida.codigo, 1);
  EXPECT_NE(saida.err.find("cdsTabelaTemp: Field '3' not found"), std::string::npos) << saida.err;
}

TEST_F(ComandosTest, ArquivoQueNaoEPlanilhaTemMensagemClara) {
  const std::string html =
      Arquivo("pagina.xls", "<html><body><table><tr><td>1</td></tr></table></body></html>");
  const Saida saida = Executar({"converter", "--planilha", html, "--sql", (pasta / "s.sql").string()});
  EXPECT_EQ(saida.codigo, 1);
  EXPECT_NE(saida.err.find("pagina.xls"), std::string::npos) << saida.err;
  EXPECT_NE(saida.err.find("Houve um erro ao realizar a conversão. Motivo: \n"), std::string::npos);
}

}  // namespace
}  // namespace caldoria::teste
