#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace caldoria {

// A number as the tool writes it: at most 15 significant digits, no trailing zeros, fixed notation
// from 1E-4 up to below 1E15 and exponent notation ("1E-5", "1.23456789012346E15") beyond.
// Cells read this way under the regional separator; SQL literals always with '.'.
std::string TextoNumero(double valor, char separadorDecimal);

// Room for any text TextoNumero gives ("-1.23456789012346E-308" is the longest).
inline constexpr size_t kTamanhoTextoNumero = 32;

// The text TextoNumero gives, written into `destino` (room for kTamanhoTextoNumero characters)
// without a string of its own: for loops over many cells. Returns the end of what it wrote.
char* EscreverNumero(char* destino, double valor, char separadorDecimal);

// Reads a whole number: optional blanks in front, an optional sign, decimal digits, within 32 bits.
// Fails with "'%s' não é um valor inteiro válido".
int32_t TextoParaInteiro(std::string_view texto);

// Reads a decimal number written with the given separator: blanks around it, an optional sign,
// digits with at most one separator, an optional exponent. No thousands separators.
// Fails with "'%s' is not a valid floating point value".
double TextoParaDouble(std::string_view texto, char separadorDecimal);

}  // namespace caldoria
