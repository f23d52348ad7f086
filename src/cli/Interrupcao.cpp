#include "cli/Interrupcao.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace caldoria::cli {
namespace {

std::atomic<int> sinalRecebido{0};
std::atomic<bool> terminado{false};
std::atomic<const termios*> terminalOriginal{nullptr};

// How long the work gets to end by itself before the watcher ends the process.
constexpr auto kTolerancia = std::chrono::milliseconds(700);

// Only calls that are safe while other threads may be anywhere.
void Encerrar(int sinal) {
  if (const termios* original = terminalOriginal.load()) tcsetattr(STDIN_FILENO, TCSANOW, original);
  const char* mensagem = "\nConversão interrompida; nada foi gravado.\n";
  [[maybe_unused]] const ssize_t escritos = write(STDERR_FILENO, mensagem, std::strlen(mensagem));
  _exit(128 + sinal);
}

}  // namespace

const char* const Interrupcao::kMensagem = "Conversão interrompida; nada foi gravado.";

Interrupcao::Interrupcao() {
  sigemptyset(&sinais_);
  sigaddset(&sinais_, SIGINT);
  sigaddset(&sinais_, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &sinais_, nullptr);
  vigia_ = std::thread([this] { Vigiar(); });
}

Interrupcao::~Interrupcao() {
  terminado = true;
  // Wakes the watcher with a signal of its own; it sees that the command is over and returns.
  pthread_kill(vigia_.native_handle(), SIGTERM);
  vigia_.join();
  {
    std::lock_guard<std::mutex> guarda(trava_);
    cancelar_ = nullptr;
  }
}

void Interrupcao::AoInterromper(std::function<void()> cancelar) {
  std::lock_guard<std::mutex> guarda(trava_);
  cancelar_ = std::move(cancelar);
}

int Interrupcao::Sinal() {
  return sinalRecebido.load();
}

void Interrupcao::Gravado() {
  std::lock_guard<std::mutex> guarda(trava_);
  gravado_ = true;
}

void Interrupcao::TerminalAlterado(const termios* original) {
  terminalOriginal = original;
}

void Interrupcao::Vigiar() {
  int sinal = 0;
  while (sigwait(&sinais_, &sinal) != 0) {
  }
  if (terminado) return;
  sinalRecebido = sinal;
  {
    std::lock_guard<std::mutex> guarda(trava_);
    if (gravado_) return;  // committed: the command finishes and reports its success
    if (cancelar_) cancelar_();
  }
  // The run notices at its next row or when its database call fails, rolls back and ends; a command
  // that waits elsewhere does not, and is ended here.
  const auto limite = std::chrono::steady_clock::now() + kTolerancia;
  while (!terminado && std::chrono::steady_clock::now() < limite)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!terminado) {
    std::lock_guard<std::mutex> guarda(trava_);
    if (!gravado_) Encerrar(sinal);
  }
}

}  // namespace caldoria::cli
