#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "cli/Processo.h"
#include "support/BancoDeTeste.h"
#include "support/ListaDeProdutos.h"

namespace caldoria::test {
namespace {

namespace fs = std::filesystem;

const std::string kMotivo = "Houve um erro ao realizar a conversão. Motivo: \n";

// The run's own messages as the command line prints them: each a Portuguese line saying what to do,
// the system's text, where there is one, on the last line.
class MensagensRodadaTest : public ::testing::Test {
 protected:
  MensagensRodadaTest() : pasta(banco.Pasta()) {}

  std::string Arquivo(const std::string& nome, const std::string& bytes) {
    GravarArquivo(pasta + "/" + nome, bytes);
    return pasta + "/" + nome;
  }
  // `colunas` columns in each of 10 rows: two products.
  std::string Curta(const std::string& nome, int colunas) {
    std::string linha = "x";
    for (int c = 2; c <= colunas; ++c) linha += ";x";
    std::string csv;
    for (int i = 0; i < 10; ++i) csv += linha + "\n";
    return Arquivo(nome, csv);
  }
  // The embedded engine lets one process hold a file: the test lets go of it while the program runs.
  Saida Converter(const std::string& lista, const std::vector<std::string>& ambiente = {}) {
    banco.Conexao().Desconectar();
    Saida saida = Executar({"converter", "--planilha", lista, "--banco", banco.Caminho()}, ambiente);
    banco.Conexao().Conectar();
    return saida;
  }
  size_t Produtos() {
    const auto linhas = banco.Conexao().Consultar("SELECT COUNT(*) FROM PRODUTO");
    banco.Conexao().Confirmar();
    return std::stoul(linhas.at(0).at(0).value_or("0"));
  }
  void Semear() {
    banco.Conexao().Executar("INSERT INTO PRODUTO (CODPROD, DESCRICAO) VALUES ('000001', 'antigo')");
    banco.Conexao().Confirmar();
  }

  BancoDeTeste banco;
  std::string pasta;
};

TEST_F(MensagensRodadaTest, PoucasColunas) {
  const struct {
    int colunas;
    const char* quantas;
  } casos[] = {{1, "só 1 coluna"}, {4, "só 4 colunas"}, {5, "só 5 colunas"}};
  for (const auto& caso : casos) {
    const std::string csv = Curta("curta.csv", caso.colunas);
    const std::string linha = std::string("A aba 'curta' tem ") + caso.quantas +
                              ", mas a lista de produtos precisa de pelo menos seis: a descrição na "
                              "coluna C e o preço na coluna F. Escolha a aba da lista de produtos, ou "
                              "complete as colunas na planilha, e converta de novo.\n";
    Saida saida = Executar({"converter", "--planilha", csv, "--sql", pasta + "/s.sql"});
    EXPECT_EQ(saida.codigo, 1) << caso.colunas;
    EXPECT_EQ(saida.err, kMotivo + linha);
    saida = Executar({"converter", "--planilha", csv, "--sql", pasta + "/s.sql", "--verificar"});
    EXPECT_EQ(saida.codigo, 1) << caso.colunas;
    EXPECT_EQ(saida.err, "Houve um erro ao verificar a planilha. Motivo: \n" + linha);
  }
  // Eight rows are headings alone: no column is read, and nothing is refused.
  const std::string cabecalhos = Arquivo("cabecalhos.csv", std::string(8, '\n') + "a;b\n");
  EXPECT_EQ(
      Executar({"converter", "--planilha", cabecalhos, "--sql", pasta + "/s.sql", "--ultima-linha", "8"})
          .codigo,
      0);
}

// A price is quoted as the sheet has it, its dots as they are, with the reason in Portuguese.
TEST_F(MensagensRodadaTest, PrecoQueNaoENumeroComoEstaNaPlanilha) {
  const std::string lista =
      GravarListaDeProdutos(pasta + "/lista.csv", {{"A", "R$ 12.50"}, {"B", "1.2.3"}, {"C", "12.50 reais"}});
  const Saida saida = Executar({"converter", "--planilha", lista, "--sql", pasta + "/s.sql", "--verificar"});
  EXPECT_EQ(saida.codigo, 1);
  const std::string recusas =
      "Linha 9, coluna F, 'R$ 12.50': o preço não é um número (escreva-o como 12,50).\n"
      "Linha 10, coluna F, '1.2.3': o preço não é um número (escreva-o como 12,50).\n"
      "Linha 11, coluna F, '12.50 reais': o preço não é um número (escreva-o como 12,50).\n";
  EXPECT_NE(saida.out.find(recusas), std::string::npos) << saida.out;
  EXPECT_EQ(saida.out.find("floating point"), std::string::npos) << saida.out;
  EXPECT_EQ(saida.out.find("12,50'"), std::string::npos) << saida.out;
}

TEST_F(MensagensRodadaTest, UltimaLinhaForaDoIntervalo) {
  const std::string lista = GravarListaDeProdutos(pasta + "/lista.csv", {{"A", "1"}});
  for (const std::string linha : {"0", "99999999999", "-1", "1048577", "12abc"}) {
    const Saida saida =
        Executar({"converter", "--planilha", lista, "--sql", pasta + "/s.sql", "--ultima-linha", linha});
    EXPECT_EQ(saida.codigo, 2) << linha;
    EXPECT_EQ(saida.err, "conversor-caldoria: A última linha informada, '" + linha +
                             "', não é um número de 1 a 1048576 (a última linha de uma planilha do "
                             "Excel). Informe o número da linha do último produto na planilha.\n"
                             "Experimente 'conversor-caldoria converter --help' para mais informações.\n");
  }
  EXPECT_FALSE(fs::exists(pasta + "/s.sql"));
}

// A file where the copies' folder should be: no user, root included, can make the folder there.
TEST_F(MensagensRodadaTest, DiretorioDeCopiasQueNaoEDiretorio) {
  Semear();
  fs::create_directories(pasta + "/dados/conversor-caldoria");
  Arquivo("dados/conversor-caldoria/copias", "não é pasta");
  const Saida saida = Converter(GravarListaDeProdutos(pasta + "/lista.csv", {{"A", "1"}}),
                                {"XDG_DATA_HOME=" + pasta + "/dados"});
  EXPECT_EQ(saida.codigo, 1);
  EXPECT_EQ(saida.err, kMotivo +
                           "Não foi possível gravar a cópia dos produtos; nenhum produto foi apagado. O "
                           "caminho da pasta de cópias, " +
                           pasta +
                           "/dados/conversor-caldoria/copias, passa por um arquivo que não é uma pasta. "
                           "Renomeie ou remova esse arquivo, ou desligue as cópias (copias/guardar=false "
                           "nas configurações; --sem-copia na linha de comando).\n"
                           "Not a directory\n");
  EXPECT_EQ(Produtos(), 1u);
}

// A copies' folder the user may not write to. Root may write anywhere: it runs the program as nobody,
// as the manual's examples run (tests/desktop/exemplos.sh), in a folder and a database nobody may use.
TEST_F(MensagensRodadaTest, DiretorioDeCopiasSemPermissao) {
  Semear();
  const std::string lista = GravarListaDeProdutos(pasta + "/lista.csv", {{"A", "1"}});
  const std::string copias = pasta + "/dados/conversor-caldoria/copias";
  fs::create_directories(copias);
  fs::create_directories(pasta + "/run");
  fs::permissions(copias, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  std::string comoOutro;
  if (geteuid() == 0) {
    fs::permissions(pasta, fs::perms::all);
    fs::permissions(banco.Caminho(), fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec |
                                                        fs::perms::others_exec));
    ASSERT_EQ(chown((pasta + "/run").c_str(), 65534, 65534), 0);
    comoOutro = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  }
  fs::permissions(pasta + "/run", fs::perms::owner_all);
  banco.Conexao().Desconectar();
  // Only the messages are read back; the list was written where nobody may read it too.
  const std::string comando = "env HOME='" + pasta + "' XDG_RUNTIME_DIR='" + pasta + "/run' XDG_DATA_HOME='" +
                              pasta + "/dados' " + comoOutro + "'" + CALDORIA_EXECUTAVEL +
                              "' converter --planilha '" + lista + "' --banco '" + banco.Caminho() +
                              "' 2>&1 >/dev/null";
  FILE* programa = popen(comando.c_str(), "r");
  ASSERT_NE(programa, nullptr);
  std::string err;
  for (char bloco[512]; std::fgets(bloco, sizeof bloco, programa);) err += bloco;
  const int estado = pclose(programa);
  banco.Conexao().Conectar();
  EXPECT_EQ(WEXITSTATUS(estado), 1) << err;
  EXPECT_EQ(err, kMotivo +
                     "Não foi possível gravar a cópia dos produtos; nenhum produto foi apagado. Este usuário "
                     "não tem permissão de gravar na pasta de cópias " +
                     copias +
                     ". Dê a ele essa permissão, ou desligue as cópias (copias/guardar=false nas "
                     "configurações; --sem-copia na linha de comando).\nPermission denied\n");
  EXPECT_EQ(Produtos(), 1u);
  fs::permissions(copias, fs::perms::owner_all);
}

// A pipe or a device given as the database is refused before the engine, which would fail on it with
// "Illegal seek" (a pipe) or wait on it.
TEST_F(MensagensRodadaTest, BancoQueNaoEArquivoComum) {
  const std::string fifo = pasta + "/loja.fdb";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string lista = GravarListaDeProdutos(pasta + "/lista.csv", {{"A", "1"}});
  for (const std::string& nome : {fifo, std::string("/dev/null")}) {
    const Saida saida = Executar({"converter", "--planilha", lista, "--banco", nome});
    EXPECT_EQ(saida.codigo, 1) << nome;
    EXPECT_EQ(saida.err, kMotivo + "'" + nome +
                             "' não é um arquivo comum, mas um dispositivo, um pipe ou um socket: escolha "
                             "o arquivo do banco de dados do Ventora (.fdb).\n");
  }
}

// A pipe in the settings file's place is not read: the run that keeps a copy reads its bounds there
// after the commit, and would wait on it for good.
TEST_F(MensagensRodadaTest, ConfiguracoesQueSaoUmPipeNaoSeguramARodada) {
  fs::create_directories(pasta + "/config/conversor-caldoria");
  const std::string fifo = pasta + "/config/conversor-caldoria/conversor-caldoria.conf";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const Saida saida =
      Converter(GravarListaDeProdutos(pasta + "/lista.csv", {{"A", "1"}}),
                {"XDG_CONFIG_HOME=" + pasta + "/config", "XDG_DATA_HOME=" + pasta + "/dados"});
  EXPECT_EQ(saida.codigo, 0) << saida.err;
  EXPECT_EQ(Produtos(), 1u);
}

}  // namespace
}  // namespace caldoria::test
