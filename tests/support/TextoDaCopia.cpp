/*
 * Reads a gzip or plain file in 64 KiB pieces; one that cannot be opened gives an empty string.
 */
#include "support/TextoDaCopia.h"

#include <zlib.h>

namespace caldoria::test {

std::string TextoDaCopia(const std::string& copia) {
  gzFile gz = gzopen(copia.c_str(), "rb");
  std::string texto;
  char pedaco[65536];
  for (int n; gz && (n = gzread(gz, pedaco, sizeof pedaco)) > 0;) texto.append(pedaco, n);
  if (gz) gzclose(gz);
  return texto;
}

}  // namespace caldoria::test
