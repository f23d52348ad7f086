#include "platform/processes/VigiaDeSinais.h"

#include <pthread.h>

#include <atomic>

namespace caldoria {
namespace {

std::atomic<int> sinalRecebido{0};
std::atomic<bool> terminado{false};

}  // namespace

VigiaDeSinais::VigiaDeSinais(std::initializer_list<int> sinais, Encerrar encerrar) : encerrar_(encerrar) {
  sigemptyset(&sinais_);
  for (const int sinal : sinais) sigaddset(&sinais_, sinal);
  pthread_sigmask(SIG_BLOCK, &sinais_, nullptr);
  terminado = false;
  vigia_ = std::thread([this] { Vigiar(); });
}

VigiaDeSinais::~VigiaDeSinais() {
  terminado = true;
  // Wakes the watcher with a signal it waits for; it sees that the work is over and returns.
  int algum = SIGTERM;
  for (int s = 1; s < NSIG; ++s)
    if (sigismember(&sinais_, s) == 1) {
      algum = s;
      break;
    }
  pthread_kill(vigia_.native_handle(), algum);
  vigia_.join();
  std::lock_guard<std::mutex> guarda(trava_);
  cancelar_ = nullptr;
}

void VigiaDeSinais::AoSinal(std::function<void(int)> cancelar) {
  std::lock_guard<std::mutex> guarda(trava_);
  cancelar_ = std::move(cancelar);
}

int VigiaDeSinais::Sinal() {
  return sinalRecebido.load();
}

void VigiaDeSinais::Gravado(bool gravado) {
  std::lock_guard<std::mutex> guarda(trava_);
  gravado_ = gravado;
}

void VigiaDeSinais::Vigiar() {
  int sinal = 0;
  while (sigwait(&sinais_, &sinal) != 0) {
  }
  if (terminado) return;
  sinalRecebido = sinal;
  {
    std::lock_guard<std::mutex> guarda(trava_);
    if (gravado_) return;  // committed: the work finishes and reports its success
    if (cancelar_) cancelar_(sinal);
  }
  // The work notices at its next step or when its database call fails, and ends; work that waits
  // elsewhere does not, and is ended here.
  const auto limite = std::chrono::steady_clock::now() + kTolerancia;
  while (!terminado && std::chrono::steady_clock::now() < limite)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!terminado) {
    std::lock_guard<std::mutex> guarda(trava_);
    if (!gravado_) encerrar_(sinal);
  }
}

}  // namespace caldoria
