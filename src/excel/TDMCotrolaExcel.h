#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/workbook/Pasta.h"

namespace caldoria {

// The tool's one way into a workbook: open it, list its worksheets, attach to one, find its last
// used cell and read its cells as text. The files are read by the tool's own readers.
class TDMCotrolaExcel {
 public:
  // Opens the workbook anew on every call. On failure the workbook opened before stays open.
  void AbrirPlanilha(const std::string& path);
  // The worksheet names in workbook order. Attaches the link to the first worksheet.
  const std::vector<std::string>& ObterAbas();
  void LiberarAbas();
  // Attaches the link to worksheet `index` (1-based).
  void SelecionarAba(int index);

  // The last used cell of the attached worksheet.
  int32_t UltimaLinha();
  int32_t UltimaColuna();

  // The text of one cell of the attached worksheet. Reads the sheet up to that cell: for single
  // cells only; whole sheets go through LerCelulas.
  std::string LerCelula(int32_t coluna, int32_t linha);
  // Reads the attached worksheet once, passing the text of every stored cell of rows 1 to
  // `ateLinha`, in the file's order. Empty cells may be left out. When the sheet's last used cell
  // is not known yet, the pass goes on to the end of the sheet so that it is known afterwards.
  using ReceberCelula = std::function<void(int32_t linha, int32_t coluna, std::string_view texto)>;
  void LerCelulas(int32_t ateLinha, const ReceberCelula& receber);

  // Excel's column letters: 1 is "A", 27 is "AA", 16384 is "XFD".
  static std::string LetraColuna(int32_t coluna);

 private:
  planilha::Pasta& PastaAberta() const;

  int AbaAnexada();

  std::unique_ptr<planilha::Pasta> pasta_;
  std::vector<std::string> abas_;
  int aba_ = 0;                        // the attached worksheet, 1-based; 0 when none
  std::vector<bool> ultimaConhecida_;  // per worksheet: its last cell was asked for or read
};

}  // namespace caldoria
