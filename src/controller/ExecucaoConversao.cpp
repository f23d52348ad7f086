#include "controller/ExecucaoConversao.h"

#include "conversion/ConverterProdutos.h"
#include "conversion/VerificacaoProdutos.h"
#include "excel/CopiaPlanilha.h"
#include "platform/text/Erro.h"
#include "platform/text/Windows1252.h"

namespace caldoria {

std::string MensagemErroConversao(const std::string& motivo) {
  return Win1252("Houve um erro ao realizar a conversão. Motivo: ") + "\r" + motivo;
}

void IniciarTransacao(DestinoSql& database) {
  if (!database.TransacaoAberta()) database.IniciarTransacao();
}

void ConfirmarTransacao(DestinoSql& database) {
  if (database.TransacaoAberta()) database.Confirmar();
}

void DesfazerTransacao(DestinoSql& database) {
  if (database.TransacaoAberta()) database.Desfazer();
}

ResultadoConversao ExecutarConversao(DestinoSql& database, TabelaMemoria& tabela, Apresentacao& tela) {
  ResultadoConversao resultado;
  try {
    // Every row is checked before the transaction starts: a refused value leaves the database alone.
    if (const Verificacao verificacao = VerificarProdutos(tabela, tela); !verificacao.Aprovada())
      throw Erro(MotivoDasRecusas(verificacao));
    IniciarTransacao(database);
    resultado.produtos = ConverterProdutos(tabela, database, tela);
    tela.Aguardar([&] { ConfirmarTransacao(database); });
    resultado.sucesso = true;
    resultado.mensagem = Win1252("Conversão concluída com sucesso!");
    tela.Informacao(resultado.mensagem);
  } catch (const std::exception& e) {
    tela.Aguardar([&] { DesfazerTransacao(database); });
    resultado = {};
    resultado.mensagem = MensagemErroConversao(e.what());
    tela.MostrarErro(resultado.mensagem);
    tela.Fase("");
    tela.Status("");
    tela.PosicaoBarra(0);
  }
  return resultado;
}

ResultadoConversao ExecutarRodada(TDMCotrolaExcel& excel, int aba, const std::optional<std::string>& numLinha,
                                  TabelaMemoria& tabela, DestinoSql& database, Apresentacao& tela) {
  excel.SelecionarAba(aba);
  if (numLinha)
    CarregarDadosExcel(excel, *numLinha, tabela, tela);
  else
    CarregarPlanilhaInteira(excel, tabela, tela);
  return ExecutarConversao(database, tabela, tela);
}

}  // namespace caldoria
