#include "controller/ResumoDaConversao.h"

#include <algorithm>
#include <cstdio>

#include "conversion/ConverterProdutos.h"
#include "platform/text/Texto.h"
#include "platform/text/Windows1252.h"

namespace caldoria {

namespace {

// 1234.5 as the operator writes it: "1234,50".
std::string Preco(double preco) {
  char texto[64];
  std::snprintf(texto, sizeof texto, "%.2f", preco);
  std::string s = texto;
  std::replace(s.begin(), s.end(), '.', ',');
  return s;
}

// "1 produto" or "3 produtos".
std::string Produtos(int64_t n) {
  return std::to_string(n) + (n == 1 ? " produto" : " produtos");
}

std::string Linha(const ProdutoPrevisto& p) {
  return "  " + p.codigo + "  " + (p.descricao.empty() ? Win1252("(sem descrição)") : p.descricao) + "  " +
         Preco(p.preco) + "\n";
}

}  // namespace

int64_t ResumoDaConversao::ProdutosAlemDaUltimaLinha() const {
  const int64_t alem = int64_t{ultimaLinhaLida} - std::max<int64_t>(ultimaLinhaUsada, kLinhasCabecalho);
  return std::clamp<int64_t>(alem, 0, verificacao.produtos);
}

std::string TextoDaConfirmacao(const ResumoDaConversao& resumo) {
  const Verificacao& v = resumo.verificacao;
  std::string texto = Formatar("Banco de dados: %s\nPlanilha: %s\n", {resumo.banco, resumo.aba});
  if (const auto atuais = resumo.produtosAtuais)
    texto += *atuais == 0 ? Win1252("O banco não tem produtos hoje.\n")
             : *atuais == 1
                 ? Win1252("O banco tem hoje 1 produto, que será apagado.\n")
                 : Formatar("O banco tem hoje %s, que serão todos apagados.\n", {Produtos(*atuais)});
  texto += Formatar("A planilha dá %s (linhas %d a %d; a última linha usada da planilha é a %d).\n",
                    {Produtos(v.produtos), std::to_string(kLinhasCabecalho + 1),
                     std::to_string(resumo.ultimaLinhaLida), std::to_string(resumo.ultimaLinhaUsada)});
  if (!resumo.verificacao.primeiros.empty()) {
    texto +=
        Win1252(resumo.verificacao.primeiros.size() == 1 ? "O produto que será gravado:\n"
                                                         : "Os primeiros produtos que serão gravados:\n");
    for (const ProdutoPrevisto& p : resumo.verificacao.primeiros) texto += Linha(p);
  }
  if (resumo.verificacao.ultimo) texto += Win1252("O último produto:\n") + Linha(*resumo.verificacao.ultimo);
  std::string avisos;
  if (v.produtos == 0)
    avisos += Win1252(
        "Atenção: a planilha não dá nenhum produto: todos os produtos do banco serão apagados e "
        "nenhum será gravado. Confira a planilha e a última linha escolhida.\n");
  if (resumo.verificacao.semDescricao > 0)
    avisos += Formatar(resumo.verificacao.semDescricao == 1
                           ? "Atenção: %s ficará sem descrição (coluna C vazia).\n"
                           : "Atenção: %s ficarão sem descrição (coluna C vazia).\n",
                       {Produtos(resumo.verificacao.semDescricao)});
  if (const int64_t alem = resumo.ProdutosAlemDaUltimaLinha(); alem > 0) {
    const std::string lida = std::to_string(resumo.ultimaLinhaLida),
                      usada = std::to_string(resumo.ultimaLinhaUsada), n = std::to_string(alem);
    avisos += alem == 1 ? Formatar(
                              "Atenção: a última linha escolhida (%d) passa 1 linha da última linha usada da "
                              "planilha (%d): 1 produto ficaria em branco. Escolha a última linha %d para "
                              "não gravá-lo.\n",
                              {lida, usada, usada})
                        : Formatar(
                              "Atenção: a última linha escolhida (%d) passa %d linhas da última linha usada "
                              "da planilha (%d): %d produtos ficariam em branco. Escolha a última linha %d "
                              "para não gravá-los.\n",
                              {lida, n, usada, n, usada});
  }
  if (!v.Aprovada())
    avisos +=
        Formatar(v.totalRecusas == 1
                     ? "A planilha tem 1 valor que não pode ser gravado: a conversão não será feita.\n"
                     : "A planilha tem %d valores que não podem ser gravados: a conversão não será feita.\n",
                 {std::to_string(v.totalRecusas)});
  if (!avisos.empty()) texto += "\n" + avisos;
  if (!texto.empty() && texto.back() == '\n') texto.pop_back();
  return texto;
}

}  // namespace caldoria
