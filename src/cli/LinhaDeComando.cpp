#include "cli/LinhaDeComando.h"

#include <cstdio>
#include <string_view>

#include "cli/Argumentos.h"
#include "cli/Opcoes.h"

namespace caldoria::cli {
namespace {

struct Comando {
  const DescricaoComando& descricao;
  int (*executar)(const Argumentos&);
};

const Comando kComandos[] = {
    {kConverter, ComandoConverter},
    {kPlanilha, ComandoPlanilha},
    {kRestaurar, ComandoRestaurar},
    {kCopias, ComandoCopias},
};

const Comando* AcharComando(std::string_view nome) {
  for (const Comando& comando : kComandos)
    if (nome == comando.descricao.nome) return &comando;
  return nullptr;
}

// A word that is no command opens the window with it as the workbook when it reads as a file name,
// as a desktop's "Open with" passes one; a mistyped command is told as such.
bool PareceArquivo(const std::string& palavra) {
  return palavra.find_first_of("/.") != std::string::npos;
}

int AbrirJanela(const Argumentos& args, const std::function<int(const InicioJanela&)>& abrirJanela) {
  std::optional<std::string> planilha = args.Opcao("planilha");
  for (const std::string& palavra : args.Posicionais()) {
    if (planilha || !PareceArquivo(palavra))
      throw ErroDeUso((planilha ? "argumento inesperado: " : "comando desconhecido: ") + palavra);
    planilha = palavra;
  }
  return abrirJanela({args.Opcao("banco"), planilha});
}

// GNU's rule: output that could not be written fails the program, also after --help.
int Imprimir(const std::string& texto) {
  std::fwrite(texto.data(), 1, texto.size(), stdout);
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fputs("conversor-caldoria: erro ao escrever na saída padrão\n", stderr);
  return 1;
}

}  // namespace

int ExecutarLinhaDeComando(const std::vector<std::string>& palavras,
                           const std::function<int(const InicioJanela&)>& abrirJanela) {
  const Comando* comando = palavras.empty() ? nullptr : AcharComando(palavras[0]);
  const DescricaoComando& descricao = comando ? comando->descricao : kPrograma;
  try {
    const Argumentos args(comando ? std::vector(palavras.begin() + 1, palavras.end()) : palavras, descricao);
    switch (args.TextoPedido()) {
      case Argumentos::Texto::ajuda:
        return Imprimir(Ajuda(descricao));
      case Argumentos::Texto::versao:
        return Imprimir(kVersao);
      case Argumentos::Texto::nenhum:
        break;
    }
    return comando ? comando->executar(args) : AbrirJanela(args, abrirJanela);
  } catch (const ErroDeUso& erro) {
    const std::string ajuda = comando ? " " + std::string(descricao.nome) + " --help" : " --help";
    std::fprintf(stderr,
                 "conversor-caldoria: %s\nExperimente 'conversor-caldoria%s' para mais informações.\n",
                 erro.what(), ajuda.c_str());
    return 2;
  }
}

}  // namespace caldoria::cli
