// The xlsx reader alone, for the reading benchmark: opens a workbook and reads one worksheet once
// through Pasta::Ler, touching every cell, with neither the last-cell pass that the commands make
// first nor any formatting of the values. Tells the reader's own time from the commands' around it.
// With --staging, the reading a conversion makes: every cell as text into the staging table, in
// the one pass that also finds the sheet's last cell.
//
//   read_reading_workbook [--staging] ARQUIVO [ABA=1]

#include <cstdio>
#include <cstdlib>
#include <exception>

#include <cstring>

#include "../SemTela.h"
#include "excel/CargaDaAba.h"
#include "platform/workbook/AbrirPasta.h"

using namespace caldoria::workbook;

namespace {

// Sums what it is handed, so that no value goes unread.
class Soma : public LeitorCelulas {
 public:
  bool Celula(int32_t, int32_t, const caldoria::workbook::Celula& celula) override {
    ++celulas;
    if (celula.tipo == Celula::Tipo::Texto) bytes += celula.texto.size();
    numeros += celula.numero;
    return true;
  }
  long long celulas = 0, bytes = 0;
  double numeros = 0;
};

}  // namespace

int Staging(const char* arquivo) {
  caldoria::TDMCotrolaExcel excel;
  excel.AbrirPlanilha(arquivo);
  excel.ObterAbas();
  caldoria::TabelaMemoria tabela("cdsTabelaTemp");
  SemTela tela;
  caldoria::CarregarAbaInteira(excel, tabela, tela);
  std::printf("%d rows, %zu fields, %zu bytes staged\n", tabela.QuantidadeRegistros(),
              tabela.QuantidadeCampos(), tabela.BytesOcupados());
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--staging") == 0) {
    try {
      return Staging(argv[2]);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
  }
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: read_reading_workbook ARQUIVO [ABA]\n");
    return 2;
  }
  try {
    const auto pasta = AbrirPasta(argv[1]);
    Soma soma;
    pasta->Ler(argc == 3 ? std::atoi(argv[2]) : 1, kMaxLinhas, soma);
    std::printf("%lld cells, %lld text bytes, sum %.6g\n", soma.celulas, soma.bytes, soma.numeros);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
