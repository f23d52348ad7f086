#include "cli/Campo.h"

#include "platform/text/Windows1252.h"

namespace caldoria::cli {
namespace {

// Appends `texto` with its escapes; `acrescentar` appends each run between them.
template <class Acrescentar>
void Escapar(std::string& saida, std::string_view texto, Acrescentar acrescentar) {
  size_t inicio = 0;
  for (size_t i = 0; i < texto.size(); ++i) {
    const char* escape = nullptr;
    switch (texto[i]) {
      case '\\':
        escape = "\\\\";
        break;
      case '\t':
        escape = "\\t";
        break;
      case '\r':
        escape = "\\r";
        break;
      case '\n':
        escape = "\\n";
        break;
      default:
        continue;
    }
    acrescentar(saida, texto.substr(inicio, i - inicio));
    saida += escape;
    inicio = i + 1;
  }
  acrescentar(saida, texto.substr(inicio));
}

}  // namespace

void AcrescentarCampo(std::string& saida, std::string_view texto) {
  Escapar(saida, texto, AcrescentarUtf8);
}

std::string Escapado(std::string_view bytes) {
  std::string saida;
  Escapar(saida, bytes, [](std::string& destino, std::string_view trecho) { destino.append(trecho); });
  return saida;
}

}  // namespace caldoria::cli
