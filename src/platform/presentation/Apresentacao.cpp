#include "platform/presentation/Apresentacao.h"

#include <charconv>
#include <string>

#include "platform/text/Erro.h"

namespace caldoria {

void Barra::Iniciar(int32_t maximo) {
  // Every count the runs give is checked before: this is the tool's own fault, for IT staff to report.
  if (maximo < 0)
    throw Erro("Falha interna do Conversor Caldoria: a barra de progresso recebeu o total " +
               std::to_string(maximo) + ". Avise o suporte.");
  tela_.PosicaoBarra(posicao_ = 0);
  tela_.MaximoBarra(maximo);
}

const std::string& TextoProgresso::operator()(int64_t atual, int64_t total) {
  char numero[24];
  texto_.assign("Processando Registro ");
  texto_.append(numero, std::to_chars(numero, numero + sizeof numero, atual).ptr);
  if (total >= 0) {
    texto_.append(" de ");
    texto_.append(numero, std::to_chars(numero, numero + sizeof numero, total).ptr);
  }
  return texto_;
}

}  // namespace caldoria
