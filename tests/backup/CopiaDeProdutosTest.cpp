#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <thread>

#include "backup/CopiaDeProdutos.h"
#include "backup/DiretorioDeCopias.h"
#include "controller/Controlador.h"
#include "platform/firebird/NomeDoBanco.h"
#include "platform/text/Erro.h"
#include "platform/text/Windows1252.h"
#include "support/ApresentacaoGravada.h"
#include "support/BancoDeTeste.h"
#include "support/ListaDeProdutos.h"
#include "support/TextoDaCopia.h"

extern char** environ;

namespace caldoria {
namespace {

namespace fs = std::filesystem;
using test::BancoDeTeste;

void GravarComprimido(const fs::path& arquivo, const std::string& texto) {
  gzFile gz = gzopen(arquivo.c_str(), "wb");
  gzwrite(gz, texto.data(), static_cast<unsigned>(texto.size()));
  gzclose(gz);
}

// The shop's table grown by columns of other types the tool never writes.
std::string EsquemaComColunasExtras(const std::string& pasta) {
  const std::string caminho = pasta + "/produto-extra.sql";
  std::ofstream(caminho) << test::LerTexto(CALDORIA_SOURCE_DIR "/sql/produto.sql")
                         << ";\nALTER TABLE PRODUTO ADD EXTRA_TS DATE, ADD EXTRA_NUM NUMERIC(9,3), "
                            "ADD EXTRA_BIG NUMERIC(18,4), ADD EXTRA_SMALL SMALLINT, ADD EXTRA_FLT FLOAT, "
                            "ADD EXTRA_TXT BLOB SUB_TYPE 1, ADD EXTRA_BIN BLOB SUB_TYPE 0, "
                            "ADD EXTRA_OCT CHAR(4) CHARACTER SET OCTETS, ADD EXTRA_CHAR CHAR(8), "
                            "ADD EXTRA_BOOL BOOLEAN";
  return caminho;
}

// Every byte but NUL, and the characters a script reader could trip on.
std::string TextoDificil(size_t tamanho) {
  std::string texto = "a'b;c--d\r\ne/*f*/'' ";
  for (size_t i = 0; texto.size() < tamanho; ++i) texto += static_cast<char>(1 + i % 255);
  texto.resize(tamanho);
  return texto;
}

// Products with NULLs, extreme numbers, texts byte for byte and long BLOBs. isql reads texts up to
// 32 KB, and the engine rounds the literals of approximate numbers its own way (17 digits, -0, the
// smallest doubles): `paraIsql` leaves those out.
void Semear(firebird::Banco& banco, bool paraIsql = false) {
  using V = std::optional<std::string>;
  const std::string colunas =
      "INSERT INTO PRODUTO (CODPROD, DESCRICAO, OBSERVACAO, PRECO, PESO, DT_CADASTRO, EXTRA_TS, EXTRA_NUM, "
      "EXTRA_BIG, EXTRA_SMALL, EXTRA_FLT, EXTRA_TXT, EXTRA_BIN, EXTRA_OCT, EXTRA_CHAR, EXTRA_BOOL) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
  std::string binario;
  for (int i = 0; i < 70000; ++i) binario += static_cast<char>(i * 7 % 256);
  const std::vector<std::vector<V>> linhas = {
      {"000001", "Arroz 5 kg   ", "", "0.1", "5e-324", "2024-02-29", "2024-02-29 23:59:59.9999", "-1234.567",
       "-92233720368.5477", "-32768", "3.4028235e38", TextoDificil(100000), binario,
       std::string("\0\x01\xFE\xFF", 4), "ab", "TRUE"},
      {"000002", TextoDificil(50), TextoDificil(1000), "1.7976931348623157e308", "-0", "1900-01-01",
       "0001-01-01 00:00:00.0001", "0", "0.0001", "0", "1e-45", "", "", "    ", "        ", "FALSE"},
      {"000003", V{}, V{}, "0.30000000000000004", "123456789.12345679", V{}, V{}, V{}, V{}, V{}, V{}, V{},
       V{}, V{}, V{}, V{}},
  };
  for (auto linha : linhas) {
    if (paraIsql && linha[0] == "000001") continue;
    if (paraIsql && linha[0] == "000002") linha[4] = "-1.5";
    if (paraIsql && linha[0] == "000003") linha[4] = "123456789.125";
    banco.ExecutarExato(colunas, linha);
  }
  banco.Confirmar();
}

// The whole table, each value written so that two tables are equal exactly when these are: the
// literals, and beside them what the engine itself says of the values the literals could hide.
std::vector<std::string> Foto(firebird::Banco& banco, bool extras) {
  std::vector<std::string> linhas;
  banco.ConsultarLiterais(
      "SELECT * FROM PRODUTO ORDER BY CODPROD", [](const auto&) {},
      [&](std::string_view l) { linhas.emplace_back(l); });
  if (extras) {
    for (const auto& l :
         banco.Consultar("SELECT CAST(EXTRA_TS AS VARCHAR(30)), HASH(EXTRA_TXT), OCTET_LENGTH(EXTRA_TXT), "
                         "HASH(EXTRA_BIN), "
                         "OCTET_LENGTH(EXTRA_BIN), PRECO, PESO FROM PRODUTO ORDER BY CODPROD")) {
      std::string texto;
      for (const auto& v : l) (texto += v.value_or("NULL")) += '|';
      linhas.push_back(texto);
    }
  }
  banco.Confirmar();
  return linhas;
}

// What a run shows, and a moment to act in the middle of it: the first product, after the deletion.
class TelaComGancho : public test::ApresentacaoGravada {
 public:
  void ProcessarMensagens() override {
    ApresentacaoGravada::ProcessarMensagens();
    if (gancho && fase == Win1252("Convertendo Produtos, Aguarde!")) std::exchange(gancho, nullptr)();
  }
  std::function<void()> gancho;
};

// Another program's connection to the database, which fails at once where it would wait.
std::unique_ptr<firebird::Banco> OutroPrograma(const std::string& nome) {
  auto outro = std::make_unique<firebird::Banco>();
  outro->DefinirNome(nome);
  outro->DefinirEsperaPorBloqueio(std::chrono::seconds(0));
  outro->Conectar();
  return outro;
}

class CopiaTest : public ::testing::Test {
 protected:
  CopiaTest() : pasta(test::NovaPasta("caldoria-copias")), copias(pasta + "/copias") {}
  ~CopiaTest() override { fs::remove_all(pasta); }

  // A whole run of a list through the controller, as the window and the command line make it.
  ResultadoConversao Rodar(const std::string& banco,
                           const std::vector<std::pair<std::string, std::string>>& produtos) {
    Controlador controlador(tela);
    controlador.DefinirDiretorioDeCopias(copias);
    controlador.AbrirBanco(banco);
    controlador.ListarPlanilhas(test::GravarListaDeProdutos(pasta + "/lista.csv", produtos));
    return controlador.Converter(1, std::nullopt);
  }

  std::vector<fs::path> Arquivos() const {
    std::vector<fs::path> arquivos;
    if (fs::exists(copias))
      for (const auto& e : fs::directory_iterator(copias)) arquivos.push_back(e.path());
    return arquivos;
  }

  // A copy of what the open transaction sees, kept as a run keeps it.
  fs::path Guardar(firebird::Banco& banco) {
    CopiaDeProdutos copia(copias);
    copia.Gravar(banco);
    copia.Manter();
    return copia.Arquivo();
  }

  void Restaurar(firebird::Banco& banco, const fs::path& copia) {
    try {
      banco.IniciarTransacao();
      RestaurarCopia(banco, copia);
      banco.Confirmar();
    } catch (...) {
      banco.Desfazer();
      throw;
    }
  }

  std::string pasta;
  fs::path copias;
  TelaComGancho tela;
};

TEST_F(CopiaTest, UmaRodadaEDepoisARestauracaoDevolvemATabelaComoEra) {
  BancoDeTeste banco(EsquemaComColunasExtras(pasta));
  Semear(banco.Conexao());
  const auto antes = Foto(banco.Conexao(), true);
  banco.Conexao().Desconectar();

  ASSERT_TRUE(Rodar(banco.Caminho(), {{"Novo", "2,50"}}).sucesso);
  const auto arquivos = Arquivos();
  ASSERT_EQ(arquivos.size(), 1u);
  DescricaoCopia descricao;
  ASSERT_TRUE(LerCabecalho(arquivos[0], descricao));
  EXPECT_EQ(descricao.produtos, 3);
  EXPECT_EQ(descricao.banco, firebird::NomeCanonico(banco.Caminho()));
  EXPECT_EQ(fs::status(arquivos[0]).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  banco.Conexao().Conectar();
  ASSERT_NE(Foto(banco.Conexao(), true), antes);
  Restaurar(banco.Conexao(), arquivos[0]);
  EXPECT_EQ(Foto(banco.Conexao(), true), antes);
}

TEST_F(CopiaTest, OIsqlTambemAplicaACopia) {
  BancoDeTeste banco(EsquemaComColunasExtras(pasta));
  Semear(banco.Conexao(), true);
  const auto antes = Foto(banco.Conexao(), true);
  banco.Conexao().Desconectar();
  ASSERT_TRUE(Rodar(banco.Caminho(), {{"Novo", "2,50"}}).sucesso);
  // As the README says to apply one.
  const std::string comando = "zcat '" + Arquivos().at(0).string() +
                              "' | isql-fb -q -bail -user SYSDBA -i /dev/stdin '" + banco.Caminho() +
                              "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(comando.c_str()), 0) << comando;
  banco.Conexao().Conectar();
  EXPECT_EQ(Foto(banco.Conexao(), true), antes);
}

TEST_F(CopiaTest, RodadaQueFalhaNaoDeixaCopia) {
  BancoDeTeste banco;
  banco.Conexao().Executar("INSERT INTO PRODUTO (CODPROD, DESCRICAO) VALUES ('000001', 'antigo')");
  banco.Conexao().Confirmar();
  banco.Conexao().Desconectar();
  const auto resultado = Rodar(banco.Caminho(), {{"Bom", "1"}, {"Ruim", "não é preço"}});
  ASSERT_FALSE(resultado.sucesso);
  EXPECT_TRUE(Arquivos().empty());
  banco.Conexao().Conectar();
  EXPECT_EQ(banco.Conexao().Consultar("SELECT CODPROD, DESCRICAO FROM PRODUTO"),
            (std::vector<firebird::Banco::Linha>{{"000001", "antigo"}}));
}

// What happened to the folder and what to do, then the system's own words; a reason without words
// of its own (a pipe's "Illegal seek") still says where and how to go on.
TEST(MotivoDaCopiaTest, CadaMotivoDizOQueFazer) {
  const std::string desligar =
      ", ou desligue as cópias (copias/guardar=false nas configurações; --sem-copia na linha de comando).\n";
  const struct {
    int erro;
    const char* linha;
    const char* doSistema;
  } casos[] = {
      {ENOTDIR,
       "O caminho da pasta de cópias, /p/copias, passa por um arquivo que não é uma pasta. Renomeie ou "
       "remova "
       "esse arquivo",
       "Not a directory"},
      {EACCES,
       "Este usuário não tem permissão de gravar na pasta de cópias /p/copias. Dê a ele essa permissão",
       "Permission denied"},
      {ENOSPC, "Não há espaço no disco da pasta de cópias /p/copias. Libere espaço nesse disco",
       "No space left on device"},
      {EFBIG, "Não há espaço no disco da pasta de cópias /p/copias. Libere espaço nesse disco",
       "File too large"},
      {EROFS, "A pasta de cópias /p/copias está num disco somente para leitura. Torne-o gravável",
       "Read-only file system"},
      {ENOENT, "A pasta de cópias /p/copias foi apagada ou movida durante a conversão. Crie-a de novo",
       "No such file or directory"},
      {ESPIPE, "Houve uma falha do sistema na pasta de cópias /p/copias. Confira a pasta e o disco",
       "Illegal seek"},
  };
  for (const auto& caso : casos)
    EXPECT_EQ(MotivoDaCopia("/p/copias", caso.erro), Win1252(caso.linha + desligar) + caso.doSistema)
        << caso.erro;
}

TEST_F(CopiaTest, CopiaQueNaoSeGravaParaARodadaAntesDeApagar) {
  BancoDeTeste banco;
  banco.Conexao().Executar("INSERT INTO PRODUTO (CODPROD, DESCRICAO) VALUES ('000001', 'antigo')");
  banco.Conexao().Confirmar();
  banco.Conexao().Desconectar();
  // A file where the folder should be: no user, root included, can make the folder.
  std::ofstream(copias) << "não é pasta";
  const auto resultado = Rodar(banco.Caminho(), {{"Novo", "1"}});
  ASSERT_FALSE(resultado.sucesso);
  EXPECT_NE(
      resultado.mensagem.find(Win1252("Não foi possível gravar a cópia dos produtos; nenhum produto foi "
                                      "apagado. ") +
                              MotivoDaCopia(copias, ENOTDIR)),
      std::string::npos)
      << resultado.mensagem;
  banco.Conexao().Conectar();
  EXPECT_EQ(banco.Conexao().Consultar("SELECT CODPROD, DESCRICAO FROM PRODUTO"),
            (std::vector<firebird::Banco::Linha>{{"000001", "antigo"}}));
}

// The copy is read beside the run, on a connection of its own. While the run lasts, other programs
// still read the old products, and none can write a product the copy would miss.
TEST_F(CopiaTest, DuranteARodadaOutrosProgramasLeemMasNaoGravam) {
  BancoDeTeste banco;
  for (const char* codigo : {"000001", "000002", "000003"})
    banco.Conexao().Executar(std::string("INSERT INTO PRODUTO (CODPROD) VALUES ('") + codigo + "')");
  banco.Conexao().Confirmar();
  banco.Conexao().Desconectar();
  bool visto = false;
  tela.gancho = [&] {
    visto = true;
    const auto outro = OutroPrograma(banco.Caminho());
    EXPECT_EQ(outro->Consultar("SELECT COUNT(*) FROM PRODUTO"), (std::vector<firebird::Banco::Linha>{{"3"}}));
    outro->Confirmar();
    for (const char* escrita : {"INSERT INTO PRODUTO (CODPROD) VALUES ('900000')",
                                "UPDATE PRODUTO SET DESCRICAO = 'outra' WHERE CODPROD = '000001'"}) {
      try {
        outro->Executar(escrita);
        ADD_FAILURE() << "gravou durante a rodada: " << escrita;
      } catch (const Erro& e) {
        EXPECT_NE(std::string(e.what()).find(Win1252("outro programa, está gravando")), std::string::npos)
            << e.what();
      }
      outro->Desfazer();
    }
  };
  ASSERT_TRUE(Rodar(banco.Caminho(), {{"Novo", "1"}, {"Outro", "2"}}).sucesso) << tela.caixas.back();
  EXPECT_TRUE(visto);
  ASSERT_EQ(ListarCopias(copias).size(), 1u);
  EXPECT_EQ(ListarCopias(copias)[0].produtos, 3);
}

// A program that is writing a product when the run starts is waited for, and what it wrote is
// replaced and copied like the rest: nothing survives the run, and nothing escapes the copy.
TEST_F(CopiaTest, ARodadaEsperaQuemGravavaEOCopiaTambem) {
  BancoDeTeste banco;
  banco.Conexao().Executar("INSERT INTO PRODUTO (CODPROD, DESCRICAO) VALUES ('000001', 'antigo')");
  banco.Conexao().Confirmar();
  banco.Conexao().Desconectar();
  const auto outro = OutroPrograma(banco.Caminho());
  outro->Executar("INSERT INTO PRODUTO (CODPROD, DESCRICAO) VALUES ('000099', 'do outro programa')");
  std::thread confirmar([&] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    outro->Confirmar();
  });
  const auto resultado = Rodar(banco.Caminho(), {{"Novo", "1"}});
  confirmar.join();
  ASSERT_TRUE(resultado.sucesso) << resultado.mensagem;
  EXPECT_EQ(outro->Consultar("SELECT CODPROD, DESCRICAO FROM PRODUTO"),
            (std::vector<firebird::Banco::Linha>{{"000001", "Novo"}}));
  outro->Confirmar();
  outro->Desconectar();

  banco.Conexao().Conectar();
  Restaurar(banco.Conexao(), Arquivos().at(0));
  EXPECT_EQ(banco.Conexao().Consultar("SELECT CODPROD, DESCRICAO FROM PRODUTO ORDER BY CODPROD"),
            (std::vector<firebird::Banco::Linha>{{"000001", "antigo"}, {"000099", "do outro programa"}}));
}

TEST_F(CopiaTest, FicamAsVinteMaisNovas) {
  BancoDeTeste banco;
  for (int i = 0; i < 23; ++i) {
    banco.Conexao().Executar("INSERT INTO PRODUTO (CODPROD) VALUES ('" + std::to_string(100000 + i) + "')");
    CopiaDeProdutos copia(copias);
    copia.Gravar(banco.Conexao());
    copia.Manter();
  }
  banco.Conexao().Confirmar();
  const auto lista = ListarCopias(copias);
  ASSERT_EQ(lista.size(), kCopiasGuardadas);
  EXPECT_EQ(Arquivos().size(), kCopiasGuardadas);
  // Newest first: the copies of 23 down to 4 products.
  for (size_t i = 0; i < lista.size(); ++i) EXPECT_EQ(lista[i].produtos, static_cast<int64_t>(23 - i));
}

// The local time of the process, as another time zone reads it, while it lives.
class FusoHorario {
 public:
  explicit FusoHorario(const char* fuso) {
    if (const char* antes = std::getenv("TZ")) antes_ = antes;
    setenv("TZ", fuso, 1);
    tzset();
  }
  ~FusoHorario() {
    if (antes_)
      setenv("TZ", antes_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> antes_;
};

// Copies labelled a day later than the clock reads now (a scheduled job in a zone far ahead): the
// copy made now is still the newest, and stays.
TEST_F(CopiaTest, ACopiaFeitaAgoraEhAMaisNovaMesmoComORelogioAtrasado) {
  BancoDeTeste banco;
  {
    FusoHorario adiante("UTC-14");
    for (size_t i = 0; i < kCopiasGuardadas; ++i) Guardar(banco.Conexao());
  }
  banco.Conexao().Executar("INSERT INTO PRODUTO (CODPROD) VALUES ('000001')");
  FusoHorario atras("UTC+12");
  const fs::path feita = Guardar(banco.Conexao());
  banco.Conexao().Confirmar();
  EXPECT_TRUE(fs::exists(feita)) << feita;
  const auto lista = ListarCopias(copias);
  ASSERT_EQ(lista.size(), kCopiasGuardadas);
  EXPECT_EQ(lista[0].arquivo, feita);
  EXPECT_EQ(lista[0].produtos, 1);
}

// Each database keeps its own newest copies: many runs into one never take another's.
TEST_F(CopiaTest, CadaBancoGuardaAsSuasVinte) {
  BancoDeTeste loja, teste;
  const fs::path daLoja = Guardar(loja.Conexao());
  for (size_t i = 0; i < kCopiasGuardadas + 2; ++i) Guardar(teste.Conexao());
  const auto lista = ListarCopias(copias);
  ASSERT_EQ(lista.size(), kCopiasGuardadas + 1);
  EXPECT_EQ(lista.back().arquivo, daLoja);
  EXPECT_EQ(lista.back().banco, firebird::NomeCanonico(loja.Caminho()));
  EXPECT_EQ(std::count_if(
                lista.begin(), lista.end(),
                [&](const DescricaoCopia& d) { return d.banco == firebird::NomeCanonico(teste.Caminho()); }),
            static_cast<long>(kCopiasGuardadas));
}

// Past the total size the oldest copies go: newest first, as many as fit; the newest copy of each
// database and the one just made stay whatever they take.
TEST_F(CopiaTest, OTamanhoTotalLimitaAsCopias) {
  BancoDeTeste loja, teste;
  struct Caso {
    const char* nome;
    LimitesDeCopias limites;
    std::set<size_t> ficam;  // 0 to 2 the shop's, oldest first; 3 the test database's
    size_t feita = 4;
  };
  std::vector<fs::path> feitas;
  const auto fazer = [&] {
    fs::remove_all(copias);
    feitas = {Guardar(loja.Conexao()), Guardar(loja.Conexao()), Guardar(loja.Conexao()),
              Guardar(teste.Conexao())};
  };
  fazer();
  const uint64_t tresMaisNovas =
      fs::file_size(feitas[1]) + fs::file_size(feitas[2]) + fs::file_size(feitas[3]);
  const std::vector<Caso> casos = {
      {"nada cabe", {kCopiasGuardadas, 0}, {2, 3}},
      {"cabem três", {kCopiasGuardadas, tresMaisNovas}, {1, 2, 3}},
      {"falta um byte", {kCopiasGuardadas, tresMaisNovas - 1}, {2, 3}},
      {"uma de cada banco", {1, kTamanhoDasCopias}, {2, 3}},
      {"a que acabou de ser feita", {kCopiasGuardadas, 0}, {0, 2, 3}, 0},
  };
  for (const Caso& caso : casos) {
    fazer();
    ManterMaisNovas(copias, caso.limites, caso.feita < feitas.size() ? feitas[caso.feita] : fs::path());
    std::set<size_t> ficam;
    for (size_t i = 0; i < feitas.size(); ++i)
      if (fs::exists(feitas[i])) ficam.insert(i);
    EXPECT_EQ(ficam, caso.ficam) << caso.nome;
  }
}

// Whether a process waits for the lock on the folder, as /proc/locks shows.
bool AlguemEspera(const fs::path& pasta) {
  struct stat dados {};
  if (::stat(pasta.c_str(), &dados) != 0) return false;
  std::ifstream travas("/proc/locks");
  const std::string inode = ":" + std::to_string(dados.st_ino) + " ";
  for (std::string linha; std::getline(travas, linha);)
    if (linha.find("-> FLOCK") != std::string::npos && linha.find(inode) != std::string::npos) return true;
  return false;
}

// A copy takes the rank past every copy in the folder at the moment it is named, with the folder
// locked: one named while it waited counts, so two runs at once never share a rank.
TEST_F(CopiaTest, ACopiaTomaSuaOrdemComODiretorioTrancado) {
  if (!fs::exists("/proc/locks")) GTEST_SKIP() << "sem /proc/locks";
  BancoDeTeste banco;
  const fs::path primeira = Guardar(banco.Conexao());
  std::string outra = primeira.filename().string();
  ASSERT_NE(outra.find(".000001"), std::string::npos) << outra;
  outra.replace(outra.find(".000001"), 7, ".000041");
  const int pasta = ::open(copias.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(::flock(pasta, LOCK_EX), 0);
  fs::path feita;
  std::thread rodada([&] { feita = Guardar(banco.Conexao()); });
  // A bound that keeps a broken lock from hanging the test, not a measure.
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!AlguemEspera(copias) && std::chrono::steady_clock::now() < limite)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const bool esperou = AlguemEspera(copias);
  // Another run names its copy meanwhile.
  fs::rename(primeira, copias / outra);
  ::close(pasta);
  rodada.join();
  EXPECT_TRUE(esperou);
  EXPECT_EQ(OrdemDaCopia(feita), 42u) << feita;
}

// After the commit a copy that cannot take its name (its folder went meanwhile) changes nothing of the
// run: it says why, and names no file.
TEST_F(CopiaTest, CopiaQueNaoSeNomeiaDizPorQue) {
  BancoDeTeste banco;
  CopiaDeProdutos copia(copias);
  copia.Gravar(banco.Conexao());
  fs::remove_all(copias);
  copia.Manter();
  EXPECT_TRUE(copia.Arquivo().empty()) << copia.Arquivo();
  EXPECT_EQ(copia.Aviso(),
            Win1252("Os produtos novos foram gravados, mas a cópia dos substituídos não pôde ser "
                    "guardada. ") +
                MotivoDaCopia(copias, ENOENT));
  EXPECT_FALSE(fs::exists(copias));
}

// A run killed by SIGKILL, early or late, leaves no file behind; one that kept its copy leaves it.
TEST_F(CopiaTest, RodadaMortaNaoDeixaArquivo) {
  BancoDeTeste banco;
  banco.Conexao().Executar("INSERT INTO PRODUTO (CODPROD, DESCRICAO) VALUES ('000001', 'antigo')");
  banco.Conexao().Confirmar();
  banco.Conexao().Desconectar();
  const std::vector<std::pair<std::string, size_t>> casos = {{"durante", 0}, {"inteira", 0}, {"mantida", 1}};
  for (const auto& [ponto, ficam] : casos) {
    std::vector<std::string> argumentos = {CALDORIA_COPIA_INTERROMPIDA, banco.Caminho(), copias.string(),
                                           ponto};
    std::vector<char*> argv;
    for (auto& a : argumentos) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    int estado = 0;
    ASSERT_EQ(waitpid(pid, &estado, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL) << ponto << ": " << estado;
    EXPECT_EQ(Arquivos().size(), ficam) << ponto;
    EXPECT_EQ(ListarCopias(copias).size(), ficam) << ponto;
  }
}

TEST_F(CopiaTest, RestaurarNumaTabelaSemUmaColunaEhRecusado) {
  BancoDeTeste comExtras(EsquemaComColunasExtras(pasta));
  Semear(comExtras.Conexao());
  CopiaDeProdutos copia(copias);
  copia.Gravar(comExtras.Conexao());
  copia.Manter();
  comExtras.Conexao().Confirmar();

  BancoDeTeste simples;
  simples.Conexao().Executar("INSERT INTO PRODUTO (CODPROD, DESCRICAO) VALUES ('000009', 'fica')");
  simples.Conexao().Confirmar();
  try {
    Restaurar(simples.Conexao(), copia.Arquivo());
    FAIL() << "restaurou numa tabela sem as colunas da cópia";
  } catch (const Erro& e) {
    EXPECT_EQ(e.what(), Win1252("A coluna EXTRA_TS da cópia não existe na tabela PRODUTO deste banco."));
  }
  EXPECT_EQ(simples.Conexao().Consultar("SELECT CODPROD, DESCRICAO FROM PRODUTO"),
            (std::vector<firebird::Banco::Linha>{{"000009", "fica"}}));
}

// A copy is run as it stands only when it is exactly what the tool writes: anything else in it is
// refused, compressed again or not, and the table is left as it was.
TEST_F(CopiaTest, CopiaAlteradaOuIncompletaEhRecusada) {
  BancoDeTeste banco;
  banco.Conexao().Executar("INSERT INTO PRODUTO (CODPROD, DESCRICAO) VALUES ('000001', 'um')");
  banco.Conexao().Executar("INSERT INTO PRODUTO (CODPROD, DESCRICAO) VALUES ('000002', 'dois')");
  CopiaDeProdutos copia(copias);
  copia.Gravar(banco.Conexao());
  copia.Manter();
  banco.Conexao().Confirmar();
  const std::string original = test::TextoDaCopia(copia.Arquivo().string());
  const auto trocar = [&](const std::string& de, const std::string& para, std::string texto) {
    const size_t p = texto.find(de);
    EXPECT_NE(p, std::string::npos) << de;
    return texto.replace(p, de.size(), para);
  };
  const size_t primeiro = original.find("INSERT"), segundo = original.rfind("INSERT");
  const std::string semOPrimeiro =
      trocar("-- produtos: 2", "-- produtos: 1", original.substr(0, primeiro) + original.substr(segundo));
  const std::vector<std::pair<std::string, std::string>> casos = {
      {"sem o fim", original.substr(0, original.rfind("COMMIT"))},
      {"cortada no meio de um produto", original.substr(0, segundo + 40)},
      {"um produto a menos", original.substr(0, segundo) + "COMMIT;\n"},
      {"um produto a menos, e a contagem também", semOPrimeiro},
      {"uma descrição trocada", trocar("'dois'", "'tres'", original)},
      {"outro comando",
       trocar("DELETE FROM PRODUTO;", "DELETE FROM PRODUTO;\nDROP TABLE PRODUTO;", original)},
      {"um comando depois do COMMIT", original + "DROP TABLE PRODUTO;\n"},
      {"uma subconsulta num valor",
       trocar("'um'", "(SELECT FIRST 1 RDB$RELATION_NAME FROM RDB$RELATIONS)", original)},
      {"uma expressão num valor", trocar("'um'", "'u' || 'm'", original)},
      {"um texto sem fim", trocar("'um'", "'um", original)},
      {"sem cabeçalho", original.substr(original.find("SET SQL"))},
  };
  for (const auto& [nome, texto] : casos) {
    for (const bool comprimida : {true, false}) {
      const std::string arquivo = pasta + (comprimida ? "/alterada.sql.gz" : "/alterada.sql");
      if (comprimida)
        GravarComprimido(arquivo, texto);
      else
        std::ofstream(arquivo, std::ios::binary | std::ios::trunc) << texto;
      EXPECT_THROW(Restaurar(banco.Conexao(), arquivo), Erro) << nome << (comprimida ? ", comprimida" : "");
      EXPECT_EQ(banco.Conexao().Consultar("SELECT COUNT(*) FROM PRODUTO"),
                (std::vector<firebird::Banco::Linha>{{"2"}}))
          << nome;
      banco.Conexao().Confirmar();
    }
  }
}

// The copies are compressed: a shop's whole list takes a few bytes a product.
TEST_F(CopiaTest, ACopiaEhCompacta) {
  BancoDeTeste banco;
  constexpr int kProdutos = 2000;
  for (int i = 1; i <= kProdutos; ++i) {
    char codigo[8];
    std::snprintf(codigo, sizeof codigo, "%06d", i);
    banco.Conexao().ExecutarExato("INSERT INTO PRODUTO (CODPROD, DESCRICAO, PRECO) VALUES (?, ?, ?)",
                                  std::vector<std::optional<std::string>>{
                                      codigo, Win1252("Produto nº ") + codigo, std::to_string(i) + ".5"});
  }
  CopiaDeProdutos copia(copias);
  copia.Gravar(banco.Conexao());
  copia.Manter();
  banco.Conexao().Confirmar();
  EXPECT_TRUE(copia.Arquivo().string().ends_with(".sql.gz")) << copia.Arquivo();
  EXPECT_LT(fs::file_size(copia.Arquivo()), kProdutos * 64u);
  EXPECT_EQ(ListarCopias(copias).at(0).produtos, kProdutos);
}

// The copies earlier versions kept, plain scripts without a checksum, are still listed and restored.
TEST_F(CopiaTest, CopiaDoFormatoAnteriorAindaSeListaERestaura) {
  BancoDeTeste banco;
  banco.Conexao().Executar("INSERT INTO PRODUTO (CODPROD, DESCRICAO, PRECO) VALUES ('000001', 'um', 1.5)");
  banco.Conexao().Confirmar();
  const auto antes = Foto(banco.Conexao(), false);
  const std::string antiga = Win1252(
      "-- Conversor Caldoria: cópia dos produtos\n-- banco: loja.fdb\n-- data: 2026-01-02 03:04:05\n"
      "-- produtos: 1         \nSET SQL DIALECT 1;\nDELETE FROM PRODUTO;\n"
      "INSERT INTO PRODUTO (CODPROD, DESCRICAO, PRECO) VALUES ('000001', 'um', 1.5);\nCOMMIT;\n");
  fs::create_directories(copias);
  std::ofstream(copias / "loja_2026-01-02_03-04-05.sql", std::ios::binary) << antiga;
  const auto lista = ListarCopias(copias);
  ASSERT_EQ(lista.size(), 1u);
  EXPECT_EQ(lista[0].produtos, 1);
  banco.Conexao().Executar("DELETE FROM PRODUTO");
  banco.Conexao().Confirmar();
  Restaurar(banco.Conexao(), lista[0].arquivo);
  EXPECT_EQ(Foto(banco.Conexao(), false), antes);
}

// A number a column cannot hold (the C library reads "inf" and "nan") is refused: stored, it would
// make every later copy of that database fail.
TEST_F(CopiaTest, NumeroQueAColunaNaoGuardaEhRecusado) {
  BancoDeTeste banco;
  banco.Conexao().Executar("INSERT INTO PRODUTO (CODPROD, PRECO) VALUES ('000001', 2)");
  banco.Conexao().Confirmar();
  for (const char* numero : {"inf", "-inf", "nan", "Infinity", "NaN", "1e999"}) {
    const std::string arquivo = pasta + "/infinita.sql";
    std::ofstream(arquivo, std::ios::binary | std::ios::trunc)
        << Win1252(
               "-- Conversor Caldoria: cópia dos produtos\n-- banco: loja.fdb\n-- data: 2026-01-02 03:04:05\n"
               "-- produtos: 1\nSET SQL DIALECT 1;\nDELETE FROM PRODUTO;\n"
               "INSERT INTO PRODUTO (CODPROD, PRECO) VALUES ('000009', ") +
               numero + ");\nCOMMIT;\n";
    EXPECT_THROW(Restaurar(banco.Conexao(), arquivo), Erro) << numero;
    EXPECT_EQ(banco.Conexao().Consultar("SELECT CODPROD, PRECO FROM PRODUTO"),
              (std::vector<firebird::Banco::Linha>{{"000001", "2"}}))
        << numero;
    banco.Conexao().Confirmar();
  }
}

}  // namespace
}  // namespace caldoria
