#pragma once

#include <string>
#include <string_view>

namespace caldoria {

// Text inside the tool is single-byte Windows-1252, the code page the Ventora database holds.
// Characters outside it become '?'.

// Decodes one UTF-8 sequence at texto[i] into `codigo`; returns its length, 0 when it is malformed
// (overlong, a surrogate, past U+10FFFF or cut short).
size_t LerCaractereUtf8(std::string_view texto, size_t i, char32_t& codigo);
// Appends one Unicode code point, as UTF-8.
void AcrescentarCaractereUtf8(std::string& destino, char32_t codigo);

// One Unicode code point as its Windows-1252 byte; appends it.
char ByteWin1252(char32_t codigo);
void AcrescentarWin1252(std::string& destino, char32_t codigo);

std::string Utf8ParaWin1252(std::string_view utf8);
std::string Utf16ParaWin1252(std::u16string_view utf16);
std::string Win1252ParaUtf8(std::string_view texto);
void AcrescentarUtf8(std::string& destino, std::string_view texto);

// True when the bytes are well-formed UTF-8 (plain ASCII included).
bool Utf8Valido(std::string_view bytes);

// The tool's own literals are written in UTF-8 in the sources; this gives their Windows-1252 text.
inline std::string Win1252(std::string_view utf8) {
  return Utf8ParaWin1252(utf8);
}

}  // namespace caldoria
