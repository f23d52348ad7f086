#include "excel/CopiaPlanilha.h"

#include "platform/text/Numeros.h"
#include "platform/text/Windows1252.h"

namespace caldoria {

void CarregarDadosExcel(TDMCotrolaExcel& excel, const std::string& numLinha, TabelaMemoria& tabela,
                        Apresentacao& tela) {
  const int32_t colunas = excel.UltimaColuna();
  const int32_t linhas = TextoParaInteiro(numLinha);
  Barra barra(tela);
  barra.Iniciar(linhas);
  tela.Fase(Win1252("Carregando dados do Excel, aguarde!"));

  tabela.Fechar();
  tabela.LimparDefinicoes();
  for (int32_t c = 1; c <= colunas; ++c) tabela.AdicionarCampo(std::to_string(c), kTamanhoCampoStaging);
  tabela.Criar();

  // Rows come from the reader in order; the rows it has no cell for are staged empty.
  int32_t atual = 0;
  const auto avancarAte = [&](int32_t linha) {
    while (atual < linha) {
      if (atual > 0) {
        tabela.Gravar();
        barra.Avancar();
      }
      ++atual;
      tela.Status(TextoProgresso(atual, linhas));
      tela.ProcessarMensagens();
      tabela.Acrescentar();
    }
  };
  excel.LerCelulas(linhas, colunas, [&](int32_t linha, int32_t coluna, std::string_view texto) {
    if (linha < atual)
      tabela.AlterarTexto(linha - 1, coluna - 1, texto);  // a file that stores a row out of order
    else
      avancarAte(linha), tabela.DefinirTexto(coluna - 1, texto);
  });
  avancarAte(linhas);
  if (atual > 0) {
    tabela.Gravar();
    barra.Avancar();
  }
}

}  // namespace caldoria
