/*
 * Turns the UTF-8 text of XML cell values into Windows-1252 strings, doubles and date serials, and
 * builds cell names for messages. The readers trim the text first, then accept it only if it is
 * consumed to its last character, so trailing junk makes a value invalid instead of being dropped.
 * Numbers go through a short exact path and fall back to std::from_chars. No call keeps state for
 * the next one, and a numeric result means something only when its function returned true.
 */
#include "platform/workbook/xml/ValoresXml.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>

#include "platform/text/Windows1252.h"

namespace caldoria::workbook::xml {
namespace {

int ValorHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// An escape "_xHHHH_" at texto[i]: gives its UTF-16 unit and length 7, or 0 when there is none.
size_t LerEscape(std::string_view texto, size_t i, char32_t& unidade) {
  // The length test comes first because the others read up to i + 6. `i` must not exceed the
  // text's size, or the unsigned subtraction wraps.
  if (texto.size() - i < 7 || texto[i] != '_' || texto[i + 1] != 'x' || texto[i + 6] != '_') return 0;
  unidade = 0;
  for (size_t k = i + 2; k < i + 6; ++k) {
    const int h = ValorHex(texto[k]);
    if (h < 0) return 0;
    unidade = unidade << 4 | static_cast<char32_t>(h);
  }
  return 7;
}

// Exactly `n` decimal digits at texto[i].
bool Digitos(std::string_view texto, size_t i, size_t n, int& valor) {
  // On false `valor` may hold the digits read before the bad one.
  if (texto.size() < i + n) return false;
  valor = 0;
  for (size_t k = i; k < i + n; ++k) {
    if (texto[k] < '0' || texto[k] > '9') return false;
    valor = valor * 10 + (texto[k] - '0');
  }
  return true;
}

}  // namespace

// The result is a view into the caller's bytes, valid only as long as they are; a text of nothing
// but white space gives an empty view.
std::string_view Aparado(std::string_view texto) {
  while (!texto.empty() && EmBranco(texto.front())) texto.remove_prefix(1);
  while (!texto.empty() && EmBranco(texto.back())) texto.remove_suffix(1);
  return texto;
}

void AcrescentarTexto(std::string& destino, std::string_view utf8, Escapes escapes) {
  // The limit counts from what `destino` already holds, so earlier content takes no room from this
  // text.
  const size_t fim = destino.size() + kMaxTextoCelula;
  const bool office = escapes == Escapes::Office;
  size_t i = 0;
  while (i < utf8.size() && destino.size() < fim) {
    // Plain ASCII goes over in runs.
    size_t j = i;
    while (j < utf8.size() && static_cast<unsigned char>(utf8[j]) < 0x80 && !(office && utf8[j] == '_')) ++j;
    if (j > i) {
      destino.append(utf8.data() + i, std::min(j - i, fim - destino.size()));
      i = j;
      continue;
    }
    char32_t codigo;
    size_t n;
    if (office && utf8[i] == '_') {
      n = LerEscape(utf8, i, codigo);
      char32_t baixo;
      if (n == 0) {
        // An underscore that opens no escape stands for itself.
        codigo = '_', n = 1;
      } else if (codigo >= 0xD800 && codigo <= 0xDBFF && LerEscape(utf8, i + n, baixo) != 0 &&
                 baixo >= 0xDC00 && baixo <= 0xDFFF) {
        // Both escapes are consumed together, 14 bytes for one character.
        codigo = 0x10000, n += 7;  // a surrogate pair is one character, none of them in Windows-1252
      }
    } else {
      n = LerCaractereUtf8(utf8, i, codigo);
      // A malformed sequence becomes '?' and skips one byte, so the loop still advances.
      if (n == 0) codigo = '?', n = 1;
    }
    AcrescentarWin1252(destino, codigo);
    i += n;
  }
}

// Columns count from 1 in base 26 without a zero, hence the `coluna - 1`: 28 gives 'B' (27 % 26 =
// 1), then 1 gives 'A', so "AB". A column of 0 leaves just the row.
std::string NomeCelula(int32_t linha, int32_t coluna) {
  std::string letras;
  for (; coluna > 0; coluna = (coluna - 1) / 26)
    letras.insert(letras.begin(), static_cast<char>('A' + (coluna - 1) % 26));
  return letras + std::to_string(linha);
}

namespace {

// Most stored numbers are [-]digits[.digits] with at most 15 digits: the whole number of those
// digits and the power of ten are both exact doubles, so their quotient is the correctly rounded
// value that the general reading gives too, found at a fraction of its cost.
bool LerDecimalCurto(std::string_view texto, double& valor) {
  static constexpr double kPotencias[] = {1,   1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  size_t i = texto.size() > 1 && texto[0] == '-' ? 1 : 0;
  uint64_t inteiro = 0;
  // `casas` is -1 until the point is seen, then counts decimals: "12.50" gives 1250 and 2, so 1250
  // / 100 = 12.5.
  int digitos = 0, casas = -1;
  for (; i < texto.size(); ++i) {
    const char c = texto[i];
    if (c >= '0' && c <= '9') {
      inteiro = inteiro * 10 + static_cast<uint64_t>(c - '0');
      // Leading zeros count too; a longer text is left to the general reading.
      if (++digitos > 15) return false;
      if (casas >= 0) ++casas;
    } else if (c == '.' && casas < 0) {
      casas = 0;
    } else {
      return false;
    }
  }
  if (digitos == 0) return false;
  const double absoluto = static_cast<double>(inteiro) / kPotencias[std::max(casas, 0)];
  valor = texto[0] == '-' ? -absoluto : absoluto;
  return true;
}

}  // namespace

bool LerNumero(std::string_view texto, double& valor) {
  texto = Aparado(texto);
  if (LerDecimalCurto(texto, valor)) return true;
  // std::from_chars takes a minus sign but no plus.
  if (!texto.empty() && texto.front() == '+') texto.remove_prefix(1);
  if (texto.empty() || texto.front() == '+' || (texto.front() == '-' && texto.size() > 1 && texto[1] == '+'))
    return false;
  const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
  // std::from_chars also reads "inf" and "nan", which isfinite turns away.
  return erro == std::errc() && fim == texto.data() + texto.size() && std::isfinite(valor);
}

bool DataIsoParaSerial(std::string_view texto, bool data1904, double& serial) {
  using namespace std::chrono;
  texto = Aparado(texto);
  size_t i = 0;
  double dias = 0;
  int ano, mes, dia;
  const bool temData = Digitos(texto, 0, 4, ano) && texto.size() >= 10 && texto[4] == '-' &&
                       Digitos(texto, 5, 2, mes) && texto[7] == '-' && Digitos(texto, 8, 2, dia);
  if (temData) {
    const year_month_day data{year{ano}, month{static_cast<unsigned>(mes)}, day{static_cast<unsigned>(dia)}};
    // Without this, 2023-02-30 would roll over into March.
    if (!data.ok()) return false;
    const year_month_day epoca = data1904 ? 1904y / January / 1 : 1899y / December / 30;
    dias = static_cast<double>((sys_days{data} - sys_days{epoca}).count());
    // Excel counts 29 February 1900, which never was: the days before March are one less.
    if (!data1904 && dias >= 1 && dias < 61) dias -= 1;
    i = 10;
    if (i < texto.size() && texto[i] == 'T') ++i;
  } else if (i < texto.size() && texto[i] == 'T') {
    ++i;
  }
  int hora = 0, minuto = 0, segundo = 0;
  double fracao = 0;
  const bool temHora = Digitos(texto, i, 2, hora) && texto.size() > i + 2 && texto[i + 2] == ':' &&
                       Digitos(texto, i + 3, 2, minuto);
  if (temHora) {
    i += 5;
    if (i < texto.size() && texto[i] == ':') {
      if (!Digitos(texto, i + 1, 2, segundo)) return false;
      i += 3;
      if (i < texto.size() && (texto[i] == '.' || texto[i] == ',')) {
        size_t j = i + 1;
        for (double peso = 0.1; j < texto.size() && texto[j] >= '0' && texto[j] <= '9'; ++j, peso /= 10)
          fracao += (texto[j] - '0') * peso;
        if (j == i + 1) return false;
        i = j;
      }
    }
    // 24:00 exactly is the end of the day and adds one whole day.
    if (hora > 24 || minuto > 59 || segundo > 59 || (hora == 24 && (minuto || segundo || fracao)))
      return false;
  }
  if (!temData && !temHora) return false;
  if (i < texto.size() && texto[i] == 'Z') {
    ++i;
  } else if (i < texto.size() && (texto[i] == '+' || texto[i] == '-')) {
    int zona;
    if (!Digitos(texto, i + 1, 2, zona)) return false;
    i += 3;
    if (i < texto.size() && texto[i] == ':') ++i;
    // `zona` only proves that the digits are there; 2024-01-01T12:00-03:00 stays 45292.5.
    if (i < texto.size() && !Digitos(texto, i, 2, zona)) return false;
    if (i < texto.size()) i += 2;
  }
  // This also refuses a time that failed halfway: `i` still points at its first digit, so the
  // partial `hora` never reaches the sum.
  if (i != texto.size()) return false;
  serial = dias + (hora * 3600 + minuto * 60 + segundo + fracao) / 86400;
  return true;
}

}  // namespace caldoria::workbook::xml
