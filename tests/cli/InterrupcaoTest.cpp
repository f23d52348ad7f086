#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/Processo.h"
#include "support/BancoDeTeste.h"
#include "support/CriarBanco.h"
#include "support/ListaDeProdutos.h"
#include "support/ServidorDeTeste.h"

extern char** environ;

namespace caldoria::test {
namespace {

// A bound that keeps a hung command from hanging the suite: not a measure of anything.
constexpr auto kLimite = std::chrono::seconds(20);
const std::string kInterrompida = "Conversão interrompida; nada foi gravado.";

// The environment of the tests without the password, so that a server asks for it.
std::vector<std::string> AmbienteSemSenha() {
  std::vector<std::string> ambiente;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "ISC_PASSWORD=", 13) != 0) ambiente.emplace_back(*e);
  return ambiente;
}

// The command running in the background, its standard error in a file; killed if the test leaves it.
class Comando {
 public:
  Comando(const std::vector<std::string>& palavras, const std::string& pasta) : erros_(pasta + "/erros.txt") {
    std::vector<std::string> argumentos = {CALDORIA_EXECUTAVEL};
    argumentos.insert(argumentos.end(), palavras.begin(), palavras.end());
    std::vector<char*> argv;
    for (auto& a : argumentos) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&acoes, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&acoes, 2, erros_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, argv[0], &acoes, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&acoes);
  }
  ~Comando() {
    if (pid_ > 0) kill(pid_, SIGKILL), waitpid(pid_, nullptr, 0);
  }
  // Sends the signal and waits for the end; the exit code, or -1 if the command did not end. The
  // signal goes once the command watches for it (its watcher thread is there): before that the
  // command has started nothing and the signal's default action ends it.
  int Interromper(int sinal) {
    const auto inicio = std::chrono::steady_clock::now() + kLimite;
    const std::string tarefas = "/proc/" + std::to_string(pid_) + "/task";
    const auto linhas = [&] {
      std::error_code erro;
      return std::distance(std::filesystem::directory_iterator(tarefas, erro),
                           std::filesystem::directory_iterator());
    };
    while (linhas() < 2 && std::chrono::steady_clock::now() < inicio)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kill(pid_, sinal);
    const auto fim = std::chrono::steady_clock::now() + kLimite;
    int estado = 0;
    while (waitpid(pid_, &estado, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > fim) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
    return WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
  }
  std::string Erros() const { return LerArquivo(erros_); }
  pid_t Pid() const { return pid_; }

 private:
  std::string erros_;
  pid_t pid_ = -1;
};

// SIGINT and SIGTERM end a run at any point: it rolls back, says so and exits 130 or 143.
TEST(Interrupcao, RodadaInterrompidaNaoGravaNada) {
  BancoDeTeste banco;
  banco.Conexao().Executar("INSERT INTO PRODUTO (CODPROD, DESCRICAO) VALUES ('900000', 'antigo')");
  banco.Conexao().Confirmar();
  // Long enough that the latest signal still finds the run going, on a fast machine too.
  const std::vector<std::pair<std::string, std::string>> produtos(400000, {"Produto", "1.5"});
  const std::string lista = GravarListaDeProdutos(banco.Pasta() + "/lista.csv", produtos);
  const struct {
    int sinal, espera;  // ms before the signal
  } casos[] = {{SIGINT, 200}, {SIGTERM, 900}, {SIGINT, 2000}};
  for (const auto& caso : casos) {
    banco.Conexao().Desconectar();
    {
      Comando rodada({"converter", "--planilha", lista, "--banco", banco.Caminho()}, banco.Pasta());
      std::this_thread::sleep_for(std::chrono::milliseconds(caso.espera));
      EXPECT_EQ(rodada.Interromper(caso.sinal), 128 + caso.sinal) << caso.espera;
      EXPECT_NE(rodada.Erros().find(kInterrompida), std::string::npos) << rodada.Erros();
    }
    banco.Conexao().Conectar();
    const auto linhas = banco.Conexao().Consultar("SELECT CODPROD FROM PRODUTO");
    banco.Conexao().Confirmar();
    EXPECT_EQ(linhas, std::vector<firebird::Banco::Linha>{{"900000"}}) << caso.espera;
  }
  // The script of an interrupted run is never written.
  const std::string script = banco.Pasta() + "/lista.sql";
  // (A script is written in well under a second: the signal goes as soon as the command watches.)
  Comando gerando({"converter", "--planilha", lista, "--sql", script}, banco.Pasta());
  EXPECT_EQ(gerando.Interromper(SIGTERM), 143);
  EXPECT_FALSE(std::ifstream(script).good());
}

// A wait outside the database ends too: a server that never answers.
TEST(Interrupcao, EsperaPorServidorMudoTermina) {
  const std::string pasta = NovaPasta("caldoria-interrupcao");
  // A listener that takes the connection and says nothing.
  const int escuta = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in endereco{};
  endereco.sin_family = AF_INET;
  endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t tamanho = sizeof endereco;
  ASSERT_EQ(bind(escuta, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco), 0);
  ASSERT_EQ(listen(escuta, 4), 0);
  getsockname(escuta, reinterpret_cast<sockaddr*>(&endereco), &tamanho);
  const std::string banco = "127.0.0.1/" + std::to_string(ntohs(endereco.sin_port)) + ":/tmp/nada.fdb";
  {
    Comando conectando(
        {"converter", "--planilha", CALDORIA_SOURCE_DIR "/samples/produtos.csv", "--banco", banco}, pasta);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(conectando.Interromper(SIGTERM), 143);
    EXPECT_NE(conectando.Erros().find(kInterrompida), std::string::npos) << conectando.Erros();
  }
  close(escuta);
  std::filesystem::remove_all(pasta);
}

// Ctrl-C at the password prompt ends the command and gives the terminal its echo back.
TEST(Interrupcao, NoPedidoDeSenhaDevolveOEco) {
  CALDORIA_EXIGIR_SERVIDOR(servidor);
  const std::string pasta = servidor.NovaPasta();
  const std::string nome = servidor.Prefixo() + pasta + "/senha.fdb";
  CriarBanco(nome, "SYSDBA", servidor.senha, LerTexto(CALDORIA_SOURCE_DIR "/sql/produto.sql"));
  int mestre = -1;
  const pid_t pid = forkpty(&mestre, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::vector<std::string> ambiente = AmbienteSemSenha();
    std::vector<char*> envp;
    for (auto& e : ambiente) envp.push_back(e.data());
    envp.push_back(nullptr);
    const char* argv[] = {
        CALDORIA_EXECUTAVEL, "converter",  "--planilha", CALDORIA_SOURCE_DIR "/samples/produtos.csv",
        "--banco",           nome.c_str(), nullptr};
    execve(argv[0], const_cast<char**>(argv), envp.data());
    _exit(127);
  }
  std::string tela;
  const auto fim = std::chrono::steady_clock::now() + kLimite;
  fcntl(mestre, F_SETFL, O_NONBLOCK);
  while (tela.find("Senha do usuário SYSDBA: ") == std::string::npos &&
         std::chrono::steady_clock::now() < fim) {
    char bloco[256];
    const ssize_t lidos = read(mestre, bloco, sizeof bloco);
    if (lidos > 0) tela.append(bloco, static_cast<size_t>(lidos));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NE(tela.find("Senha do usuário SYSDBA: "), std::string::npos) << tela;
  termios modo{};
  tcgetattr(mestre, &modo);
  EXPECT_FALSE(modo.c_lflag & ECHO);
  kill(pid, SIGINT);
  int estado = 0;
  while (waitpid(pid, &estado, WNOHANG) == 0 && std::chrono::steady_clock::now() < fim)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(WIFEXITED(estado)) << "o comando não terminou";
  EXPECT_EQ(WEXITSTATUS(estado), 130);
  tcgetattr(mestre, &modo);
  EXPECT_TRUE(modo.c_lflag & ECHO);
  close(mestre);
  std::filesystem::remove_all(pasta);
}

}  // namespace
}  // namespace caldoria::test
