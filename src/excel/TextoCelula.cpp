#include "excel/TextoCelula.h"

#include "platform/text/Erro.h"

namespace caldoria {

std::string TextoCelula(const workbook::Celula& celula, char separadorDecimal) {
  EspacoTextoCelula espaco;
  return std::string(TextoCelula(celula, separadorDecimal, espaco));
}

std::string_view TextoCelula(const workbook::Celula& celula, char separadorDecimal,
                             EspacoTextoCelula& espaco) {
  using Tipo = workbook::Celula::Tipo;
  switch (celula.tipo) {
    case Tipo::Vazia:
      return {};
    case Tipo::Texto:
      return celula.texto;
    case Tipo::Numero:
      return {espaco.data(), EscreverNumero(espaco.data(), celula.numero, separadorDecimal)};
    case Tipo::Logico:
      return celula.numero != 0 ? "True" : "False";
    case Tipo::Erro:
      break;
  }
  throw Erro("Could not convert variant of type (Error) into type (String)");
}

}  // namespace caldoria
