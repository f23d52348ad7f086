#include "cli/LinhaDeComando.h"

#include <cstdio>

#include "cli/Argumentos.h"

namespace caldoria::cli {

const char* const kUso =
    "Uso:\n"
    "  conversor-caldoria                 abre a janela (ainda não disponível nesta versão)\n"
    "  conversor-caldoria converter --planilha ARQUIVO [--banco BANCO] [--aba N] [--ultima-linha N]\n"
    "                                     [--sql SCRIPT] [--usuario USUARIO]\n"
    "  conversor-caldoria planilha ARQUIVO [--aba N [--ultima-linha N]]\n";

int ExecutarLinhaDeComando(const std::vector<std::string>& palavras) {
  try {
    if (palavras.empty())
      throw ErroDeUso{"a janela ainda não está disponível nesta versão; use um dos comandos"};
    const std::vector<std::string> resto(palavras.begin() + 1, palavras.end());
    if (palavras[0] == "converter") return ComandoConverter(resto);
    if (palavras[0] == "planilha") return ComandoPlanilha(resto);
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
