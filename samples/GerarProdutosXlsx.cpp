// Writes the sample product list as an Excel workbook: the same products as produtos.csv, with the
// prices as numbers (two kept as texts, as operators often type them), for the demo and the tests.
//
//   write_products_xlsx OUTPUT.xlsx

#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The csv's fields, unquoted: good enough for the sample, which has no line breaks inside a field.
std::vector<std::string> Campos(const std::string& linha) {
  std::vector<std::string> campos(1);
  bool aspas = false;
  for (size_t i = 0; i < linha.size(); ++i) {
    const char c = linha[i];
    if (c == '"' && aspas && i + 1 < linha.size() && linha[i + 1] == '"') {
      campos.back() += '"';
      ++i;
    } else if (c == '"') {
      aspas = !aspas;
    } else if (c == ';' && !aspas) {
      campos.emplace_back();
    } else if (c != '\r') {
      campos.back() += c;
    }
  }
  return campos;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "uso: write_products_xlsx produtos.csv SAIDA.xlsx\n");
    return 2;
  }
  std::ifstream csv(argv[1]);
  lxw_workbook* pasta = workbook_new(argv[2]);
  lxw_worksheet* aba = workbook_add_worksheet(pasta, "Produtos");
  lxw_format* moeda = workbook_add_format(pasta);
  format_set_num_format(moeda, "#,##0.00");
  worksheet_set_column(aba, 2, 2, 40, nullptr);

  std::string linha;
  for (lxw_row_t r = 0; std::getline(csv, linha); ++r) {
    const auto campos = Campos(linha);
    for (lxw_col_t c = 0; c < campos.size(); ++c) {
      const std::string& texto = campos[c];
      if (texto.empty()) continue;
      // Prices with a dot become numbers; a price typed with a comma stays a text.
      if (r >= 8 && c == 5 && texto.find(',') == std::string::npos)
        worksheet_write_number(aba, r, c, std::strtod(texto.c_str(), nullptr), moeda);
      else
        worksheet_write_string(aba, r, c, texto.c_str(), nullptr);
    }
  }
  return workbook_close(pasta) == LXW_NO_ERROR ? 0 : 1;
}
