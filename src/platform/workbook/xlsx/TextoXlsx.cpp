/*
 * Turns a cell reference into a row and a column, writing to the caller's variables only when the
 * whole reference is valid.
 */
#include "platform/workbook/xlsx/TextoXlsx.h"

#include <algorithm>

namespace caldoria::workbook::xlsx {

bool LerReferencia(std::string_view referencia, int32_t& linha, int32_t& coluna) {
  const char* p = referencia.data();
  const char* const fim = p + referencia.size();
  int32_t c = 0;
  // Columns count in base 26 with A as 1: AB is 1 * 26 + 2 = 28. Four letters give at least 18279,
  // past the limit, so reading more is pointless.
  for (const char* fimLetras = p + std::min<size_t>(referencia.size(), 4); p < fimLetras; ++p) {
    const auto letra = static_cast<unsigned>((*p | 0x20) - 'a');  // either case
    if (letra >= 26) break;
    c = c * 26 + static_cast<int32_t>(letra) + 1;
  }
  if (p == referencia.data() || c > kMaxColunas) return false;
  const char* const inicio = p;
  if (fim - inicio < 1 || fim - inicio > 8) return false;
  int32_t l = 0;
  for (; p < fim; ++p) {
    const auto digito = static_cast<unsigned>(*p - '0');
    if (digito > 9) return false;
    l = l * 10 + static_cast<int32_t>(digito);
  }
  if (l < 1 || l > kMaxLinhas) return false;
  linha = l;
  coluna = c;
  return true;
}

}  // namespace caldoria::workbook::xlsx
