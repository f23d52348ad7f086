#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/presentation/Apresentacao.h"

namespace caldoria {

// How often a run lets the display catch up: often enough to look live and to repaint well within
// 100 ms, seldom enough that showing costs next to nothing beside the work.
inline constexpr std::chrono::milliseconds kIntervaloProgresso{25};

// Stands between a run and what shows it, so that the loops may report every row: the status line
// and the gauge are kept here and handed on at most once an interval, each time followed by a pass
// of the display's messages. A new phase, a message box and the end of a run hand on what is kept
// first, so the last row of every phase is always shown.
class ProgressoLimitado : public Apresentacao {
 public:
  ProgressoLimitado(Apresentacao& tela, std::chrono::milliseconds intervalo = kIntervaloProgresso)
      : tela_(tela), intervalo_(intervalo) {}

  void Fase(const std::string& texto) override;
  void Status(const std::string& texto) override;
  void MaximoBarra(int32_t maximo) override;
  void PosicaoBarra(int32_t posicao) override;
  void ProcessarMensagens() override;
  void Ocupado(bool ocupado) override;
  void Aguardar(const std::function<void()>& trabalho) override;
  bool Interrompida() const override { return tela_.Interrompida(); }
  void Gravado() override { tela_.Gravado(); }
  void Alerta(const std::string& texto) override;
  void MostrarErro(const std::string& texto) override;
  void Informacao(const std::string& texto) override;

  // Hands on what is kept and lets the display catch up, whatever the time.
  void Mostrar();

 private:
  void Descarregar();

  Apresentacao& tela_;
  std::chrono::milliseconds intervalo_;
  std::chrono::steady_clock::time_point ultimaVez_ = std::chrono::steady_clock::time_point::min();
  std::string status_;
  int32_t maximo_ = 0, posicao_ = 0;
  bool statusPendente_ = false, maximoPendente_ = false, posicaoPendente_ = false;
};

}  // namespace caldoria
