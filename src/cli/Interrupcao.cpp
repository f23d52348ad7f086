#include "cli/Interrupcao.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "controller/ExecucaoConversao.h"

namespace caldoria::cli {
namespace {

std::atomic<const termios*> terminalOriginal{nullptr};

// Only calls that are safe while other threads may be anywhere.
void Encerrar(int sinal) {
  if (const termios* original = terminalOriginal.load()) tcsetattr(STDIN_FILENO, TCSANOW, original);
  [[maybe_unused]] ssize_t escritos = write(STDERR_FILENO, "\n", 1);
  escritos = write(STDERR_FILENO, kMensagemInterrompida, std::strlen(kMensagemInterrompida));
  escritos = write(STDERR_FILENO, "\n", 1);
  _exit(128 + sinal);
}

}  // namespace

Interrupcao::Interrupcao() : vigia_({SIGINT, SIGTERM}, Encerrar) {}

void Interrupcao::AoInterromper(std::function<void()> cancelar) {
  if (cancelar)
    vigia_.AoSinal([cancelar = std::move(cancelar)](int) { cancelar(); });
  else
    vigia_.AoSinal(nullptr);
}

void Interrupcao::TerminalAlterado(const termios* original) {
  terminalOriginal = original;
}

}  // namespace caldoria::cli
