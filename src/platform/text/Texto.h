#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace caldoria {

// Removes every character with a code of 32 or less (blanks and control characters) from both ends.
std::string_view ApararVista(std::string_view texto);
inline std::string Aparar(std::string_view texto) {
  return std::string(ApararVista(texto));
}

// Puts '0' in front of the text until it has `tamanho` characters; never cuts, never trims.
std::string ZerosEsquerda(std::string texto, int tamanho);

// The first `n` characters of the text; a shorter text stays whole.
inline std::string Primeiros(std::string_view texto, size_t n) {
  return std::string(texto.substr(0, n));
}

// The text with the ASCII capitals made small; other bytes as they are.
std::string Minusculas(std::string_view texto);

// Appends the text as an SQL string literal: in single quotes, each quote inside doubled, every other
// byte as it is.
void AcrescentarLiteral(std::string& sql, std::string_view texto);

// Fills each "%s" or "%d" of a message written in UTF-8 with the next argument, which is already
// Windows-1252 text; the result is Windows-1252.
std::string Formatar(std::string_view modeloUtf8, std::initializer_list<std::string_view> argumentos);

}  // namespace caldoria
