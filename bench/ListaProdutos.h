#pragma once

#include <filesystem>
#include <fstream>

// A product list as the tool expects it: a csv of eight heading rows, then one product per row, the
// description in column 3 (Windows-1252, quotes inside) and the price in column 6.
inline void EscreverLista(const std::filesystem::path& caminho, int produtos) {
  std::ofstream csv(caminho, std::ios::binary);
  for (int i = 1; i <= 8; ++i) csv << "Cabecalho " << i << ";;;;;\r\n";
  for (int i = 1; i <= produtos; ++i)
    csv << i << ";REF-" << i << ";\"Produto de teste n\xBA " << i << " - parafuso 1/4\"\" x 2\"\"\";UN;010;"
        << (i % 1000) << "." << (i % 100) << "\r\n";
}
