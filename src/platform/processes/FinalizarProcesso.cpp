#include "platform/processes/FinalizarProcesso.h"

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string_view>

namespace caldoria {

namespace {

// argv[0] of the process, or its name when argv[0] is empty or unreadable (a zombie, a kernel
// thread). Empty when the entry is gone.
std::string TextoExecutavel(pid_t pid) {
  const std::string pasta = "/proc/" + std::to_string(pid) + "/";
  std::string texto;
  std::ifstream linhaComando(pasta + "cmdline", std::ios::binary);
  std::getline(linhaComando, texto, '\0');
  if (texto.empty()) {
    std::ifstream nomeCurto(pasta + "comm");
    std::getline(nomeCurto, texto);
  }
  return texto;
}

// Only ASCII letters fold: the names come from Windows, where that is how they compare.
bool IguaisSemCaixa(std::string_view a, std::string_view b) {
  const auto dobrar = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (dobrar(a[i]) != dobrar(b[i])) return false;
  return true;
}

// A Windows path ("C:\Office\EXCEL.EXE") is as likely in argv[0] as a Unix one.
bool Corresponde(std::string_view texto, std::string_view nome) {
  if (texto.empty()) return false;
  const size_t separador = texto.find_last_of("/\\:");
  const std::string_view parteNome =
      separador == std::string_view::npos ? texto : texto.substr(separador + 1);
  return IguaisSemCaixa(parteNome, nome) || IguaisSemCaixa(texto, nome);
}

// The pidfd pins the process: the executable is checked again through it, and the signal can only
// reach that same process, even if its PID was given to another one since /proc was listed.
bool Encerrar(pid_t pid, std::string_view nome) {
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) return errno == ENOSYS && kill(pid, SIGKILL) == 0;
  const bool encerrado = Corresponde(TextoExecutavel(pid), nome) &&
                         syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0) == 0;
  close(pidfd);
  return encerrado;
}

// The PID an entry of /proc names; 0 for the entries that are not processes.
pid_t PidDaEntrada(std::string_view nome) {
  pid_t pid = 0;
  const auto [fim, erro] = std::from_chars(nome.data(), nome.data() + nome.size(), pid);
  return erro == std::errc() && fim == nome.data() + nome.size() ? pid : 0;
}

}  // namespace

bool FinalizarProcesso(const std::string& nome) noexcept {
  try {
    const std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
    if (!proc) return false;
    const pid_t proprio = getpid();
    bool encerrado = false;
    while (const dirent* entrada = readdir(proc.get())) {
      const pid_t pid = PidDaEntrada(entrada->d_name);
      if (pid > 0 && pid != proprio && Corresponde(TextoExecutavel(pid), nome))
        encerrado = Encerrar(pid, nome);
    }
    return encerrado;
  } catch (...) {
    return false;
  }
}

std::string NomeDoExcel() {
  const char* nome = std::getenv("CALDORIA_PROCESSO_EXCEL");
  return nome != nullptr && *nome != '\0' ? nome : "EXCEL.EXE";
}

}  // namespace caldoria
