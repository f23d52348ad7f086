#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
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

extern char** environ;

namespace caldoria::test {

namespace fs = std::filesystem;

inline constexpr const char* kSleep = "/bin/sleep";

// How long a child gets to end: a bound that keeps a broken run from hanging, not a measure.
inline constexpr auto kEsperaMaxima = std::chrono::seconds(10);

// The process's arguments as /proc shows them, each followed by a NUL.
inline std::string LinhaComando(pid_t pid) {
  std::ifstream arquivo("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(arquivo), {});
}

inline std::string Argv0(pid_t pid) {
  const std::string linha = LinhaComando(pid);
  return linha.substr(0, linha.find('\0'));
}

// A child of the test: killed and reaped when it goes out of scope, whatever the test did.
class Processo {
 public:
  // Runs `programa` (looked up in PATH when it has no '/') with these arguments; the first one is
  // its argv[0].
  // With `erros`, its standard error goes to that file.
  Processo(const std::string& programa, const std::vector<std::string>& argumentos,
           const std::vector<std::string>& ambiente = {}, const std::string& erros = {}) {
    std::vector<char*> argv, envp;
    for (const auto& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : ambiente) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    // Whatever the test process blocks or ignores, the child takes the signals of ending as they come.
    posix_spawnattr_t atributos;
    posix_spawnattr_init(&atributos);
    sigset_t sinais;
    sigemptyset(&sinais);
    posix_spawnattr_setsigmask(&atributos, &sinais);
    for (const int sinal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&sinais, sinal);
    posix_spawnattr_setsigdefault(&atributos, &sinais);
    posix_spawnattr_setflags(&atributos, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    if (!erros.empty())
      posix_spawn_file_actions_addopen(&acoes, 2, erros.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int erro = posix_spawnp(&pid_, programa.c_str(), &acoes, &atributos, argv.data(),
                                  ambiente.empty() ? environ : envp.data());
    posix_spawn_file_actions_destroy(&acoes);
    posix_spawnattr_destroy(&atributos);
    if (erro != 0) {
      pid_ = -1;
      ADD_FAILURE() << "could not start " << programa << ": " << std::strerror(erro);
      return;
    }
    // posix_spawn returns once the exec is under way, before the new program's arguments (and so
    // its /proc entry) are in place.
    const auto limite = std::chrono::steady_clock::now() + kEsperaMaxima;
    while (LinhaComando(pid_).empty() && std::chrono::steady_clock::now() < limite)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  explicit Processo(pid_t pid) : pid_(pid) {}
  Processo(const Processo&) = delete;
  Processo& operator=(const Processo&) = delete;
  ~Processo() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    Aguardar();
  }

  // Waits for the child to end and gives its wait status; nothing if it is still running at the bound.
  std::optional<int> Aguardar() {
    const auto limite = std::chrono::steady_clock::now() + kEsperaMaxima;
    while (pid_ > 0) {
      int status = 0;
      const pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_ || r < 0) {
        pid_ = -1;
        if (r > 0) return status;
        break;
      }
      if (std::chrono::steady_clock::now() > limite) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
  }

  // Sends SIGTERM and gives the signal that ended the child: SIGTERM when nothing had touched it,
  // SIGKILL when FinalizarProcesso had ended it (that signal came first, so it is the one reported).
  int SinalFinal() {
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    const auto status = Aguardar();
    return status && WIFSIGNALED(*status) ? WTERMSIG(*status) : -1;
  }

  pid_t Pid() const { return pid_; }
  bool EmExecucao() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  pid_t pid_ = -1;
};

// A fresh folder of its own under the temporary folder, removed with everything in it at the end.
class DiretorioDeProgramas {
 public:
  DiretorioDeProgramas() {
    const char* tmp = std::getenv("TMPDIR");
    std::string modelo = std::string(tmp && *tmp ? tmp : "/tmp") + "/caldoria-processos-XXXXXX";
    if (mkdtemp(modelo.data()))
      caminho_ = modelo;
    else
      ADD_FAILURE() << "mkdtemp failed for " << modelo;
  }
  ~DiretorioDeProgramas() {
    std::error_code erro;
    if (!caminho_.empty()) fs::remove_all(caminho_, erro);
  }
  const std::string& Caminho() const { return caminho_; }

  // A copy of `origem` under the given file name, ready to run; its full path.
  std::string Copia(const std::string& nome, const std::string& origem = kSleep) const {
    const std::string destino = caminho_ + "/" + nome;
    std::error_code erro;
    fs::copy_file(origem, destino, erro);
    if (!erro) fs::permissions(destino, fs::perms::owner_all, erro);
    if (erro) ADD_FAILURE() << "could not copy " << origem << " to " << destino << ": " << erro.message();
    return destino;
  }

 private:
  std::string caminho_;
};

// A copy of sleep, named or started with a given argv[0], that outlives any test.
inline std::unique_ptr<Processo> Dormir(const std::string& programa, const std::string& argv0) {
  return std::make_unique<Processo>(programa, std::vector<std::string>{argv0, "300"});
}
inline std::unique_ptr<Processo> Dormir(const std::string& programa) {
  return Dormir(programa, programa);
}

}  // namespace caldoria::test
