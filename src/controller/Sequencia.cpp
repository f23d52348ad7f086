#include "controller/Sequencia.h"

#include "backup/CopiaDeProdutos.h"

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

ResultadoConversao Sequencia::Executar(const Etapas& etapas) {
  copia_.reset();
  aviso_.clear();
  ResultadoConversao resultado;
  std::optional<CopiaDeProdutos> copia;
  try {
    etapas.conferir();
    if (etapas.confirmar && !etapas.confirmar()) {
      resultado.cancelada = true;
      tela_.Fase("");
      tela_.Status("");
      tela_.PosicaoBarra(0);
      return resultado;
    }
    const Reserva reserva(banco_);
    IniciarTransacao(destino_);
    if (banco_) copia.emplace(pasta_).Iniciar(*banco_);
    etapas.apagar();
    resultado.produtos = etapas.inserir();
    destino_.Descarregar();
    if (copia) tela_.Aguardar([&] { copia->Concluir(); });
    tela_.Aguardar([&] { ConfirmarTransacao(destino_); });
    resultado.sucesso = true;
  } catch (const std::exception& e) {
    if (copia) copia->Abandonar();
    tela_.Aguardar([&] { DesfazerTransacao(destino_); });
    resultado = {};
    resultado.mensagem = etapas.falha(e.what());
    tela_.MostrarErro(resultado.mensagem);
    tela_.Fase("");
    tela_.Status("");
    tela_.PosicaoBarra(0);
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
