#pragma once

#include <string>
#include <string_view>

namespace caldoria::cli {

// A listing writes one record a line, its fields separated by TAB. Inside a field `\`, TAB, CR and
// LF are written `\\`, `\t`, `\r`, `\n`, so that no text breaks a record apart.

// Appends Windows-1252 text (a cell, a sheet's name) as UTF-8, escaped.
void AcrescentarCampo(std::string& saida, std::string_view texto);

// Bytes as the system gave them (a path, a database's name), escaped.
std::string Escapado(std::string_view bytes);

}  // namespace caldoria::cli
