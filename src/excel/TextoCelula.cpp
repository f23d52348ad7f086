#include "excel/TextoCelula.h"

#include "platform/text/Erro.h"
#include "platform/text/Numeros.h"

namespace caldoria {

std::string TextoCelula(const planilha::Celula& celula, char separadorDecimal) {
  using Tipo = planilha::Celula::Tipo;
  switch (celula.tipo) {
    case Tipo::Vazia:
      return {};
    case Tipo::Texto:
      return std::string(celula.texto);
    case Tipo::Numero:
      return TextoNumero(celula.numero, separadorDecimal);
    case Tipo::Logico:
      return celula.numero != 0 ? "True" : "False";
    case Tipo::Erro:
      break;
  }
  throw Erro("Could not convert variant of type (Error) into type (String)");
}

}  // namespace caldoria
