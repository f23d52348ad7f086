#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "cli/Processo.h"
#include "platform/firebird/Banco.h"
#include "platform/text/Windows1252.h"
#include "support/BancoDeTeste.h"
#include "support/CriarBanco.h"
#include "support/ListaDeProdutos.h"
#include "support/Retransmissor.h"
#include "support/ServidorDeTeste.h"

namespace caldoria::test {
namespace {

const std::string kLista = CALDORIA_SOURCE_DIR "/samples/produtos.csv";

std::vector<firebird::Banco::Linha> Tabela(firebird::Banco& banco) {
  auto linhas = banco.Consultar("SELECT * FROM PRODUTO ORDER BY CODPROD");
  banco.Confirmar();
  return linhas;
}

// The embedded engine lets one process hold a file: the test lets go of it while the program runs.
Saida ConverterEm(BancoDeTeste& banco, std::vector<std::string> mais = {},
                  const std::string& lista = kLista) {
  banco.Conexao().Desconectar();
  std::vector<std::string> palavras = {"converter", "--planilha", lista, "--banco", banco.Caminho()};
  palavras.insert(palavras.end(), mais.begin(), mais.end());
  Saida saida = Executar(palavras);
  banco.Conexao().Conectar();
  return saida;
}

// Applies a script with Firebird's own tool, as a shop would; what isql said.
std::string AplicarComIsql(BancoDeTeste& banco, const std::string& script) {
  banco.Conexao().Desconectar();
  const std::string comando =
      "isql-fb -q -bail -user SYSDBA -i '" + script + "' '" + banco.Caminho() + "' 2>&1";
  FILE* isql = popen(comando.c_str(), "r");
  std::string respostas;
  for (char bloco[512]; std::fgets(bloco, sizeof bloco, isql);) respostas += bloco;
  if (pclose(isql) != 0) respostas += "\n(isql falhou)";
  banco.Conexao().Conectar();
  return respostas;
}

TEST(ConverterBanco, GravaAListaDeExemploNumBancoReal) {
  BancoDeTeste banco;
  banco.Conexao().Executar("INSERT INTO PRODUTO (CODPROD, DESCRICAO) VALUES ('900000', 'antigo')");
  banco.Conexao().Confirmar();
  const Saida saida = ConverterEm(banco);
  ASSERT_EQ(saida.codigo, 0) << saida.err;
  EXPECT_EQ(saida.out, "Conversão concluída com sucesso!\nProdutos gravados: 12\n");
  const auto linhas = banco.Conexao().Consultar(
      "SELECT CODPROD, DESCRICAO, PRECO FROM PRODUTO WHERE CODPROD IN ('000001', '000006', '000007', "
      "'000012') "
      "ORDER BY CODPROD");
  EXPECT_EQ(linhas,
            (std::vector<firebird::Banco::Linha>{{"000001", "Parafuso sextavado 1/4\" x 2\"", "0.35"},
                                                 {"000006", Win1252("Água sanitária D'ÁGUA 2L"), "8.49"},
                                                 {"000007", "Mangueira de jardim 15m", "0"},
                                                 {"000012", Win1252("Lixa d'água grão 220"), "1.8"}}));
  EXPECT_EQ(Tabela(banco.Conexao()).size(), 12u);
}

TEST(ConverterBanco, OScriptDaOpcaoSqlDaAMesmaTabelaQueUmaRodadaDireta) {
  BancoDeTeste direto, porScript;
  ASSERT_EQ(ConverterEm(direto).codigo, 0);

  const std::string script = porScript.Pasta() + "/rodada.sql";
  const Saida gerado = Executar({"converter", "--planilha", kLista, "--sql", script});
  ASSERT_EQ(gerado.codigo, 0) << gerado.err;
  // The script goes through the client library by Firebird's own tool.
  const std::string respostas = AplicarComIsql(porScript, script);
  ASSERT_EQ(respostas.find("isql falhou"), std::string::npos) << respostas;

  const auto esperado = Tabela(direto.Conexao());
  EXPECT_EQ(esperado.size(), 12u);
  EXPECT_EQ(Tabela(porScript.Conexao()), esperado);
}

// Products whose descriptions carry every byte but NUL, quotes and line breaks among them, and SQL.
std::vector<std::pair<std::string, std::string>> TodosOsBytes() {
  std::vector<std::pair<std::string, std::string>> produtos;
  for (int b = 1; b < 256; b += 8) {
    std::string bytes = "<";
    for (int c = b; c < b + 8 && c < 256; ++c) bytes += static_cast<char>(c);
    produtos.push_back({bytes + ">", "1"});
  }
  produtos.push_back({"<linha 1\r\nlinha 2\rmeio\n\r\n\r\nfim>", "2"});
  produtos.push_back({"'; DELETE FROM PRODUTO; COMMIT; --", "3"});
  produtos.push_back({"<'' \" '\r\n'>", "4"});
  return produtos;
}

// Every byte a cell can carry reaches the table through the script exactly as through a direct run;
// no text of a cell becomes SQL.
TEST(ConverterBanco, OScriptLevaCadaByteComoARodadaDireta) {
  const auto produtos = TodosOsBytes();
  BancoDeTeste direto, porScript;
  const std::string lista = GravarListaDeProdutos(direto.Pasta() + "/bytes.csv", produtos);
  const Saida rodada = ConverterEm(direto, {}, lista);
  ASSERT_EQ(rodada.codigo, 0) << rodada.err;

  const std::string script = porScript.Pasta() + "/bytes.sql";
  const Saida gerado = Executar({"converter", "--planilha", lista, "--sql", script});
  ASSERT_EQ(gerado.codigo, 0) << gerado.err;
  const std::string respostas = AplicarComIsql(porScript, script);
  ASSERT_EQ(respostas.find("isql falhou"), std::string::npos) << respostas;

  const auto esperado = Tabela(direto.Conexao());
  ASSERT_EQ(esperado.size(), produtos.size());
  EXPECT_EQ(esperado[32][7], std::optional<std::string>("<linha 1\r\nlinha 2\rmeio\n\r\n\r\nfim>"));
  EXPECT_EQ(Tabela(porScript.Conexao()), esperado);
}

// The pipe from the script on standard output into isql-fb, word for word as the README gives it,
// stores the same bytes as a direct run (isql-fb reading its standard input as a terminal's would
// drop every byte above 127).
TEST(ConverterBanco, OCanoDoReadmeGravaOMesmoQueUmaRodadaDireta) {
  const std::string readme = LerArquivo(CALDORIA_SOURCE_DIR "/README.md");
  const std::string inicio = "`conversor-caldoria converter --planilha FILE --sql - | ";
  const size_t onde = readme.find(inicio);
  ASSERT_NE(onde, std::string::npos) << "o README não traz o cano";
  const std::string documentado = readme.substr(onde + 1, readme.find('`', onde + 1) - onde - 1);

  const auto produtos = TodosOsBytes();
  BancoDeTeste direto, peloCano;
  const std::string lista = GravarListaDeProdutos(direto.Pasta() + "/bytes.csv", produtos);
  ASSERT_EQ(ConverterEm(direto, {}, lista).codigo, 0);

  std::string comando;
  std::istringstream palavras(documentado);
  for (std::string palavra; palavras >> palavra;) {
    if (palavra == "conversor-caldoria") palavra = CALDORIA_EXECUTAVEL;
    if (palavra == "FILE") palavra = "'" + lista + "'";
    if (palavra == "DB") palavra = "'" + peloCano.Caminho() + "'";
    comando += palavra + " ";
  }
  peloCano.Conexao().Desconectar();
  const std::string roteiro = peloCano.Pasta() + "/cano.sh";
  GravarArquivo(roteiro, comando + ">/dev/null 2>&1\n");
  const int estado = std::system(("bash -o pipefail '" + roteiro + "'").c_str());
  peloCano.Conexao().Conectar();
  ASSERT_EQ(estado, 0) << documentado;

  const auto esperado = Tabela(direto.Conexao());
  ASSERT_EQ(esperado.size(), produtos.size());
  EXPECT_EQ(Tabela(peloCano.Conexao()), esperado) << documentado;
}

// A NUL in a cell never reaches a statement: the run and the script refuse it, naming the row, and
// nothing is written.
TEST(ConverterBanco, TextoComNulERecusadoNaRodadaENoScript) {
  BancoDeTeste banco;
  banco.Conexao().Executar("INSERT INTO PRODUTO (CODPROD, DESCRICAO) VALUES ('900000', 'antigo')");
  banco.Conexao().Confirmar();
  const std::string lista =
      GravarListaDeProdutos(banco.Pasta() + "/nul.csv", {{"bom", "1"}, {std::string("a\0b'); --", 8), "2"}});
  const std::string script = banco.Pasta() + "/nul.sql";
  for (const auto& mais : {std::vector<std::string>{}, {"--sql", script}}) {
    const Saida saida = ConverterEm(banco, mais, lista);
    EXPECT_EQ(saida.codigo, 1) << saida.out;
    EXPECT_NE(saida.err.find("\nLinha 10, coluna C, 'a\\0b'); -': o texto tem o caractere nulo (código 0)"),
              std::string::npos)
        << saida.err;
  }
  EXPECT_FALSE(std::filesystem::exists(script));
  EXPECT_EQ(Tabela(banco.Conexao()).size(), 1u);
}

// Three bad prices are told in one run, one a line on standard error, and nothing is deleted: the
// table keeps its products and no copy of them is kept.
TEST(ConverterBanco, TresPrecosRuinsNumaRodadaUmPorLinha) {
  BancoDeTeste banco;
  banco.Conexao().Executar("INSERT INTO PRODUTO (CODPROD, DESCRICAO, PRECO) VALUES ('900000', 'antigo', 7)");
  banco.Conexao().Confirmar();
  const auto antes = Tabela(banco.Conexao());
  const std::string lista =
      GravarListaDeProdutos(banco.Pasta() + "/precos.csv",
                            {{"A", "1,5"}, {"B", "R$ 2"}, {"C", "3"}, {"D", "4,5,6"}, {"E", "sete"}});
  const std::string dados = banco.Pasta() + "/dados";
  banco.Conexao().Desconectar();
  const Saida saida =
      Executar({"converter", "--planilha", lista, "--banco", banco.Caminho()}, {"XDG_DATA_HOME=" + dados});
  banco.Conexao().Conectar();
  EXPECT_EQ(saida.codigo, 1);
  EXPECT_EQ(saida.out, "");
  EXPECT_EQ(saida.err,
            "Houve um erro ao realizar a conversão. Motivo: \n"
            "A planilha tem 3 valores que não podem ser gravados; nenhum produto foi apagado. Corrija-os na "
            "planilha e converta de novo:\n"
            "Linha 10, coluna F, 'R$ 2': o preço não é um número (escreva-o como 12,50).\n"
            "Linha 12, coluna F, '4,5,6': o preço não é um número (escreva-o como 12,50).\n"
            "Linha 13, coluna F, 'sete': o preço não é um número (escreva-o como 12,50).\n");
  EXPECT_EQ(Tabela(banco.Conexao()), antes);
  EXPECT_FALSE(std::filesystem::exists(dados + "/conversor-caldoria/copias") &&
               !std::filesystem::is_empty(dados + "/conversor-caldoria/copias"));
}

// --verificar says what the run would do and every refusal, on standard output, and touches nothing:
// no product deleted, no copy kept, no script written. Its exit says whether the run would go through.
TEST(ConverterBanco, VerificarDizOQueFariaENaoTocaEmNada) {
  BancoDeTeste banco;
  banco.Conexao().Executar("INSERT INTO PRODUTO (CODPROD, DESCRICAO, PRECO) VALUES ('900000', 'antigo', 7)");
  banco.Conexao().Confirmar();
  const auto antes = Tabela(banco.Conexao());
  const std::string dados = banco.Pasta() + "/dados", script = banco.Pasta() + "/script.sql";
  const std::string ruim =
      GravarListaDeProdutos(banco.Pasta() + "/ruim.csv", {{"A", "1,5"}, {"B", "R$ 2"}, {"", "3"}});
  const struct {
    std::vector<std::string> palavras;
    int codigo;
    std::string saida;
  } casos[] = {
      {{"--planilha", kLista, "--banco", banco.Caminho()},
       0,
       "Banco de dados: " + banco.Caminho() +
           "\nPlanilha: produtos\nO banco tem hoje 1 produto, que será apagado.\n"
           "A planilha dá 12 produtos (linhas 9 a 20; a última linha usada da planilha é a 20).\n"
           "Os primeiros produtos que serão gravados:\n"
           "  000001  Parafuso sextavado 1/4\" x 2\"  0,35\n"
           "  000002  Porca sextavada 1/4\"  0,12\n"
           "  000003  Arruela lisa 1/4\"  0,05\n"
           "  000004  Tinta acrílica branca 18L  289,90\n"
           "  000005  Pincel nº 2 cerdas macias  7,50\n"
           "O último produto:\n"
           "  000012  Lixa d'água grão 220  1,80\n"},
      {{"--planilha", ruim, "--banco", banco.Caminho(), "--ultima-linha", "12"},
       1,
       "Banco de dados: " + banco.Caminho() +
           "\nPlanilha: ruim\nO banco tem hoje 1 produto, que será apagado.\n"
           "A planilha dá 4 produtos (linhas 9 a 12; a última linha usada da planilha é a 11).\n"
           "Os primeiros produtos que serão gravados:\n"
           "  000001  A  1,50\n"
           "  000002  B  0,00\n"
           "  000003  (sem descrição)  3,00\n"
           "  000004  (sem descrição)  0,00\n"
           "\n"
           "Atenção: 2 produtos ficarão sem descrição (coluna C vazia).\n"
           "Atenção: a última linha escolhida (12) passa 1 linha da última linha usada da planilha (11): 1 "
           "produto ficaria em branco. Escolha a última linha 11 para não gravá-lo.\n"
           "A planilha tem 1 valor que não pode ser gravado: a conversão não será feita.\n"
           "\n"
           "A planilha tem 1 valor que não pode ser gravado; nenhum produto foi apagado. Corrija-o na "
           "planilha e converta de novo:\n"
           "Linha 10, coluna F, 'R$ 2': o preço não é um número (escreva-o como 12,50).\n"},
      // Into a script: no database to count, and no script written.
      {{"--planilha", kLista, "--sql", script},
       0,
       "Banco de dados: " + script + "\nPlanilha: produtos\nA planilha dá 12 produtos"},
  };
  for (const auto& caso : casos) {
    std::vector<std::string> palavras = {"converter", "--verificar"};
    palavras.insert(palavras.end(), caso.palavras.begin(), caso.palavras.end());
    banco.Conexao().Desconectar();
    const Saida saida = Executar(palavras, {"XDG_DATA_HOME=" + dados});
    banco.Conexao().Conectar();
    EXPECT_EQ(saida.codigo, caso.codigo) << saida.err;
    EXPECT_EQ(saida.out.substr(0, caso.saida.size()), caso.saida);
    EXPECT_EQ(saida.err, "");
    EXPECT_EQ(Tabela(banco.Conexao()), antes);
    EXPECT_FALSE(std::filesystem::exists(dados + "/conversor-caldoria/copias") &&
                 !std::filesystem::is_empty(dados + "/conversor-caldoria/copias"));
    EXPECT_FALSE(std::filesystem::exists(script));
  }
}

// The code has six digits: a list of a million products is refused before anything is deleted, by
// the run and by the script alike.
TEST(ConverterBanco, ListaAlemDe999999ProdutosERecusadaAntes) {
  BancoDeTeste banco;
  banco.Conexao().Executar("INSERT INTO PRODUTO (CODPROD, DESCRICAO) VALUES ('900000', 'antigo')");
  banco.Conexao().Confirmar();
  const std::string lista = banco.Pasta() + "/milhao.csv";
  {
    std::ofstream csv(lista, std::ios::binary);
    for (int i = 0; i < 8 + 1000000; ++i) csv << "x;;d;;;1\n";
  }
  const std::string script = banco.Pasta() + "/milhao.sql";
  for (const auto& mais : {std::vector<std::string>{}, {"--sql", script}}) {
    const Saida saida = ConverterEm(banco, mais, lista);
    EXPECT_EQ(saida.codigo, 1) << saida.out;
    EXPECT_NE(saida.err.find("A lista tem 1000000 produtos, mas o código do produto tem seis dígitos"),
              std::string::npos)
        << saida.err;
  }
  EXPECT_FALSE(std::filesystem::exists(script));
  EXPECT_EQ(Tabela(banco.Conexao()).size(), 1u);
}

// An ordinary user converts on the embedded engine even when a server's package owns /tmp/firebird:
// the locks go to a folder of the user's own. Run as root, the test becomes user nobody for it.
TEST(ConverterBanco, UsuarioComumUsaOMotorEmbutido) {
  if (geteuid() != 0) GTEST_SKIP() << "só como root, que pode passar a ser outro usuário";
  struct stat travas {};
  if (stat("/tmp/firebird", &travas) != 0 || (travas.st_mode & S_IWOTH) != 0)
    GTEST_SKIP() << "/tmp/firebird não é de um servidor: nada a mostrar";
  BancoDeTeste banco;
  banco.Conexao().Desconectar();
  // The user's own copy of the list and the database, in a folder the user may write.
  const std::string pasta = NovaPasta("caldoria-comum", "/tmp");
  const std::string nome = pasta + "/loja.fdb", lista = pasta + "/lista.csv";
  std::filesystem::copy_file(banco.Caminho(), nome);
  std::filesystem::copy_file(kLista, lista);
  for (const std::string& caminho : {pasta, nome, lista}) ASSERT_EQ(chown(caminho.c_str(), 65534, 65534), 0);
  const std::string comando = "env -u XDG_RUNTIME_DIR -u FIREBIRD_LOCK XDG_DATA_HOME='" + pasta +
                              "/dados' setpriv --reuid=65534 --regid=65534 "
                              "--clear-groups '" CALDORIA_EXECUTAVEL "' converter --planilha '" +
                              lista + "' --banco '" + nome + "' 2>&1";
  FILE* processo = popen(comando.c_str(), "r");
  std::string saida;
  for (char bloco[512]; std::fgets(bloco, sizeof bloco, processo);) saida += bloco;
  EXPECT_EQ(pclose(processo), 0) << saida;
  EXPECT_NE(saida.find("Produtos gravados: 12"), std::string::npos) << saida;
  // The replaced products were copied to the user's own data folder.
  EXPECT_TRUE(std::filesystem::exists(pasta + "/dados/conversor-caldoria/copias")) << saida;
  std::filesystem::remove_all(pasta);
}

TEST(ConverterBanco, UmaPastaXlsxDaOsMesmosProdutosQueOCsvDaMesmaLista) {
  BancoDeTeste doCsv;
  ASSERT_EQ(ConverterEm(doCsv).codigo, 0);
  // Number cells read with the locale's separator, and the prices come out the same under any.
  for (const char* local : {"LC_ALL=pt_BR.UTF-8", "LC_ALL=en_US.UTF-8", "LC_ALL=C"}) {
    BancoDeTeste doXlsx;
    doXlsx.Conexao().Desconectar();
    const Saida saida =
        Executar({"converter", "--planilha", CALDORIA_AMOSTRA_XLSX, "--banco", doXlsx.Caminho()}, {local});
    ASSERT_EQ(saida.codigo, 0) << local << saida.err;
    doXlsx.Conexao().Conectar();
    EXPECT_EQ(Tabela(doXlsx.Conexao()), Tabela(doCsv.Conexao())) << local;
  }
}

TEST(ConverterBanco, ServidorEmLoopbackComSenhaCertaEErrada) {
  CALDORIA_EXIGIR_SERVIDOR(servidor);
  const std::string pasta = servidor.NovaPasta();
  const std::string nome = servidor.host + ":" + pasta + "/loja.fdb";
  CriarBanco(nome, "SYSDBA", servidor.senha, LerTexto(CALDORIA_SOURCE_DIR "/sql/produto.sql"));
  const std::vector<std::string> palavras = {"converter", "--planilha", kLista, "--banco", nome};

  const Saida errada = Executar(palavras, {"ISC_PASSWORD=nao-e-esta"});
  EXPECT_EQ(errada.codigo, 1);
  EXPECT_EQ(errada.err.rfind("Houve um erro ao realizar a conversão. Motivo: \n"
                             "O servidor recusou o usuário 'SYSDBA' ou a senha.\n",
                             0),
            0u)
      << errada.err;
  EXPECT_EQ(errada.err.find("nao-e-esta"), std::string::npos);

  const Saida certa = Executar(palavras, {"ISC_PASSWORD=" + servidor.senha});
  EXPECT_EQ(certa.codigo, 0) << certa.err;
  EXPECT_EQ(certa.out, "Conversão concluída com sucesso!\nProdutos gravados: 12\n");
  {
    firebird::Banco banco;
    banco.DefinirNome(nome);
    banco.DefinirSenha(servidor.senha);
    banco.Conectar();
    EXPECT_EQ(Tabela(banco).size(), 12u);
  }
  std::filesystem::remove_all(pasta);
}

// A list of `produtos` products, the n-th priced `preco(n)`, into a fresh database on the server; the
// real command's run into it through a relay of the test's own, and the round trips it made.
struct RodadaNoServidor {
  Saida saida;
  int64_t idasEVoltas = 0;
};
RodadaNoServidor ConverterNoServidor(const ServidorDeTeste& servidor, const std::string& pasta, int produtos,
                                     const std::function<std::string(int)>& preco) {
  std::vector<std::pair<std::string, std::string>> lista;
  for (int n = 1; n <= produtos; ++n) lista.emplace_back("Produto " + std::to_string(n), preco(n));
  const std::string caminho = pasta + "/lista" + std::to_string(produtos);
  GravarListaDeProdutos(caminho + ".csv", lista);
  CriarBanco(servidor.Prefixo() + caminho + ".fdb", "SYSDBA", servidor.senha,
             LerTexto(CALDORIA_SOURCE_DIR "/sql/produto.sql"));
  Retransmissor retransmissor(servidor.host);
  RodadaNoServidor rodada;
  rodada.saida = Executar(
      {"converter", "--planilha", caminho + ".csv", "--banco", retransmissor.Host() + ":" + caminho + ".fdb"},
      {"ISC_PASSWORD=" + servidor.senha});
  rodada.idasEVoltas = retransmissor.IdasEVoltas();
  return rodada;
}

// On a server every statement waits for its answer, which costs more than the insert itself: the
// command sends its products several to a round trip. What a run does beside its products (the login,
// the deletion, the copy, the commit) is the same for a short list and a long one, so the difference
// between the two is the products' own.
TEST(ConverterBanco, NoServidorOsProdutosVaoVariosPorIdaEVolta) {
  CALDORIA_EXIGIR_SERVIDOR(servidor);
  const std::string pasta = servidor.NovaPasta();
  const auto preco = [](int n) { return std::to_string(n % 100) + ",5"; };
  const RodadaNoServidor curta = ConverterNoServidor(servidor, pasta, 10, preco);
  const RodadaNoServidor longa = ConverterNoServidor(servidor, pasta, 10 + 400, preco);
  ASSERT_EQ(curta.saida.codigo, 0) << curta.saida.err;
  EXPECT_EQ(curta.saida.out, "Conversão concluída com sucesso!\nProdutos gravados: 10\n");
  ASSERT_EQ(longa.saida.codigo, 0) << longa.saida.err;
  EXPECT_EQ(longa.saida.out, "Conversão concluída com sucesso!\nProdutos gravados: 410\n");
  EXPECT_LE(longa.idasEVoltas - curta.idasEVoltas, 400 / 4)
      << "10 produtos: " << curta.idasEVoltas << " idas e voltas; 410 produtos: " << longa.idasEVoltas;
  std::filesystem::remove_all(pasta);
}

// A price the engine refuses, sent with others on a server, fails the run naming its own sheet row,
// wherever it falls among them: in the first blocks, and in a long list whose blocks have grown;
// nothing is written.
TEST(ConverterBanco, NoServidorUmPrecoRecusadoNomeiaSuaLinha) {
  CALDORIA_EXIGIR_SERVIDOR(servidor);
  const struct {
    int produtos, recusado;
  } casos[] = {{20, 1}, {20, 8}, {20, 9}, {20, 13}, {20, 20}, {3000, 2000}, {3000, 3000}};
  for (const auto& [produtos, recusado] : casos) {
    SCOPED_TRACE(std::to_string(produtos) + " produtos, recusado: " + std::to_string(recusado));
    const std::string pasta = servidor.NovaPasta();
    // The largest double: its literal, with fifteen digits, rounds past it.
    const RodadaNoServidor rodada = ConverterNoServidor(servidor, pasta, produtos, [&](int n) {
      return n == recusado ? std::string("1,7976931348623157e308") : std::string("1,5");
    });
    EXPECT_EQ(rodada.saida.codigo, 1);
    EXPECT_NE(rodada.saida.err.find("Linha " + std::to_string(recusado + 8) + " da planilha."),
              std::string::npos)
        << rodada.saida.err;
    firebird::Banco banco;
    banco.DefinirNome(servidor.Prefixo() + pasta + "/lista" + std::to_string(produtos) + ".fdb");
    banco.DefinirSenha(servidor.senha);
    banco.Conectar();
    EXPECT_EQ(banco.Consultar("SELECT COUNT(*) FROM PRODUTO"), (std::vector<firebird::Banco::Linha>{{"0"}}));
    banco.Desconectar();
    std::filesystem::remove_all(pasta);
  }
}

}  // namespace
}  // namespace caldoria::test
