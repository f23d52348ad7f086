#pragma once

#include <cstdio>
#include <string>

#include "ListaDeLeitura.h"

// Writes the list as LibreOffice Calc saves a sheet in ods: each value with the text it shows, every
// row padded with one repeat of empty cells to the sheet's 1,024 columns, empty rows as repeats, and
// one repeat of empty rows from the last used one down to the 1,048,576th. content.xml goes to a
// file beside the workbook first, so a sheet of any height is written in little memory.
class DestinoOds final : public DestinoLeitura {
 public:
  explicit DestinoOds(const std::string& caminho);
  ~DestinoOds() override;

  void Texto(uint32_t linha, uint16_t coluna, const char* utf8) override;
  void Numero(uint32_t linha, uint16_t coluna, double valor, Formato formato) override;

  // Ends the sheet and packs the workbook; false, with a message, when it could not be written.
  bool Fechar();

 private:
  void IrPara(uint32_t linha, uint16_t coluna);
  void FecharLinha();
  void LinhasVazias(uint32_t quantas);

  std::string caminho_, conteudo_;
  std::FILE* saida_ = nullptr;
  uint32_t linha_ = 0;  // the row being written, or the next one when none is open
  uint16_t coluna_ = 0;
  bool linhaAberta_ = false;
};
