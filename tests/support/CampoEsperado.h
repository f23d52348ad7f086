#pragma once

#include <string>
#include <string_view>

namespace caldoria::test {

// A field of a listing as a byte at a time escapes it: `\`, TAB, CR and LF as `\\`, `\t`, `\r`,
// `\n`; the other bytes as they are.
inline std::string CampoEsperado(std::string_view texto) {
  std::string saida;
  for (const char c : texto) {
    switch (c) {
      case '\\':
        saida += "\\\\";
        break;
      case '\t':
        saida += "\\t";
        break;
      case '\r':
        saida += "\\r";
        break;
      case '\n':
        saida += "\\n";
        break;
      default:
        saida += c;
    }
  }
  return saida;
}

}  // namespace caldoria::test
