#include "excel/CargaDaAba.h"

#include <charconv>

#include "platform/text/Erro.h"
#include "platform/text/Texto.h"
#include "platform/text/Windows1252.h"

namespace caldoria {
namespace {

// Copies rows 1 to `linhas` (the sheet's last used row when not given).
void Copiar(TDMCotrolaExcel& excel, std::optional<int32_t> linhas, TabelaMemoria& tabela,
            Apresentacao& tela) {
  // Without a last row the count has no total from the first row to the last: one form per run.
  const int64_t totalMostrado = linhas.value_or(-1);
  Barra barra(tela);
  barra.Iniciar(linhas.value_or(0));
  tela.Fase(Win1252("Carregando dados do Excel, aguarde!"));

  tabela.Fechar();
  tabela.LimparDefinicoes();
  tabela.Criar();
  // The fields "1" to the last used column. The reading that stages the rows is the one that finds
  // the last column, so fields are added as columns appear and completed at the end.
  const auto camposAte = [&](int32_t coluna) {
    for (auto c = static_cast<int32_t>(tabela.QuantidadeCampos()) + 1; c <= coluna; ++c)
      tabela.AdicionarCampo(std::to_string(c), kTamanhoCampoStaging);
  };

  // Rows come from the reader in order; the rows it has no cell for are staged empty.
  TextoProgresso progresso;
  int32_t atual = 0;
  const auto avancarAte = [&](int32_t linha) {
    while (atual < linha) {
      if (atual > 0) {
        tabela.Gravar();
        barra.Avancar();
      }
      ++atual;
      tela.Status(progresso(atual, totalMostrado));
      tela.ProcessarMensagens();
      tabela.Acrescentar();
    }
  };
  excel.LerCelulas(
      linhas.value_or(workbook::kMaxLinhas), [&](int32_t linha, int32_t coluna, std::string_view texto) {
        camposAte(coluna);
        if (linha < atual)
          tabela.AlterarTexto(linha - 1, coluna - 1, texto);  // a file that stores a row out of order
        else
          avancarAte(linha), tabela.DefinirTexto(coluna - 1, texto);
      });
  camposAte(excel.UltimaColuna());  // known now: the reading went to the end if it had to
  if (!linhas) {
    linhas = excel.UltimaLinha();
    tela.MaximoBarra(*linhas);
  }
  avancarAte(*linhas);
  if (atual > 0) {
    tabela.Gravar();
    barra.Avancar();
  }
}

}  // namespace

int32_t LerUltimaLinha(std::string_view texto) {
  int64_t linha = 0;
  const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), linha);
  if (erro == std::errc() && fim == texto.data() + texto.size() && linha >= 1 &&
      linha <= workbook::kMaxLinhas)
    return static_cast<int32_t>(linha);
  throw Erro(Formatar(
      "A última linha informada, '%s', não é um número de 1 a 1048576 (a última linha de uma planilha do "
      "Excel). Informe o número da linha do último produto na planilha.",
      {texto.size() > 20 ? std::string(texto.substr(0, 20)) + "..." : std::string(texto)}));
}

void CarregarDadosExcel(TDMCotrolaExcel& excel, const std::string& numLinha, TabelaMemoria& tabela,
                        Apresentacao& tela) {
  Copiar(excel, LerUltimaLinha(numLinha), tabela, tela);
}

void CarregarAbaInteira(TDMCotrolaExcel& excel, TabelaMemoria& tabela, Apresentacao& tela) {
  Copiar(excel, std::nullopt, tabela, tela);
}

}  // namespace caldoria
