#pragma once

#include <map>
#include <string>
#include <utility>

#include "excel/TextoCelula.h"
#include "platform/workbook/Pasta.h"

namespace caldoria::test {

using TextosCelulas = std::map<std::pair<int32_t, int32_t>, std::string>;

// The text of every stored cell of rows 1 to `ateLinha`, by (row, column), as TextoCelula gives it
// under a decimal comma. A cell that has no text (an error value) fails as TextoCelula fails.
inline TextosCelulas TextosAba(workbook::Pasta& pasta, int aba, int32_t ateLinha) {
  struct Coletor : workbook::LeitorCelulas {
    TextosCelulas textos;
    bool Celula(int32_t linha, int32_t coluna, const workbook::Celula& celula) override {
      textos[{linha, coluna}] = TextoCelula(celula, ',');
      return true;
    }
  } coletor;
  pasta.Ler(aba, ateLinha, coletor);
  return std::move(coletor.textos);
}

// A worksheet as `conversor-caldoria planilha FILE --aba N` prints it, the format of the corpus'
// expected files: rows 1 to the last used row, each with its cells from column 1 to the last used
// column joined by TAB, with \, TAB, CR and LF inside a text written \\, \t, \r, \n; a line feed
// after each row.
inline std::string TsvAba(workbook::Pasta& pasta, int aba) {
  const workbook::UltimaCelula ultima = pasta.Ultima(aba);
  const TextosCelulas textos = TextosAba(pasta, aba, ultima.linha);
  std::string tsv;
  for (int32_t linha = 1; linha <= ultima.linha; ++linha) {
    for (int32_t coluna = 1; coluna <= ultima.coluna; ++coluna) {
      if (coluna > 1) tsv += '\t';
      const auto celula = textos.find({linha, coluna});
      if (celula == textos.end()) continue;
      for (const char c : celula->second) {
        if (c == '\\')
          tsv += "\\\\";
        else if (c == '\t')
          tsv += "\\t";
        else if (c == '\r')
          tsv += "\\r";
        else if (c == '\n')
          tsv += "\\n";
        else
          tsv += c;
      }
    }
    tsv += '\n';
  }
  return tsv;
}

}  // namespace caldoria::test
