#include <string>
#include <vector>

#include "cli/LinhaDeComando.h"
#include "platform/text/ConfiguracaoRegional.h"

int main(int argc, char** argv) {
  caldoria::CarregarRegionalDoAmbiente();
  const std::vector<std::string> palavras(argv + 1, argv + argc);
  return caldoria::cli::ExecutarLinhaDeComando(palavras);
}
