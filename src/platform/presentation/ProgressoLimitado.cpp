#include "platform/presentation/ProgressoLimitado.h"

namespace caldoria {

// The new caption shows at the next pass, with the new phase's first row.
void ProgressoLimitado::Fase(const std::string& texto) {
  Mostrar();  // the last row of the phase that ends
  tela_.Fase(texto);
}

void ProgressoLimitado::Status(const std::string& texto) {
  status_.assign(texto);
  statusPendente_ = true;
}

void ProgressoLimitado::MaximoBarra(int32_t maximo) {
  maximo_ = maximo;
  maximoPendente_ = true;
}

void ProgressoLimitado::PosicaoBarra(int32_t posicao) {
  posicao_ = posicao;
  posicaoPendente_ = true;
}

void ProgressoLimitado::ProcessarMensagens() {
  if (std::chrono::steady_clock::now() - intervalo_ >= ultimaVez_) Mostrar();
}

void ProgressoLimitado::Mostrar() {
  Descarregar();
  tela_.ProcessarMensagens();
  ultimaVez_ = std::chrono::steady_clock::now();
}

// The maximum before the position: a gauge clamps or resets a position outside its range.
void ProgressoLimitado::Descarregar() {
  if (maximoPendente_) tela_.MaximoBarra(maximo_);
  if (posicaoPendente_) tela_.PosicaoBarra(posicao_);
  if (statusPendente_) tela_.Status(status_);
  maximoPendente_ = posicaoPendente_ = statusPendente_ = false;
}

void ProgressoLimitado::Ocupado(bool ocupado) {
  Descarregar();
  tela_.Ocupado(ocupado);
}

void ProgressoLimitado::Aguardar(const std::function<void()>& trabalho) {
  Mostrar();
  tela_.Aguardar(trabalho);
  ultimaVez_ = std::chrono::steady_clock::now();
}

void ProgressoLimitado::Alerta(const std::string& texto) {
  Descarregar();
  tela_.Alerta(texto);
}

void ProgressoLimitado::MostrarErro(const std::string& texto) {
  Descarregar();
  tela_.MostrarErro(texto);
}

void ProgressoLimitado::Informacao(const std::string& texto) {
  Descarregar();
  tela_.Informacao(texto);
}

}  // namespace caldoria
