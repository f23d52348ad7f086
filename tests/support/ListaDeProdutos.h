#pragma once

#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace caldoria::test {

// A product list as the shops keep it, as csv: eight heading rows, then one product per row with
// the description in column 3 and the price in column 6. Descriptions are quoted, so they may hold
// the delimiter, quotes and line breaks.
inline std::string TextoListaDeProdutos(const std::vector<std::pair<std::string, std::string>>& produtos) {
  std::string csv;
  for (int i = 1; i <= 8; ++i) csv += "Cabecalho " + std::to_string(i) + ";;;;;\r\n";
  for (const auto& [descricao, preco] : produtos) {
    csv += "c1;c2;\"";
    for (char c : descricao) csv += c == '"' ? std::string("\"\"") : std::string(1, c);
    csv += "\";c4;c5;" + preco + "\r\n";
  }
  return csv;
}

// Writes the list to `caminho` and gives the path back.
inline std::string GravarListaDeProdutos(const std::string& caminho,
                                         const std::vector<std::pair<std::string, std::string>>& produtos) {
  std::ofstream(caminho, std::ios::binary | std::ios::trunc) << TextoListaDeProdutos(produtos);
  return caminho;
}

}  // namespace caldoria::test
