#pragma once

#include <termios.h>

#include <functional>

#include "platform/processes/VigiaDeSinais.h"

namespace caldoria::cli {

// The command owns SIGINT and SIGTERM (VigiaDeSinais): an interrupt cancels the database call in
// progress, so the run rolls back and ends; where the command waits outside the database (a password
// prompt, a server that does not answer, a pipe that gives nothing), the process is ended after a
// moment. Either way the terminal's echo is restored and the command says "Conversão interrompida;
// nada foi gravado.", and exits 130 (SIGINT) or 143 (SIGTERM).
class Interrupcao {
 public:
  // Before any other thread exists, so that every later one inherits the blocked signals.
  Interrupcao();

  // What cancels the work in progress: called from the watcher thread, so it must be safe there.
  void AoInterromper(std::function<void()> cancelar);
  // The signal that arrived, 0 while none has.
  static int Sinal() { return VigiaDeSinais::Sinal(); }
  // The exit code of an interrupted command.
  static int Codigo() { return VigiaDeSinais::Codigo(); }
  // The run has committed: what remains cannot be undone, and the command is left to finish.
  void Gravado() { vigia_.Gravado(); }

  // The terminal settings to put back if the command ends while they are changed (no echo at the
  // password prompt); nullptr when there is nothing to put back.
  static void TerminalAlterado(const termios* original);

 private:
  VigiaDeSinais vigia_;
};

}  // namespace caldoria::cli
