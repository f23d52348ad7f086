#include "cli/LinhaDeComando.h"

#include <cstdio>

#include "cli/Argumentos.h"

namespace caldoria::cli {

const char* const kUso =
    "Uso:\n"
    "  conversor-caldoria [--banco BANCO] [--planilha ARQUIVO]\n"
    "                                     abre a janela, com o banco e a planilha já escolhidos\n"
    "  conversor-caldoria converter --planilha ARQUIVO [--banco BANCO] [--aba N] [--ultima-linha N]\n"
    "                                     [--sql SCRIPT] [--usuario USUARIO] [--sem-copia]\n"
    "  conversor-caldoria planilha ARQUIVO [--aba N [--ultima-linha N]]\n"
    "  conversor-caldoria restaurar COPIA --banco BANCO [--usuario USUARIO] [--sem-copia]\n"
    "  conversor-caldoria copias [--banco BANCO]\n";

int ExecutarLinhaDeComando(const std::vector<std::string>& palavras,
                           const std::function<int(const InicioJanela&)>& abrirJanela) {
  try {
    if (palavras.empty() || palavras[0] == "--banco" || palavras[0] == "--planilha") {
      const Argumentos args(palavras, {"banco", "planilha"});
      if (!args.Posicionais().empty()) throw ErroDeUso{"argumento inesperado: " + args.Posicionais()[0]};
      return abrirJanela({args.Opcao("banco"), args.Opcao("planilha")});
    }
    const std::vector<std::string> resto(palavras.begin() + 1, palavras.end());
    if (palavras[0] == "converter") return ComandoConverter(resto);
    if (palavras[0] == "planilha") return ComandoPlanilha(resto);
    if (palavras[0] == "restaurar") return ComandoRestaurar(resto);
    if (palavras[0] == "copias") return ComandoCopias(resto);
    if (palavras[0] == "--help" || palavras[0] == "-h" || palavras[0] == "ajuda") {
      std::fputs(kUso, stdout);
      return 0;
    }
    throw ErroDeUso{"comando desconhecido: " + palavras[0]};
  } catch (const ErroDeUso& erro) {
    std::fprintf(stderr, "conversor-caldoria: %s\n%s", erro.mensagem.c_str(), kUso);
    return 2;
  }
}

}  // namespace caldoria::cli
