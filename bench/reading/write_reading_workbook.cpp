// Writes the product list of the reading benchmark (ListaDeLeitura.h) as large as it needs, as an
// Excel workbook or, when the name ends in ".ods", as LibreOffice Calc saves it.
//
//   write_reading_workbook SAIDA.xlsx|SAIDA.ods LINHAS [--memoria-constante]
//
// LINHAS counts every row of the sheet, the headings included (up to 1,048,576). An xlsx keeps its
// texts in the shared string table, as Excel saves them; with --memoria-constante libxlsxwriter
// writes each row as it comes and stores the texts inline, which is the only way it writes a
// full-height sheet without holding it all in memory. An ods is always full height: LibreOffice
// writes the empty rows below the list as one repeat.

#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DestinoOds.h"
#include "ListaDeLeitura.h"

namespace {

class DestinoXlsx final : public DestinoLeitura {
 public:
  DestinoXlsx(lxw_workbook* pasta, lxw_worksheet* aba) : aba_(aba) {
    moeda_ = workbook_add_format(pasta);
    format_set_num_format(moeda_, "#,##0.00");
    data_ = workbook_add_format(pasta);
    format_set_num_format(data_, "dd/mm/yyyy");
  }
  void Texto(uint32_t linha, uint16_t coluna, const char* utf8) override {
    worksheet_write_string(aba_, linha, coluna, utf8, nullptr);
  }
  void Numero(uint32_t linha, uint16_t coluna, double valor, Formato formato) override {
    worksheet_write_number(aba_, linha, coluna, valor,
                           formato == Formato::Moeda  ? moeda_
                           : formato == Formato::Data ? data_
                                                      : nullptr);
  }

 private:
  lxw_worksheet* aba_;
  lxw_format *moeda_, *data_;
};

int GerarXlsx(const char* saida, uint32_t linhas, bool constante) {
  lxw_workbook_options opcoes{};
  opcoes.constant_memory = constante ? LXW_TRUE : LXW_FALSE;
  opcoes.use_zip64 = LXW_TRUE;
  lxw_workbook* pasta = workbook_new_opt(saida, &opcoes);
  if (!pasta) {
    std::fprintf(stderr, "cannot create %s\n", saida);
    return 1;
  }
  DestinoXlsx destino(pasta, workbook_add_worksheet(pasta, "Produtos"));
  EscreverListaDeLeitura(destino, linhas);
  const lxw_error erro = workbook_close(pasta);
  if (erro != LXW_NO_ERROR) {
    std::fprintf(stderr, "%s: %s\n", saida, lxw_strerror(erro));
    return 1;
  }
  return 0;
}

int GerarOds(const char* saida, uint32_t linhas) {
  DestinoOds destino(saida);
  EscreverListaDeLeitura(destino, linhas);
  return destino.Fechar() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const bool constante = argc == 4 && std::strcmp(argv[3], "--memoria-constante") == 0;
  const long linhas = argc >= 3 ? std::strtol(argv[2], nullptr, 10) : 0;
  const bool ods = argc >= 2 && std::string(argv[1]).ends_with(".ods");
  if ((argc != 3 && !constante) || (ods && constante) || linhas <= kCabecalhoLeitura ||
      linhas > kMaxLinhasLeitura) {
    std::fprintf(stderr, "usage: write_reading_workbook SAIDA.xlsx|SAIDA.ods LINHAS [--memoria-constante]\n");
    return 2;
  }
  return ods ? GerarOds(argv[1], static_cast<uint32_t>(linhas))
             : GerarXlsx(argv[1], static_cast<uint32_t>(linhas), constante);
}
