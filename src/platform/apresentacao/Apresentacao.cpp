#include "platform/apresentacao/Apresentacao.h"

#include "platform/text/Erro.h"

namespace caldoria {

void Barra::Iniciar(int32_t maximo) {
  if (maximo < 0) throw Erro("Value must be between 1 and 2147483647");
  tela_.PosicaoBarra(posicao_ = 0);
  tela_.MaximoBarra(maximo);
}

std::string TextoProgresso(int64_t atual, int64_t total) {
  return "Processando Registro " + std::to_string(atual) + " de " + std::to_string(total);
}

}  // namespace caldoria
