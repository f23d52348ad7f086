#include "cli/LinhaDeComando.h"

#include <cstdio>
#include <string_view>

#include "cli/Ajuda.h"
#include "cli/Argumentos.h"

namespace caldoria::cli {
namespace {

struct Comando {
  const char* nome;
  int (*executar)(const std::vector<std::string>&);
  const char* ajuda;
};

const Comando kComandos[] = {
    {"converter", ComandoConverter, kAjudaConverter},
    {"planilha", ComandoPlanilha, kAjudaPlanilha},
    {"restaurar", ComandoRestaurar, kAjudaRestaurar},
    {"copias", ComandoCopias, kAjudaCopias},
};

const Comando* AcharComando(std::string_view nome) {
  for (const Comando& comando : kComandos)
    if (nome == comando.nome) return &comando;
  return nullptr;
}

// A word that is no command opens the window with it as the workbook when it reads as a file name,
// as a desktop's "Open with" passes one; a mistyped command is told as such.
bool PareceArquivo(const std::string& palavra) {
  return palavra.find_first_of("/.") != std::string::npos;
}

int AbrirJanela(const std::vector<std::string>& palavras,
                const std::function<int(const InicioJanela&)>& abrirJanela) {
  const Argumentos args(palavras, {"banco", "planilha"});
  std::optional<std::string> planilha = args.Opcao("planilha");
  for (const std::string& palavra : args.Posicionais()) {
    if (planilha || !PareceArquivo(palavra))
      throw ErroDeUso{(planilha ? "argumento inesperado: " : "comando desconhecido: ") + palavra};
    planilha = palavra;
  }
  return abrirJanela({args.Opcao("banco"), planilha});
}

// GNU's rule: output that could not be written fails the program, also after --help.
int Imprimir(const char* texto) {
  std::fputs(texto, stdout);
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fputs("conversor-caldoria: erro ao escrever na saída padrão\n", stderr);
  return 1;
}

}  // namespace

int ExecutarLinhaDeComando(const std::vector<std::string>& palavras,
                           const std::function<int(const InicioJanela&)>& abrirJanela) {
  const Comando* comando = palavras.empty() ? nullptr : AcharComando(palavras[0]);
  try {
    if (!comando) return AbrirJanela(palavras, abrirJanela);
    return comando->executar({palavras.begin() + 1, palavras.end()});
  } catch (const PedidoDeAjuda& pedido) {
    return Imprimir(pedido.versao ? kVersao : comando ? comando->ajuda : kAjudaPrograma);
  } catch (const ErroDeUso& erro) {
    const std::string ajuda = comando ? std::string(" ") + comando->nome + " --help" : " --help";
    std::fprintf(stderr,
                 "conversor-caldoria: %s\nExperimente 'conversor-caldoria%s' para mais informações.\n",
                 erro.mensagem.c_str(), ajuda.c_str());
    return 2;
  }
}

}  // namespace caldoria::cli
