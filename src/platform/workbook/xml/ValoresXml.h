#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/workbook/Pasta.h"

// How the XML workbook formats (Office Open XML, OpenDocument) write the values of cells, turned
// into what a cell holds.
namespace caldoria::workbook::xml {

// The UTF-8 bytes worth keeping of one text: 32,767 characters of up to seven bytes each (an
// _xHHHH_ escape of Office), so that the text cut at 32,767 characters is whole.
inline constexpr size_t kMaxBytesTexto = 7 * kMaxTextoCelula;

// Which escapes a text of the package may hold besides XML's own.
enum class Escapes : uint8_t {
  Nenhum,
  Office,  // _xHHHH_ for the characters XML cannot hold
};

// XML's white space: space, tab, carriage return, line feed.
inline bool EmBranco(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
// The text without white space at either end.
std::string_view Aparado(std::string_view texto);

// Appends a text of the package, UTF-8, as Windows-1252; keeps at most 32,767 characters of it.
void AcrescentarTexto(std::string& destino, std::string_view utf8, Escapes escapes);

// The column's letters and the row's number ("AB12"), for messages.
std::string NomeCelula(int32_t linha, int32_t coluna);

// A number as a cell stores it ("1E-3", "12.50000000000001"); false when it is none.
bool LerNumero(std::string_view texto, double& valor);

// An ISO 8601 date, time or both as a serial number of the workbook's date system, 29 February 1900
// counted as Excel counts it; the time zone, if any, is ignored, as Excel does. False when it is none.
bool DataIsoParaSerial(std::string_view texto, bool data1904, double& serial);

}  // namespace caldoria::workbook::xml
