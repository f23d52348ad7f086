#include <string>
#include <vector>

#include "app/window/Janela.h"
#include "cli/LinhaDeComando.h"
#include "platform/text/ConfiguracaoRegional.h"

// The window's program, which conversor-caldoria becomes when no command is given: the same words
// are read again, so that what opens is what they asked for.
int main(int argc, char** argv) {
  caldoria::CarregarRegionalDoAmbiente();
  const std::vector<std::string> palavras(argv + 1, argv + argc);
  return caldoria::cli::ExecutarLinhaDeComando(palavras, [&](const caldoria::cli::InicioJanela& inicio) {
    return caldoria::window::ExecutarJanela(argc, argv, inicio.banco, inicio.planilha);
  });
}
