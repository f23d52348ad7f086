#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "cli/LinhaDeComando.h"
#include "platform/text/ConfiguracaoRegional.h"

namespace {

// Beside this program in a build; under the library programs' folder once installed.
std::string ProgramaDaJanela() {
  std::error_code erro;
  const std::filesystem::path aqui = std::filesystem::read_symlink("/proc/self/exe", erro).parent_path();
  const std::filesystem::path build = aqui / CALDORIA_PROGRAMA_DA_JANELA;
  if (std::filesystem::exists(build, erro)) return build.string();
  return (aqui / CALDORIA_DIRETORIO_DA_JANELA / CALDORIA_PROGRAMA_DA_JANELA).lexically_normal().string();
}

}  // namespace

// Chooses between the window and the command line. The commands run in this program, which links no
// part of Qt, so that a command does not pay for loading the toolkit; for the window this program
// becomes the window's own, with the same words.
int main(int argc, char** argv) {
  caldoria::CarregarRegionalDoAmbiente();
  const std::vector<std::string> palavras(argv + 1, argv + argc);
  return caldoria::cli::ExecutarLinhaDeComando(palavras, [&](const caldoria::cli::InicioJanela&) {
    const std::string janela = ProgramaDaJanela();
    execv(janela.c_str(), argv);
    const std::string motivo = std::system_category().message(errno);
    std::fprintf(stderr,
                 "conversor-caldoria: não foi possível abrir a janela: o programa '%s' falta ou não pode ser "
                 "executado. Reinstale o pacote conversor-caldoria.\n%s\n",
                 janela.c_str(), motivo.c_str());
    return 1;
  });
}
