#include "conversion/ConverterProdutos.h"

#include "conversion/TConverteProduto.h"
#include "platform/text/Erro.h"
#include "platform/text/Numeros.h"
#include "platform/text/Texto.h"
#include "platform/text/Windows1252.h"

namespace caldoria {

std::string PontoParaVirgula(std::string_view entrada) {
  std::string texto = entrada.empty() ? "0,00" : std::string(entrada);
  for (size_t p; (p = texto.find('.')) != std::string::npos;)
    texto = Aparar(texto.substr(0, p) + "," + texto.substr(p + 1, 50));
  return texto;
}

std::optional<double> LerPreco(std::string_view texto) {
  if (ApararVista(texto).empty()) return std::nullopt;
  try {
    return TextoParaDouble(PontoParaVirgula(texto), ',');
  } catch (const Erro&) {
    // The reader's text quotes the price with its dots made commas: the operator's is the sheet's.
    throw Erro(Formatar("Coluna %s, '%s': %s.", {kColunaPreco.letra, texto, Win1252(kPrecoNaoENumero)}));
  }
}

void ConferirColunas(const TabelaMemoria& tabela, std::string_view aba) {
  if (tabela.QuantidadeRegistros() <= kLinhasCabecalho) return;  // no product, no column read
  const size_t colunas = tabela.QuantidadeCampos();
  if (colunas >= 6) return;  // column F, the price, the last one read
  const std::string quantas = colunas == 0   ? std::string("nenhuma coluna")
                              : colunas == 1 ? Win1252("só 1 coluna")
                                             : Win1252("só ") + std::to_string(colunas) + " colunas";
  throw Erro(Formatar(
      "A aba '%s' tem %s, mas a lista de produtos precisa de pelo menos seis: a descrição na coluna C e o "
      "preço na coluna F. Escolha a aba da lista de produtos, ou complete as colunas na planilha, e "
      "converta de novo.",
      {aba, quantas}));
}

void ConferirQuantidade(int32_t registros) {
  if (registros - kLinhasCabecalho > kMaxProdutos)
    throw Erro(
        Formatar("A lista tem %d produtos, mas o código do produto tem seis dígitos: cabem no máximo "
                 "999999 produtos.",
                 {std::to_string(registros - kLinhasCabecalho)}));
}

void ApagarProdutos(DestinoSql& database) {
  TConverteProduto(database).ApagarProdutos();
}

int64_t ConverterProdutos(TabelaMemoria& tabela, DestinoSql& database, Apresentacao& tela) {
  TConverteProduto produto(database);
  tela.Fase(Win1252("Convertendo Produtos, Aguarde!"));
  const int32_t total = tabela.QuantidadeRegistros();
  ConferirQuantidade(total);
  Barra barra(tela);
  barra.Iniciar(total);

  // A refusal names the sheet's row of its product; one held back to travel with later products is
  // told when they go, counting back from the last one sent.
  const auto linha = [](int64_t produto) {
    return Formatar("Linha %d da planilha.", {std::to_string(produto + kLinhasCabecalho)});
  };
  const auto recusado = [&](const std::exception& e, int64_t ultimoEnviado) {
    const auto* adiada = dynamic_cast<const FalhaAdiada*>(&e);
    return Erro(std::string(e.what()) + "\n" +
                linha(adiada ? ultimoEnviado - static_cast<int64_t>(adiada->Seguintes()) : ultimoEnviado));
  };
  tabela.Primeiro();
  TextoProgresso progresso;
  int64_t n = 1;
  size_t campoDescricao = 0, campoPreco = 0;
  while (!tabela.Fim()) {
    tela.Status(progresso(n, total));
    tela.ProcessarMensagens();
    if (n == 1) {
      for (int i = 0; i < kLinhasCabecalho; ++i) tabela.Proximo();
      // A sheet of headings alone has no product.
      if (tabela.Fim()) break;
      campoDescricao = tabela.IndiceCampo(kColunaDescricao.campo);
      campoPreco = tabela.IndiceCampo(kColunaPreco.campo);
    }
    try {
      produto.SetCODPROD(Primeiros(ZerosEsquerda(std::to_string(n), 6), 6));
      produto.SetDESCRICAO(tabela.Texto(campoDescricao));
      if (const auto preco = LerPreco(tabela.Texto(campoPreco))) produto.SetPRECO(*preco);
      produto.SetTIPOPROD("R");
      produto.SetCodTipoProduto("00");
      produto.SetATIVO("S");
      produto.Gravar();
    } catch (const std::exception& e) {
      throw recusado(e, n);
    }
    tabela.Proximo();
    barra.Avancar();
    ++n;
  }

  try {
    database.Descarregar();
  } catch (const std::exception& e) {
    throw recusado(e, n - 1);
  }

  tela.Fase("");
  tela.Status("");
  barra.Zerar();
  return n - 1;
}

}  // namespace caldoria
