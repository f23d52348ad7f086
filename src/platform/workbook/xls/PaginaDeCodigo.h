#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace caldoria::workbook::xls {

// Turns the texts of an Excel 5.0/95 workbook, stored in the code page its CODEPAGE record names,
// into Windows-1252. Single-byte pages go through a table; in the double-byte ones (Japanese,
// Chinese, Korean) each two-byte character becomes '?'. An unknown page keeps ASCII and turns the
// other bytes into '?'.
class PaginaDeCodigo {
 public:
  explicit PaginaDeCodigo(uint16_t pagina = 1252);

  void Acrescentar(std::string& destino, std::string_view bytes) const;

 private:
  std::array<char, 256> mapa_{};
  std::array<bool, 256> lider_{};  // the lead bytes of a double-byte page
};

}  // namespace caldoria::workbook::xls
