#include "conversion/VerificacaoProdutos.h"

#include "conversion/ConverterProdutos.h"
#include "conversion/TConverteProduto.h"
#include "platform/text/Texto.h"
#include "platform/text/Windows1252.h"

namespace caldoria {
namespace {

constexpr int64_t kPassoProgresso = 256;

// The cell's text escaped as the listings escape theirs, and a NUL too, which would end it unseen.
std::string Visivel(std::string_view texto) {
  std::string visivel;
  visivel.reserve(texto.size());
  for (const char c : texto) {
    switch (c) {
      case '\\':
        visivel += "\\\\";
        break;
      case '\t':
        visivel += "\\t";
        break;
      case '\r':
        visivel += "\\r";
        break;
      case '\n':
        visivel += "\\n";
        break;
      case '\0':
        visivel += "\\0";
        break;
      default:
        visivel += c;
    }
  }
  return visivel;
}

// "1 valor ... recusado" or "3 valores ... recusados": the count and the noun's number.
std::string Valores(int64_t n) {
  return std::to_string(n) + (n == 1 ? " valor" : " valores");
}

// The product's code as the mapping makes it.
std::string Codigo(int64_t n) {
  return Primeiros(ZerosEsquerda(std::to_string(n), 6), 6);
}

}  // namespace

Verificacao VerificarProdutos(TabelaMemoria& tabela, Apresentacao& tela, std::string_view aba) {
  Verificacao verificacao;
  const int32_t total = tabela.QuantidadeRegistros();
  ConferirQuantidade(total);
  if (total <= kLinhasCabecalho) return verificacao;  // a sheet of headings alone has no product
  ConferirColunas(tabela, aba);
  const size_t campoDescricao = tabela.IndiceCampo(kColunaDescricao.campo),
               campoPreco = tabela.IndiceCampo(kColunaPreco.campo);
  const auto recusar = [&](int64_t linha, const ColunaLida& coluna, std::string_view texto,
                           const char* motivoUtf8) {
    if (verificacao.totalRecusas++ < static_cast<int64_t>(kRecusasGuardadas))
      verificacao.recusas.push_back({linha, coluna.letra, std::string(texto), Win1252(motivoUtf8)});
  };

  tela.Fase(Win1252("Verificando Produtos, Aguarde!"));
  Barra barra(tela);
  barra.Iniciar(total);
  TextoProgresso progresso;
  tabela.Primeiro();
  for (int i = 0; i < kLinhasCabecalho; ++i) tabela.Proximo();
  // The record's own rules, value by value: what its setters make of a cell and what its statement
  // takes. Only the cells the mapping reads can be refused; its other values are fixed.
  std::string descricao, ultimaDescricao;
  double ultimoPreco = 0;
  int64_t n = 1;
  for (; !tabela.Fim(); tabela.Proximo(), ++n) {
    // A row is checked in a fraction of the time it takes to write: the count moves every
    // kPassoProgresso rows, which is still far more often than the screen shows it.
    if (n % kPassoProgresso == 1) {
      tela.Status(progresso(n, total));
      tela.ProcessarMensagens();
    }
    const int64_t linha = n + kLinhasCabecalho;
    const std::string_view textoDescricao = tabela.Texto(campoDescricao);
    TConverteProduto::Ajustar(product::Col::DESCRICAO, textoDescricao, descricao);
    if (!TConverteProduto::TextoGravavel(descricao))
      recusar(linha, kColunaDescricao, textoDescricao,
              "o texto tem o caractere nulo (código 0), que o banco de dados não grava");
    if (descricao.empty()) ++verificacao.semDescricao;
    const std::string_view textoPreco = tabela.Texto(campoPreco);
    double preco = 0;
    try {
      preco = LerPreco(textoPreco).value_or(0);
    } catch (const std::exception&) {
      recusar(linha, kColunaPreco, textoPreco, kPrecoNaoENumero);
    }
    // The last product is only known at the end: each one past the first few is held until the next.
    if (n <= static_cast<int64_t>(kPrimeirosPrevistos)) {
      verificacao.primeiros.push_back({Codigo(n), descricao, preco});
    } else {
      ultimaDescricao.swap(descricao);
      ultimoPreco = preco;
    }
    barra.Avancar();
  }
  verificacao.produtos = n - 1;
  if (verificacao.produtos > static_cast<int64_t>(kPrimeirosPrevistos))
    verificacao.ultimo =
        ProdutoPrevisto{Codigo(verificacao.produtos), std::move(ultimaDescricao), ultimoPreco};
  // Refusals stop the run, whose error box shows over the last row checked; else the conversion's
  // phase starts from a clear line.
  if (verificacao.Aprovada()) {
    tela.Status("");
    barra.Zerar();
  } else {
    tela.Status(progresso(n - 1, total));
  }
  return verificacao;
}

std::string MotivoDasRecusas(const Verificacao& verificacao) {
  const int64_t total = verificacao.totalRecusas;
  std::string motivo =
      Formatar(total == 1 ? "A planilha tem %s que não pode ser gravado; nenhum produto foi apagado. "
                            "Corrija-o na planilha e converta de novo:"
                          : "A planilha tem %s que não podem ser gravados; nenhum produto foi "
                            "apagado. Corrija-os na planilha e converta de novo:",
               {Valores(total)});
  for (const Recusa& r : verificacao.recusas)
    motivo += Formatar("\nLinha %d, coluna %s, '%s': %s.",
                       {std::to_string(r.linha), r.coluna, Visivel(r.texto), r.motivo});
  if (const int64_t mais = total - static_cast<int64_t>(verificacao.recusas.size()); mais > 0)
    motivo += "\ne mais " + Valores(mais) + (mais == 1 ? " recusado." : " recusados.");
  return motivo;
}

}  // namespace caldoria
