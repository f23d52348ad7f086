#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace caldoria {

// What a conversion run shows while it works: the phase caption, the status line, the gauge and
// the tool's message boxes. The window shows them with its controls, the command line on a
// terminal, the tests record them. Texts are Windows-1252.
class Apresentacao {
 public:
  virtual ~Apresentacao() = default;

  virtual void Fase(const std::string& texto) = 0;    // the phase caption ("..." at start)
  virtual void Status(const std::string& texto) = 0;  // the status line
  virtual void MaximoBarra(int32_t maximo) = 0;       // the gauge
  virtual void PosicaoBarra(int32_t posicao) = 0;
  // Lets the display catch up: the window repaints and handles its messages, the terminal redraws.
  // Called between two rows of a long loop, through ProgressoLimitado, which bounds its rate.
  virtual void ProcessarMensagens() {}
  // A run began (true) or ended (false): the window disables its input controls meanwhile.
  virtual void Ocupado(bool) {}
  // Runs one long call that reports nothing while it works (a commit, the deletion of every
  // product), and gives back what it throws. The window keeps repainting meanwhile; the call must not
  // touch the display.
  virtual void Aguardar(const std::function<void()>& trabalho) { trabalho(); }
  // A signal asked the program to end: the run stops before its next step and rolls back.
  virtual bool Interrompida() const { return false; }
  // The run has committed: what is left of it (naming its copy, its box) cannot be undone, and a
  // signal no longer stops it.
  virtual void Gravado() {}

  // Modal message boxes with one button "OK", titled "Alerta", "Erro" and "Informação".
  virtual void Alerta(const std::string& texto) = 0;
  virtual void MostrarErro(const std::string& texto) = 0;
  virtual void Informacao(const std::string& texto) = 0;
};

// The gauge as the loops drive it: a maximum, a position that starts at 0 and advances by one.
class Barra {
 public:
  explicit Barra(Apresentacao& tela) : tela_(tela) {}
  // A negative maximum is refused, as the gauge control refuses it.
  void Iniciar(int32_t maximo);
  void Avancar() { tela_.PosicaoBarra(++posicao_); }
  void Zerar() { tela_.PosicaoBarra(posicao_ = 0); }

 private:
  Apresentacao& tela_;
  int32_t posicao_ = 0;
};

// "Processando Registro 7 de 120", or without a total "Processando Registro 7". The text is kept
// in one buffer, written anew for every row of a long loop.
class TextoProgresso {
 public:
  const std::string& operator()(int64_t atual, int64_t total = -1);

 private:
  std::string texto_;
};

}  // namespace caldoria
