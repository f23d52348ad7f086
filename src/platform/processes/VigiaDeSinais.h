#pragma once

#include <signal.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <thread>

namespace caldoria {

// The process owns its signals of ending, whatever a library installs for itself (the Firebird client
// takes SIGINT and SIGTERM to shut its connections down, and the process then goes on without them):
// they are blocked in every thread from the start, and one watcher thread waits for them. A signal
// calls what cancels the work in progress; the work then ends by itself, and the process exits with
// 128 + the signal. Where it waits outside any cancellable call (a prompt, a server that does not
// answer), the watcher ends the process itself after kTolerancia, through `encerrar`.
class VigiaDeSinais {
 public:
  // The last resort, on the watcher thread while others may be anywhere: only async-signal-safe
  // calls, ending in _exit.
  using Encerrar = void (*)(int sinal);
  static constexpr std::chrono::milliseconds kTolerancia{700};

  // Before any other thread exists, so that every later one inherits the blocked signals.
  VigiaDeSinais(std::initializer_list<int> sinais, Encerrar encerrar);
  // The work is over: the watcher returns.
  ~VigiaDeSinais();
  VigiaDeSinais(const VigiaDeSinais&) = delete;
  VigiaDeSinais& operator=(const VigiaDeSinais&) = delete;

  // What cancels the work in progress, given the signal: called from the watcher thread, so it must
  // be safe there. None: the watcher only waits for the work to end.
  void AoSinal(std::function<void(int sinal)> cancelar);
  // The work has committed (true): what remains cannot be undone, and it is left to finish. False
  // when new work begins, which a signal cancels again.
  void Gravado(bool gravado = true);

  // The signal that arrived, 0 while none has.
  static int Sinal();
  // The exit status of a process ended by it: 128 + the signal.
  static int Codigo() { return 128 + Sinal(); }

 private:
  void Vigiar();

  sigset_t sinais_{};
  Encerrar encerrar_;
  std::mutex trava_;
  std::function<void(int)> cancelar_;
  bool gravado_ = false;
  std::thread vigia_;
};

}  // namespace caldoria
