#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/presentation/Apresentacao.h"

namespace caldoria::cli {

// Writes Windows-1252 text to a stream as UTF-8, the terminal's encoding.
void Escrever(std::FILE* saida, std::string_view texto);

// A run seen from a terminal: the outcome on standard output or standard error, the progress on
// standard error when it is a terminal, redrawn as often as the run lets the display catch up.
class ApresentacaoTerminal : public Apresentacao {
 public:
  ApresentacaoTerminal();
  ~ApresentacaoTerminal() override;

  void Fase(const std::string& texto) override;
  void Status(const std::string& texto) override;
  void MaximoBarra(int32_t maximo) override { maximo_ = maximo; }
  void PosicaoBarra(int32_t posicao) override;
  void ProcessarMensagens() override;
  void Alerta(const std::string& texto) override;
  void MostrarErro(const std::string& texto) override;
  void Informacao(const std::string& texto) override;

  // An interrupt of the command ends the run at the next row it shows, and the command says only that
  // it was interrupted; after the success box nothing is undone any more.
  void Vigiar(class Interrupcao& interrupcao) { interrupcao_ = &interrupcao; }
  bool Interrompida() const override;
  void Gravado() override;

  // Where the outcome goes: standard output, or standard error when standard output carries a script.
  std::FILE* Saida() const { return saida_; }
  void MensagensNoErroPadrao() { saida_ = stderr; }
  // The success box is the window's: a command that says what it did in lines of its own shows none.
  // Otherwise the box's first line goes out; the rest is what the command prints itself.
  void SemCaixaDeInformacao() { semInformacao_ = true; }

 private:
  void Apagar();

  bool mostrarProgresso_;
  std::FILE* saida_ = stdout;
  Interrupcao* interrupcao_ = nullptr;
  std::string fase_, status_;
  int32_t maximo_ = 0, posicao_ = 0;
  bool linhaNaTela_ = false;
  bool semInformacao_ = false;
  bool gravado_ = false;  // the run has committed: a signal now waits for it to report
};

// Asks for a password on the terminal without echoing it; nothing when there is no terminal.
std::optional<std::string> PedirSenha(const std::string& usuario);

}  // namespace caldoria::cli
