#pragma once

#include <cstdint>

// The product list of the reading benchmark, written to any workbook format through a Destino:
// eight heading rows like an operator's list, then one product a row over twelve columns (a code, a
// reference, a description with accents, a unit, a group kept as text, a price and a cost with
// decimals, a stock with gaps, a date stored as a serial number, a barcode, a brand, a note that is
// mostly empty). The same sequence each time, so every run writes the same file.

inline constexpr uint32_t kMaxLinhasLeitura = 1048576;
inline constexpr uint32_t kCabecalhoLeitura = 8;

// Receives the cells row by row, each row's columns ascending; rows and columns from 0.
class DestinoLeitura {
 public:
  enum class Formato { Geral, Moeda, Data };
  virtual ~DestinoLeitura() = default;
  virtual void Texto(uint32_t linha, uint16_t coluna, const char* utf8) = 0;
  virtual void Numero(uint32_t linha, uint16_t coluna, double valor, Formato formato) = 0;
};

// Writes the rows 0 to `linhas` - 1.
void EscreverListaDeLeitura(DestinoLeitura& destino, uint32_t linhas);
