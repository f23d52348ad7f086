#include "controller/Sequencia.h"

#include "backup/CopiaDeProdutos.h"
#include "platform/text/Erro.h"
#include "platform/text/Windows1252.h"

namespace caldoria {

namespace {

// The reservation lasts as long as the run's transaction may: from before it starts until the frame
// is left, however it is left.
struct Reserva {
  firebird::Banco* banco;
  explicit Reserva(firebird::Banco* b) : banco(b) {
    if (banco) banco->DefinirReservaDeEscrita({"PRODUTO"});
  }
  ~Reserva() {
    if (banco) banco->DefinirReservaDeEscrita({});
  }
};

}  // namespace

void Sequencia::Passo(const char* fase, const std::function<void()>& trabalho) {
  tela_.Fase(Win1252(fase));
  tela_.Status("");
  tela_.MaximoBarra(0);
  tela_.PosicaoBarra(0);
  tela_.Aguardar(trabalho);
}

void Sequencia::Limpar() {
  tela_.Fase("");
  tela_.Status("");
  tela_.PosicaoBarra(0);
}

void Sequencia::ConferirInterrupcao() {
  if (tela_.Interrompida()) throw Erro(Win1252(kMensagemInterrompida));
}

ResultadoConversao Sequencia::Executar(const Etapas& etapas) {
  copia_.reset();
  aviso_.clear();
  ResultadoConversao resultado;
  std::optional<CopiaDeProdutos> copia;
  try {
    etapas.conferir();
    if (etapas.confirmar && !etapas.confirmar()) {
      resultado.cancelada = true;
      Limpar();
      return resultado;
    }
    ConferirInterrupcao();
    const Reserva reserva(banco_);
    // The start waits up to the lock's bound for another program writing a product.
    Passo("Reservando a tabela de produtos, aguarde!", [&] {
      IniciarTransacao(destino_);
      if (banco_) copia.emplace(pasta_).Iniciar(*banco_);
    });
    Passo("Apagando os produtos antigos, aguarde!", etapas.apagar);
    resultado.produtos = etapas.inserir();
    destino_.Descarregar();
    if (copia) Passo("Concluindo a cópia dos produtos antigos, aguarde!", [&] { copia->Concluir(); });
    ConferirInterrupcao();
    Passo("Gravando as alterações no banco de dados, aguarde!", [&] { ConfirmarTransacao(destino_); });
    tela_.Gravado();
    resultado.sucesso = true;
    Limpar();
  } catch (const std::exception& e) {
    if (copia) copia->Abandonar();
    if (destino_.TransacaoAberta())
      Passo("Desfazendo as alterações, aguarde!", [&] { DesfazerTransacao(destino_); });
    resultado = {};
    resultado.mensagem = etapas.falha(e.what());
    tela_.MostrarErro(resultado.mensagem);
    Limpar();
    return resultado;
  }
  if (copia && copia->Escrita()) {
    copia->Manter();
    if (!copia->Arquivo().empty()) copia_ = copia->Arquivo();
    aviso_ = copia->Aviso();
  }
  resultado.mensagem = etapas.sucesso(resultado.produtos, copia_.has_value());
  tela_.Informacao(resultado.mensagem);
  return resultado;
}

}  // namespace caldoria
