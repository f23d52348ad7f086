#include "cli/Terminal.h"

#include <termios.h>
#include <unistd.h>

#include <iostream>

#include "cli/Interrupcao.h"
#include "controller/ExecucaoConversao.h"
#include "platform/text/Erro.h"
#include "platform/text/Windows1252.h"

namespace caldoria::cli {

void Escrever(std::FILE* saida, std::string_view texto) {
  const std::string utf8 = Win1252ParaUtf8(texto);
  std::fwrite(utf8.data(), 1, utf8.size(), saida);
}

ApresentacaoTerminal::ApresentacaoTerminal() : mostrarProgresso_(isatty(STDERR_FILENO) != 0) {}

ApresentacaoTerminal::~ApresentacaoTerminal() {
  Apagar();
}

void ApresentacaoTerminal::Fase(const std::string& texto) {
  fase_ = texto;
}

void ApresentacaoTerminal::Status(const std::string& texto) {
  status_ = texto;
}

void ApresentacaoTerminal::PosicaoBarra(int32_t posicao) {
  posicao_ = posicao;
}

bool ApresentacaoTerminal::Interrompida() const {
  return interrupcao_ != nullptr && !gravado_ && Interrupcao::Sinal() != 0;
}

void ApresentacaoTerminal::Gravado() {
  gravado_ = true;
  if (interrupcao_ != nullptr) interrupcao_->Gravado();
}

// The run's progress reaches here at a bounded rate: every call redraws the line.
void ApresentacaoTerminal::ProcessarMensagens() {
  if (Interrompida()) throw Erro(Win1252(kMensagemInterrompida));
  if (!mostrarProgresso_) return;
  std::string linha = fase_;
  if (!status_.empty()) linha += "  " + status_;
  if (maximo_ > 0) linha += "  " + std::to_string(static_cast<int64_t>(posicao_) * 100 / maximo_) + "%";
  std::fputs("\r\033[K", stderr);
  Escrever(stderr, linha);
  std::fflush(stderr);
  linhaNaTela_ = !linha.empty();
}

void ApresentacaoTerminal::Apagar() {
  if (linhaNaTela_) std::fputs("\r\033[K", stderr);
  linhaNaTela_ = false;
}

void ApresentacaoTerminal::Alerta(const std::string& texto) {
  Apagar();
  Escrever(stderr, texto + "\n");
}

void ApresentacaoTerminal::MostrarErro(const std::string& texto) {
  Apagar();
  if (Interrompida()) {
    Escrever(stderr, Win1252(kMensagemInterrompida) + "\n");
    return;
  }
  // The message box breaks its line with a carriage return; a terminal wants a line feed.
  std::string linhas = texto;
  for (char& c : linhas)
    if (c == '\r') c = '\n';
  Escrever(stderr, linhas + "\n");
}

void ApresentacaoTerminal::Informacao(const std::string& texto) {
  if (interrupcao_ != nullptr) interrupcao_->Gravado();
  Apagar();
  if (semInformacao_) return;
  Escrever(saida_, texto.substr(0, texto.find('\r')) + "\n");
}

std::optional<std::string> PedirSenha(const std::string& usuario) {
  if (!isatty(STDIN_FILENO)) return std::nullopt;
  Escrever(stderr, Win1252("Senha do usuário ") + usuario + ": ");
  termios antes{};
  tcgetattr(STDIN_FILENO, &antes);
  termios semEco = antes;
  semEco.c_lflag &= ~ECHO;
  Interrupcao::TerminalAlterado(&antes);  // an interrupt at the prompt gives the echo back
  tcsetattr(STDIN_FILENO, TCSANOW, &semEco);
  std::string senha;
  const bool lida = static_cast<bool>(std::getline(std::cin, senha));
  tcsetattr(STDIN_FILENO, TCSANOW, &antes);
  Interrupcao::TerminalAlterado(nullptr);
  std::fputs("\n", stderr);
  if (!lida) return std::nullopt;
  return senha;
}

}  // namespace caldoria::cli
