#include <string>
#include <vector>

#include "app/janela/Janela.h"
#include "cli/LinhaDeComando.h"
#include "platform/text/ConfiguracaoRegional.h"

// Chooses between the window and the command line; the commands never touch the display.
int main(int argc, char** argv) {
  caldoria::CarregarRegionalDoAmbiente();
  const std::vector<std::string> palavras(argv + 1, argv + argc);
  return caldoria::cli::ExecutarLinhaDeComando(palavras, [&](const caldoria::cli::InicioJanela& inicio) {
    return caldoria::janela::ExecutarJanela(argc, argv, inicio.banco, inicio.planilha);
  });
}
