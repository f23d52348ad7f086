#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/workbook/Pasta.h"

// How the values of an Office Open XML package are written, turned into what a cell holds.
namespace caldoria::planilha::xlsx {

// The UTF-8 bytes worth keeping of one text: 32,767 characters of up to seven bytes each (an
// _xHHHH_ escape), so that the text cut at 32,767 characters is whole.
inline constexpr size_t kMaxBytesTexto = 7 * kMaxTextoCelula;

// Appends a text of the package, UTF-8 with the _xHHHH_ escapes Office writes for characters XML
// cannot hold, as Windows-1252; keeps at most 32,767 characters of it.
void AcrescentarTexto(std::string& destino, std::string_view utf8);

// "AB12" gives row 12, column 28. False when malformed or past XFD1048576.
bool LerReferencia(std::string_view referencia, int32_t& linha, int32_t& coluna);

// The column's letters and the row's number ("AB12"), for messages.
std::string NomeCelula(int32_t linha, int32_t coluna);

// A number as a cell stores it ("1E-3", "12.50000000000001"); false when it is none.
bool LerNumero(std::string_view texto, double& valor);

// An ISO 8601 date, time or both (cells of type "d") as a serial number of the workbook's date
// system; the time zone, if any, is ignored, as Excel does. False when it is none.
bool DataIsoParaSerial(std::string_view texto, bool data1904, double& serial);

}  // namespace caldoria::planilha::xlsx
