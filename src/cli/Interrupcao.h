#pragma once

#include <termios.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace caldoria::cli {

// The command owns SIGINT and SIGTERM, whatever the client library installs for itself: both are
// blocked in every thread from the start, and one watcher thread waits for them. An interrupt
// cancels the database call in progress, so the run rolls back and ends; where the command waits
// outside the database (a password prompt, a server that does not answer, a pipe that gives
// nothing), the watcher ends the process itself after a moment. Either way the terminal's echo is
// restored and the command says "Conversão interrompida; nada foi gravado.", and exits 130 (SIGINT)
// or 143 (SIGTERM).
class Interrupcao {
 public:
  // Before any other thread exists, so that every later one inherits the blocked signals.
  Interrupcao();
  ~Interrupcao();
  Interrupcao(const Interrupcao&) = delete;
  Interrupcao& operator=(const Interrupcao&) = delete;

  // What cancels the work in progress: called from the watcher thread, so it must be safe there.
  void AoInterromper(std::function<void()> cancelar);
  // The signal that arrived, 0 while none has.
  static int Sinal();
  // The exit code of an interrupted command.
  static int Codigo() { return 128 + Sinal(); }
  // The run has committed: what remains cannot be undone, and the command is left to finish.
  void Gravado();

  // The terminal settings to put back if the command ends while they are changed (no echo at the
  // password prompt); nullptr when there is nothing to put back.
  static void TerminalAlterado(const termios* original);

  static const char* const kMensagem;

 private:
  void Vigiar();

  sigset_t sinais_{};
  std::mutex trava_;
  std::function<void()> cancelar_;
  bool gravado_ = false;
  std::thread vigia_;
};

}  // namespace caldoria::cli
