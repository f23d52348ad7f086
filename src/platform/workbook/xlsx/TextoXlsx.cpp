#include "platform/workbook/xlsx/TextoXlsx.h"

namespace caldoria::planilha::xlsx {

bool LerReferencia(std::string_view referencia, int32_t& linha, int32_t& coluna) {
  size_t i = 0;
  int32_t c = 0;
  for (; i < referencia.size() && i < 4; ++i) {
    const char letra = referencia[i];
    if (letra >= 'A' && letra <= 'Z') {
      c = c * 26 + (letra - 'A' + 1);
    } else if (letra >= 'a' && letra <= 'z') {
      c = c * 26 + (letra - 'a' + 1);
    } else {
      break;
    }
  }
  if (i == 0 || c > kMaxColunas) return false;
  int32_t l = 0;
  const size_t inicio = i;
  for (; i < referencia.size() && i - inicio < 8; ++i) {
    if (referencia[i] < '0' || referencia[i] > '9') return false;
    l = l * 10 + (referencia[i] - '0');
  }
  if (i == inicio || i != referencia.size() || l < 1 || l > kMaxLinhas) return false;
  linha = l;
  coluna = c;
  return true;
}

}  // namespace caldoria::planilha::xlsx
