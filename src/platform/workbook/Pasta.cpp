#include "platform/workbook/Pasta.h"

#include <stdexcept>

#include "platform/text/Erro.h"
#include "platform/text/Texto.h"
#include "platform/text/Windows1252.h"

namespace caldoria::workbook {

std::string NomeParaMensagens(const std::string& caminho) {
  return Utf8Valido(caminho) ? Utf8ParaWin1252(caminho) : caminho;
}

std::string MensagemAbaQueNaoExiste(int aba, size_t quantidade, const std::string& nome) {
  return Formatar(
      "A planilha número %d não existe: a pasta%s tem %d planilha(s).",
      {std::to_string(aba), nome.empty() ? std::string() : " '" + nome + "'", std::to_string(quantidade)});
}

Pasta::Pasta(const std::string& caminho, Linhas linhas)
    : nome_(NomeParaMensagens(caminho)), emOrdem_(linhas == Linhas::EmOrdem) {}

const std::vector<std::string>& Pasta::Abas() {
  if (!abas_) Listar(LerAbas());
  return *abas_;
}

std::vector<std::string> Pasta::LerAbas() {
  throw std::logic_error("a workbook format neither listed its worksheets nor reads them");
}

void Pasta::Listar(std::vector<std::string> abas) {
  abas_ = std::move(abas);
  estado_.resize(abas_->size());
}

void Pasta::Aprender(int aba, const Extensao& extensao) {
  if (aba < 1) return;
  if (static_cast<size_t>(aba) > estado_.size()) estado_.resize(static_cast<size_t>(aba));
  std::optional<Extensao>& guardada = estado_[static_cast<size_t>(aba - 1)].extensao;
  if (!guardada) guardada = extensao;
}

Pasta::Aba& Pasta::Conferida(int aba) {
  const size_t quantidade = Abas().size();
  if (aba < 1 || static_cast<size_t>(aba) > quantidade)
    throw Erro(MensagemAbaQueNaoExiste(aba, quantidade, nome_));
  return estado_[static_cast<size_t>(aba - 1)];
}

UltimaCelula Pasta::Ultima(int aba) {
  Aba& estado = Conferida(aba);
  // A format that lists its sheets by reading them all has learnt every extent on the way.
  if (!estado.extensao) estado.extensao = LerAba(aba, nullptr, kMaxLinhas, kMaxLinhas).value_or(Extensao{});
  estado.lida = true;
  return estado.extensao->ultima;
}

int32_t Pasta::Recuo(int aba) {
  if (emOrdem_) {
    Conferida(aba).lida = true;
    return 0;
  }
  Ultima(aba);
  return estado_[static_cast<size_t>(aba - 1)].extensao->recuo;
}

bool Pasta::Lida(int aba) const {
  return aba >= 1 && static_cast<size_t>(aba) <= estado_.size() && estado_[static_cast<size_t>(aba - 1)].lida;
}

void Pasta::Ler(int aba, int32_t ateLinha, LeitorCelulas& leitor) {
  const bool conhecidas = AbasConhecidas();
  int64_t parada = kMaxLinhas;
  if (conhecidas) {
    const Aba& estado = Conferida(aba);
    if (ateLinha < 1) return;
    // Rows in order, or how far back they go known: the reading may stop past `ateLinha` and
    // what may still come back. Else it goes to the sheet's end and learns the extent on the way.
    if (emOrdem_)
      parada = ateLinha;
    else if (estado.extensao)
      parada = int64_t{ateLinha} + estado.extensao->recuo;
  }
  const std::optional<Extensao> lida = LerAba(aba, &leitor, ateLinha, parada);
  // A reading made before the list was known has learnt it, unless the reader stopped it: the
  // sheet is there then.
  if (!conhecidas && !AbasConhecidas()) return;
  Conferida(aba).lida = true;
  if (lida) Aprender(aba, *lida);
}

}  // namespace caldoria::workbook
