// The window's session: the signals that end it, run as the real program in a child process (its
// window watched through the observer it is started with, Observador.cpp), and a connection lost
// between two runs.

#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "gui/JanelaDeTeste.h"
#include "support/ProcessoFilho.h"
#include "support/ServidorDeTeste.h"

extern char** environ;

namespace caldoria::test {
namespace {

namespace fs = std::filesystem;
using Tipo = window::Dialogos::Tipo;

const std::string kInterrompida = "Conversão interrompida; nada foi gravado.";

// The real program's window over `banco` and `lista`, in scratch folders of its own under `pasta`:
// its settings (no question before a run), its copies, the observer's notes. With `clicar`, the
// run starts once the window is ready.
class JanelaFilha {
 public:
  JanelaFilha(const std::string& pasta, const std::string& banco, const std::string& lista, bool clicar)
      : pasta_(pasta), notas_(pasta + "/notas.txt"), erros_(pasta + "/erros.txt") {
    fs::remove_all(pasta);
    fs::create_directories(pasta + "/config/conversor-caldoria");
    fs::create_directories(pasta + "/run");
    fs::permissions(pasta + "/run", fs::perms::owner_all);
    std::ofstream(pasta + "/config/conversor-caldoria/conversor-caldoria.conf")
        << "[conversao]\nconfirmar=false\n";
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::vector<std::string> ambiente = {
        "QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + pasta + "/config",
        "XDG_DATA_HOME=" + pasta + "/dados", "XDG_RUNTIME_DIR=" + pasta + "/run",
        "LD_PRELOAD=" CALDORIA_OBSERVADOR, "CALDORIA_TESTE_OBSERVADOR=" + notas_,
        // The observer comes before a sanitized program's runtime.
        std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0"};
    // The rest of the test's environment, where these do not say otherwise (the first of a name
    // is the one a program reads).
    for (char** e = environ; *e; ++e) {
      const std::string variavel = *e;
      const std::string nome = variavel.substr(0, variavel.find('=') + 1);
      if (std::none_of(ambiente.begin(), ambiente.end(),
                       [&](const std::string& v) { return v.starts_with(nome); }))
        ambiente.push_back(variavel);
    }
    if (clicar) ambiente.emplace_back("CALDORIA_TESTE_CLICAR=1");
    processo_ = std::make_unique<Processo>(
        CALDORIA_EXECUTAVEL,
        std::vector<std::string>{CALDORIA_EXECUTAVEL, "--banco", banco, "--planilha", lista}, ambiente,
        erros_);
  }

  // Until the observer notes `linha`; false when the window ended first or never did (within a bound
  // that a loaded machine staging 100,000 rows stays well inside).
  bool Esperar(const std::string& linha) {
    const auto limite = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < limite && processo_->EmExecucao()) {
      std::ifstream notas(notas_);
      for (std::string nota; std::getline(notas, nota);)
        if (nota == linha) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  // Sends the signal; the exit status, or -1 when the window did not end, 1000 + the signal that
  // killed it when it did not exit.
  int Sinalizar(int sinal) {
    kill(processo_->Pid(), sinal);
    const auto estado = processo_->Aguardar();
    if (!estado) return -1;
    return WIFEXITED(*estado) ? WEXITSTATUS(*estado) : 1000 + WTERMSIG(*estado);
  }

  // What the window printed, and what the observer saw.
  std::string Erros() const { return LerTexto(erros_) + "\n" + LerTexto(notas_); }
  // The copies the window kept.
  size_t Copias() const {
    std::error_code erro;
    const fs::path pasta = pasta_ + "/dados/conversor-caldoria/copias";
    return fs::exists(pasta, erro) ? std::distance(fs::directory_iterator(pasta), fs::directory_iterator())
                                   : 0;
  }

 private:
  std::string pasta_, notas_, erros_;
  std::unique_ptr<Processo> processo_;
};

// The scratch database of JanelaTest, which the child's window opens in place of the test's own.
class SessaoJanelaTest : public JanelaTest {};

// Idle, with a dialog open or not, each signal of ending ends the window at once, with the command
// line's status. Once it is connected, the client library's own handler would take SIGINT and SIGTERM.
TEST_F(SessaoJanelaTest, SinalEncerraAJanelaParada) {
  banco.Conexao().Desconectar();  // the embedded engine locks the file for the process that opens it
  const std::string lista = GravarListaDeProdutos(banco.Pasta() + "/lista.csv", Itens(5));
  const struct {
    int sinal;
    std::string planilha, nota;
  } casos[] = {{SIGTERM, lista, "pronto"},
               {SIGINT, lista, "pronto"},
               {SIGHUP, lista, "pronto"},
               {SIGTERM, banco.Pasta() + "/nao-existe.csv", "caixa"}};  // the workbook's error box
  for (const auto& caso : casos) {
    JanelaFilha janela(banco.Pasta() + "/janela", banco.Caminho(), caso.planilha, false);
    ASSERT_TRUE(janela.Esperar(caso.nota)) << caso.sinal << " " << caso.nota << "\n" << janela.Erros();
    EXPECT_EQ(janela.Sinalizar(caso.sinal), 128 + caso.sinal) << caso.nota << "\n" << janela.Erros();
  }
}

// During a run, a signal cancels it wherever it is: nothing written, no copy kept, the window ended
// with the signal's status and the command line's line on standard error.
TEST_F(SessaoJanelaTest, SinalCancelaARodadaEEncerra) {
  firebird::Banco& conexao = banco.Conexao();
  for (int i = 1; i <= 100000; ++i) {
    const std::vector<std::string> valores = {std::to_string(100000 + i), "antigo " + std::to_string(i)};
    conexao.ExecutarComParametros("INSERT INTO PRODUTO (CODPROD, DESCRICAO) VALUES (?, ?)", valores);
  }
  conexao.Confirmar();
  const auto antes = Foto(conexao);
  const std::string lista = GravarListaDeProdutos(banco.Pasta() + "/lista.csv", Itens(100000));
  const struct {
    int sinal;
    const char* fase;
  } casos[] = {{SIGHUP, "Carregando dados do Excel, aguarde!"},
               {SIGINT, "Apagando os produtos antigos, aguarde!"},
               {SIGTERM, "Convertendo Produtos, Aguarde!"}};
  for (const auto& caso : casos) {
    conexao.Desconectar();
    {
      JanelaFilha janela(banco.Pasta() + "/janela", banco.Caminho(), lista, true);
      ASSERT_TRUE(janela.Esperar(caso.fase)) << caso.fase << "\n" << janela.Erros();
      EXPECT_EQ(janela.Sinalizar(caso.sinal), 128 + caso.sinal) << caso.fase << "\n" << janela.Erros();
      EXPECT_NE(janela.Erros().find(kInterrompida), std::string::npos) << caso.fase << "\n" << janela.Erros();
      EXPECT_EQ(janela.Copias(), 0u) << caso.fase;
    }
    conexao.Conectar();
    EXPECT_EQ(Foto(conexao), antes) << caso.fase;
  }
}

// Every other user connection to the database, the window's, shut down by the engine at the word of
// `conexao`, as a server's shutdown does.
void Cortar(firebird::Banco& conexao) {
  conexao.Executar(
      "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0");
  conexao.Confirmar();
}

const std::vector<DialogosRespondidos::Caixa> kSucesso = {
    {Tipo::Informacao, Q("Conversão concluída com sucesso!")}};

// A connection the engine shut down is opened again by the next run before it reads anything, and
// the run converts.
TEST_F(SessaoJanelaTest, RodadaDepoisDeConexaoPerdidaReconecta) {
  Preparar(Lista(Itens(3)));
  Cortar(banco.Conexao());
  Converter();
  EXPECT_EQ(Titulos(dialogos.caixas), kSucesso);
  EXPECT_EQ(Produtos(banco.Conexao()).size(), 3u);
}

// On a server that wants a password, the connection opened again asks for it again: it was never
// kept.
TEST_F(SessaoJanelaTest, ConexaoPerdidaNoServidorPedeASenhaDeNovo) {
  CALDORIA_EXIGIR_SERVIDOR(servidor);
  const BancoNoServidor loja(servidor);
  unsetenv("ISC_PASSWORD");  // the window asks for it
  dialogos.senhas = {QString::fromStdString(servidor.senha), QString::fromStdString(servidor.senha)};
  EscolherBanco(loja.Nome());
  EscolherPlanilha(Lista(Itens(4)));
  ASSERT_TRUE(dialogos.caixas.empty()) << dialogos.caixas.front().texto.toStdString();
  firebird::Banco outra;
  outra.DefinirNome(loja.Nome());
  outra.DefinirSenha(servidor.senha);
  outra.Conectar();
  Cortar(outra);
  Converter();
  EXPECT_EQ(Titulos(dialogos.caixas), kSucesso);
  EXPECT_EQ(dialogos.usuariosDaSenha, (std::vector<QString>{"SYSDBA", "SYSDBA"}));
  EXPECT_EQ(Produtos(outra).size(), 4u);
  janela.reset();  // disconnected before the database goes
}

}  // namespace
}  // namespace caldoria::test
