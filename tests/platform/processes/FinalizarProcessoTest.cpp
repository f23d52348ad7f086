#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/processes/FinalizarProcesso.h"
#include "support/ExcelDoTeste.h"
#include "support/ProcessoFilho.h"

extern char** environ;

namespace caldoria {
namespace {

namespace fs = std::filesystem;
using test::Argv0;
using test::DiretorioDeProgramas;
using test::Dormir;
using test::kEsperaMaxima;
using test::kSleep;
using test::Processo;

// Started with this variable set, the program is not the test but a caller of FinalizarProcesso with
// its value, which reports through its exit status (1 for true, 0 for false). A copy bearing the name
// it looks for shows that the caller itself is passed over.
constexpr const char* kVariavelAjudante = "CALDORIA_FINALIZAR_PROCESSO";
[[maybe_unused]] const bool kAjudante = [] {
  if (const char* nome = std::getenv(kVariavelAjudante)) _exit(FinalizarProcesso(nome) ? 1 : 0);
  return false;
}();

constexpr uid_t kNobody = 65534;

// `modelo` with its '%' replaced by this process's number: names that no other run uses, so that the
// test ends only the copies it started and no one else's, and nobody else ends them.
std::string P(const std::string& modelo) {
  std::string nome = modelo;
  nome.replace(nome.find('%'), 1, "-" + std::to_string(getpid()));
  return nome;
}

// The PID of a process whose argv[0] is `argv0`, once one shows up in /proc (0 if none does).
pid_t AguardarArgv0(const std::string& argv0) {
  const auto limite = std::chrono::steady_clock::now() + kEsperaMaxima;
  do {
    std::error_code erro;
    for (fs::directory_iterator i("/proc", erro), fim; !erro && i != fim; i.increment(erro)) {
      const std::string nome = i->path().filename();
      if (nome.find_first_not_of("0123456789") != std::string::npos) continue;
      const pid_t pid = std::stoi(nome);
      if (Argv0(pid) == argv0) return pid;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < limite);
  return 0;
}

bool Terminou(std::optional<int> status, int codigo) {
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == codigo;
}

// True when sudo is there and runs a command as root without asking for a password.
bool SudoSemSenha() {
  pid_t pid = -1;
  const char* argv[] = {"sudo", "-n", "true", nullptr};
  if (posix_spawnp(&pid, "sudo", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return false;
  return Terminou(Processo(pid).Aguardar(), 0);
}

// Root's process that the test had sudo start is not ours to kill: sudo ends it, and so its own wait
// on it, whatever the test did.
struct EncerrarComSudo {
  pid_t pid;
  ~EncerrarComSudo() { Processo("sudo", {"sudo", "-n", "kill", "-KILL", std::to_string(pid)}).Aguardar(); }
};

TEST(FinalizarProcesso, EncerraTodasAsCopiasComONomeSemDistinguirCaixaENenhumaOutra) {
  const struct {
    const char* programa;  // a copy of sleep under this name; sleep itself when null
    int sinal;
  } processos[] = {
      {"EXCEL%.EXE", SIGKILL},     {"excel%.exe", SIGKILL}, {"MYEXCEL%.EXE", SIGTERM},
      {"EXCEL%.EXE.bak", SIGTERM}, {nullptr, SIGTERM},
  };
  for (const char* nome : {"EXCEL%.EXE", "excel%.exe", "Excel%.Exe"}) {
    SCOPED_TRACE(nome);
    DiretorioDeProgramas pasta;
    std::vector<std::unique_ptr<Processo>> filhos;
    for (const auto& p : processos)
      filhos.push_back(Dormir(p.programa ? pasta.Copia(P(p.programa)) : kSleep));

    EXPECT_TRUE(FinalizarProcesso(P(nome)));
    for (size_t i = 0; i < filhos.size(); ++i)
      EXPECT_EQ(filhos[i]->SinalFinal(), processos[i].sinal)
          << (processos[i].programa ? processos[i].programa : kSleep);
  }
}

TEST(FinalizarProcesso, ComparaONomeDeArquivoDoArgv0OuOTextoInteiro) {
  const struct {
    const char* programa;  // a copy of sleep under this name; sleep itself when null
    const char* argv0;
    const char* nome;
    bool encerra;
  } casos[] = {
      {nullptr, "C:\\Program Files\\Office\\EXCEL%.EXE", "EXCEL%.EXE", true},
      {nullptr, "/opt/x/EXCEL%.EXE", "excel%.exe", true},
      {nullptr, "Office:Excel%.exe", "EXCEL%.EXE", true},
      {nullptr, "C:\\Office\\MYEXCEL%.EXE", "EXCEL%.EXE", false},
      {nullptr, "C:\\Office\\EXCEL%.EXE\\", "EXCEL%.EXE", false},
      // No file-name part matches, but the whole text does.
      {nullptr, "C:\\Office\\EXCEL%.EXE", "c:\\office\\excel%.exe", true},
      {nullptr, "C:\\Office\\EXCEL%.EXE", "D:\\Office\\EXCEL%.EXE", false},
      // Only ASCII letters fold: "É" and "é" differ, in UTF-8 as in Windows-1252.
      {nullptr, "/opt/\xC3\x89XCEL%.EXE", "\xC3\x89xcel%.exe", true},
      {nullptr, "/opt/\xC3\x89XCEL%.EXE", "\xC3\xA9xcel%.exe", false},
      {nullptr, "/opt/\xC9XCEL%.EXE", "\xE9xcel%.exe", false},
      // An empty argv[0] leaves the process name to match (the kernel keeps its first 15 bytes).
      {"EX%", "", "ex%", true},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(std::string(caso.argv0) + " / " + caso.nome);
    DiretorioDeProgramas pasta;
    auto filho =
        Dormir(caso.programa ? pasta.Copia(P(caso.programa)) : kSleep, *caso.argv0 ? P(caso.argv0) : "");

    EXPECT_EQ(FinalizarProcesso(P(caso.nome)), caso.encerra);
    EXPECT_EQ(filho->SinalFinal(), caso.encerra ? SIGKILL : SIGTERM);
  }
}

TEST(FinalizarProcesso, NomeComCaminhoEncerraSoOProcessoDaqueleCaminho) {
  DiretorioDeProgramas pasta1, pasta2;
  auto primeiro = Dormir(pasta1.Copia(P("EXCEL%.EXE")));
  auto segundo = Dormir(pasta2.Copia(P("EXCEL%.EXE")));

  EXPECT_TRUE(FinalizarProcesso(pasta1.Caminho() + "/" + P("EXCEL%.EXE")));
  EXPECT_EQ(primeiro->SinalFinal(), SIGKILL);
  EXPECT_EQ(segundo->SinalFinal(), SIGTERM);
}

TEST(FinalizarProcesso, SemNenhumProcessoComONomeDevolveFalsoENaoTocaEmNada) {
  DiretorioDeProgramas pasta;
  auto excel = Dormir(pasta.Copia(P("EXCEL%.EXE")));
  auto sleep = Dormir(kSleep);

  EXPECT_FALSE(FinalizarProcesso(P("caldoria-ausente%.exe")));
  EXPECT_EQ(excel->SinalFinal(), SIGTERM);
  EXPECT_EQ(sleep->SinalFinal(), SIGTERM);
}

TEST(FinalizarProcesso, QuemChamaNuncaEncerraASiMesmo) {
  // The caller and its target bear the same name, in two folders; a name of this run's own.
  const std::string nome = P("CALDORIA%.EXE");
  DiretorioDeProgramas pasta1, pasta2;
  auto alvo = Dormir(pasta1.Copia(nome));
  const std::string ajudante = pasta2.Copia(nome, fs::read_symlink("/proc/self/exe"));
  Processo chamador(ajudante, {ajudante}, {std::string(kVariavelAjudante) + "=" + nome});

  EXPECT_TRUE(Terminou(chamador.Aguardar(), 1)) << "the caller must survive and report true";
  EXPECT_EQ(alvo->SinalFinal(), SIGKILL);
}

TEST(FinalizarProcesso, PassaAdianteOProcessoQueNaoPodeSinalizar) {
  DiretorioDeProgramas pasta;
  const std::string excel = pasta.Copia(P("EXCEL%.EXE"));

  if (geteuid() == 0) {
    // Root starts it; a child that gave up root for nobody tries to end it.
    auto alvo = Dormir(excel);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(3);
      _exit(FinalizarProcesso(excel) ? 1 : 0);
    }
    Processo semPrivilegio(pid);
    EXPECT_TRUE(Terminou(semPrivilegio.Aguardar(), 0)) << "as nobody it must return false, not crash";
    EXPECT_EQ(alvo->SinalFinal(), SIGTERM);
    return;
  }

  // Not root: the process to spare is one that sudo starts as root, when sudo works without asking.
  if (!SudoSemSenha())
    GTEST_SKIP() << "needs root, or sudo without a password, to have a process it may not signal";
  Processo sudo("sudo", {"sudo", "-n", excel, "300"});
  const pid_t alvo = AguardarArgv0(excel);
  ASSERT_GT(alvo, 0) << "sudo did not start " << excel;
  const EncerrarComSudo encerrarAlvo{alvo};

  EXPECT_FALSE(FinalizarProcesso(excel));
  EXPECT_EQ(Argv0(alvo), excel);
  EXPECT_TRUE(sudo.EmExecucao());
}

// A run ends EXCEL.EXE; the variable gives a test's runs a name of their own, and this program's is
// in place before any test starts.
TEST(FinalizarProcesso, NomeDoExcelEOExcelSalvoQueOAmbienteNomeieOutro) {
  EXPECT_EQ(NomeDoExcel(), test::ExcelDoTeste());
  EXPECT_NE(test::ExcelDoTeste().find(std::to_string(getpid())), std::string::npos);
  for (const char* valor : {static_cast<const char*>(nullptr), ""}) {
    if (valor)
      setenv("CALDORIA_PROCESSO_EXCEL", valor, 1);
    else
      unsetenv("CALDORIA_PROCESSO_EXCEL");
    EXPECT_EQ(NomeDoExcel(), "EXCEL.EXE");
  }
  setenv("CALDORIA_PROCESSO_EXCEL", test::ExcelDoTeste().c_str(), 1);
}

}  // namespace
}  // namespace caldoria
