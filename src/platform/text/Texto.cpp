/*
 * Trims, pads, lowercases, quotes and fills in text byte by byte, without consulting a locale;
 * only Formatar changes an encoding, and only that of its template.
 */
#include "platform/text/Texto.h"

#include "platform/text/Windows1252.h"

namespace caldoria {
namespace {
// Without the cast, bytes from 0x80 on would be negative where char is signed, and accented
// letters would be trimmed as blanks.
bool EhBranco(char c) {
  return static_cast<unsigned char>(c) <= 32;
}
}  // namespace

std::string_view ApararVista(std::string_view texto) {
  size_t inicio = 0, fim = texto.size();
  while (inicio < fim && EhBranco(texto[inicio])) ++inicio;
  while (fim > inicio && EhBranco(texto[fim - 1])) --fim;
  return texto.substr(inicio, fim - inicio);
}

std::string Minusculas(std::string_view texto) {
  std::string saida(texto);
  for (char& c : saida)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return saida;
}

std::string ZerosEsquerda(std::string texto, int tamanho) {
  // Compared as int, so a negative `tamanho` adds nothing; "7" with 3 becomes "007".
  if (tamanho > static_cast<int>(texto.size())) texto.insert(0, tamanho - texto.size(), '0');
  return texto;
}

std::string Formatar(std::string_view modeloUtf8, std::initializer_list<std::string_view> argumentos) {
  const std::string modelo = Win1252(modeloUtf8);
  std::string saida;
  auto proximo = argumentos.begin();
  for (size_t i = 0; i < modelo.size(); ++i) {
    // A marker with no argument left stays as written. Inserted text is not scanned again, so a
    // "%s" inside an argument survives.
    if (modelo[i] == '%' && i + 1 < modelo.size() && (modelo[i + 1] == 's' || modelo[i + 1] == 'd') &&
        proximo != argumentos.end()) {
      saida += *proximo++;
      ++i;
    } else {
      saida += modelo[i];
    }
  }
  return saida;
}

void AcrescentarLiteral(std::string& sql, std::string_view texto) {
  sql += '\'';
  for (const char c : texto) {
    if (c == '\'') sql += '\'';
    sql += c;
  }
  sql += '\'';
}

}  // namespace caldoria
