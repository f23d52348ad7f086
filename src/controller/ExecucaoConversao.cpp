#include "controller/ExecucaoConversao.h"

#include "controller/Sequencia.h"
#include "conversion/ConverterProdutos.h"
#include "conversion/VerificacaoProdutos.h"
#include "excel/CargaDaAba.h"
#include "platform/text/Erro.h"
#include "platform/text/Windows1252.h"

namespace caldoria {

std::string MensagemErroConversao(const std::string& motivo) {
  return Win1252("Houve um erro ao realizar a conversão. Motivo: ") + "\r" + motivo;
}

std::string MensagemErroVerificacao(const std::string& motivo) {
  return Win1252("Houve um erro ao verificar a planilha. Motivo: ") + "\r" + motivo;
}

std::string MensagemErroRestauracao(const std::string& motivo) {
  return Win1252("Houve um erro ao restaurar a cópia. Motivo: ") + "\r" + motivo;
}

std::string MensagemSemBanco() {
  return "Favor escolher o banco de dados do Ventora!";
}

std::string MensagemSucessoConversao(int64_t produtos, bool copiaGuardada) {
  std::string texto =
      Win1252("Conversão concluída com sucesso!") + "\r" +
      (produtos == 1 ? std::string("1 produto gravado.") : std::to_string(produtos) + " produtos gravados.");
  if (copiaGuardada)
    texto += Win1252(
        "\rOs produtos que havia antes ficaram guardados numa cópia: para devolvê-los, use "
        "\"Restaurar…\" na janela ou \"conversor-caldoria restaurar\" na linha de comando.");
  return texto;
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

Etapas EtapasDaConversao(DestinoSql& database, TabelaMemoria& tabela, Apresentacao& tela, Verificacao* achado,
                         std::string aba) {
  Etapas etapas;
  etapas.conferir = [&database, &tabela, &tela, achado, aba = std::move(aba)] {
    (void)database;
    Verificacao verificacao = VerificarProdutos(tabela, tela, aba);
    const bool aprovada = verificacao.Aprovada();
    std::string motivo = aprovada ? std::string() : MotivoDasRecusas(verificacao);
    if (achado) *achado = std::move(verificacao);
    if (!aprovada) throw Erro(motivo);
  };
  etapas.apagar = [&database] { ApagarProdutos(database); };
  etapas.inserir = [&database, &tabela, &tela] { return ConverterProdutos(tabela, database, tela); };
  etapas.sucesso = MensagemSucessoConversao;
  etapas.falha = MensagemErroConversao;
  return etapas;
}

ResultadoConversao ExecutarConversao(DestinoSql& database, TabelaMemoria& tabela, Apresentacao& tela,
                                     std::string aba) {
  Sequencia sequencia(database, tela);
  return sequencia.Executar(EtapasDaConversao(database, tabela, tela, nullptr, std::move(aba)));
}

void CarregarAba(TDMCotrolaExcel& excel, int aba, const std::optional<std::string>& numLinha,
                 TabelaMemoria& tabela, Apresentacao& tela) {
  excel.SelecionarAba(aba);
  if (numLinha)
    CarregarDadosExcel(excel, *numLinha, tabela, tela);
  else
    CarregarAbaInteira(excel, tabela, tela);
}

ResultadoConversao ExecutarRodada(TDMCotrolaExcel& excel, int aba, const std::optional<std::string>& numLinha,
                                  TabelaMemoria& tabela, DestinoSql& database, Apresentacao& tela) {
  CarregarAba(excel, aba, numLinha, tabela, tela);
  return ExecutarConversao(database, tabela, tela, excel.NomeDaAba());
}

}  // namespace caldoria
