/*
 * Converts between Windows-1252, UTF-8 and UTF-16 by way of single Unicode code points. Towards
 * Windows-1252, LerCaractereUtf8 or the UTF-16 loop yields a code point and ByteWin1252 narrows it
 * to a byte. The other way, kFaixa80 or the byte's own value gives the code point, which
 * AcrescentarCaractereUtf8 encodes. One table serves both directions, and no state is kept between
 * calls.
 */
#include "platform/text/Windows1252.h"

#include <array>

namespace caldoria {
namespace {

// Code points of the bytes 0x80 to 0x9F. The five bytes Windows leaves undefined map to
// the control character of the same number, as MultiByteToWideChar does, so they round-trip.
constexpr std::array<char16_t, 32> kFaixa80 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// One byte from 0x80 on, as UTF-8.
void AcrescentarByteUtf8(std::string& destino, unsigned char b) {
  // From 0xA0 on, byte and code point are equal: 0xE9 is U+00E9, while 0x80 goes through the table
  // to U+20AC. A byte below 0x80 would index outside the table.
  AcrescentarCaractereUtf8(destino, b < 0xA0 ? kFaixa80[b - 0x80] : b);
}

// Where the run of ASCII bytes from texto[i] on ends.
size_t FimAscii(std::string_view texto, size_t i) {
  while (i < texto.size() && static_cast<unsigned char>(texto[i]) < 0x80) ++i;
  return i;
}

}  // namespace

char ByteWin1252(char32_t codigo) {
  if (codigo < 0x80 || (codigo >= 0xA0 && codigo <= 0xFF)) return static_cast<char>(codigo);
  // Codes 0x80 to 0x9F are looked up too: U+0081 is in the table and gives 0x81, but U+0080 is not
  // and gives '?'.
  for (size_t i = 0; i < kFaixa80.size(); ++i)
    if (kFaixa80[i] == codigo) return static_cast<char>(0x80 + i);
  return '?';
}

// The caller must keep `i` below the text's size. On a return of 0, `codigo` may be unset or half
// built and must not be used.
size_t LerCaractereUtf8(std::string_view texto, size_t i, char32_t& codigo) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(texto[k]); };
  const unsigned char c = b(i);
  size_t n;
  char32_t minimo;
  if (c < 0x80) {
    codigo = c;
    return 1;
  } else if ((c & 0xE0) == 0xC0) {
    // `minimo` is the smallest code point that needs this length. The bytes C0 AF decode to 0x2F,
    // below 0x80, and are refused as overlong.
    n = 2, codigo = c & 0x1F, minimo = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3, codigo = c & 0x0F, minimo = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4, codigo = c & 0x07, minimo = 0x10000;
  } else {
    return 0;
  }
  // Must come before the loop, which reads up to n - 1 bytes further on.
  if (i + n > texto.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    codigo = (codigo << 6) | (b(i + k) & 0x3F);
  }
  if (codigo < minimo || codigo > 0x10FFFF || (codigo >= 0xD800 && codigo <= 0xDFFF)) return 0;
  return n;
}

void AcrescentarCaractereUtf8(std::string& destino, char32_t c) {
  if (c < 0x80) {
    destino.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    destino.push_back(static_cast<char>(0xC0 | (c >> 6)));
    destino.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // U+20AC becomes E2 82 AC: the top four bits, then two groups of six.
    destino.push_back(static_cast<char>(0xE0 | (c >> 12)));
    destino.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    destino.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    destino.push_back(static_cast<char>(0xF0 | (c >> 18)));
    destino.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    destino.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    destino.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

void AcrescentarWin1252(std::string& destino, char32_t codigo) {
  destino.push_back(ByteWin1252(codigo));
}

std::string Utf8ParaWin1252(std::string_view utf8) {
  std::string saida;
  saida.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    char32_t codigo;
    const size_t n = LerCaractereUtf8(utf8, i, codigo);
    if (n == 0) {
      saida.push_back('?');
      // Only one byte is skipped, so decoding resumes at the next one: a text ending in the cut
      // sequence E2 82 gives two '?'.
      ++i;
    } else {
      saida.push_back(ByteWin1252(codigo));
      i += n;
    }
  }
  return saida;
}

std::string Utf16ParaWin1252(std::u16string_view utf16) {
  std::string saida;
  saida.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = utf16[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      ++i;  // a surrogate pair is one character, and none of them is in Windows-1252
      c = 0x10000;
    }
    // A lone surrogate arrives here unchanged and becomes '?' as well.
    saida.push_back(ByteWin1252(c));
  }
  return saida;
}

void AcrescentarUtf8(std::string& destino, std::string_view texto) {
  for (size_t i = 0;;) {
    // ASCII, most of any text, is the same in UTF-8: copied a run at a time.
    const size_t fimAscii = FimAscii(texto, i);
    destino.append(texto.substr(i, fimAscii - i));
    // When the last byte is not ASCII, one more pass appends an empty run and returns here.
    if (fimAscii == texto.size()) return;
    AcrescentarByteUtf8(destino, static_cast<unsigned char>(texto[fimAscii]));
    i = fimAscii + 1;
  }
}

std::string Win1252ParaUtf8(std::string_view texto) {
  std::string saida;
  saida.reserve(texto.size() + texto.size() / 8);
  AcrescentarUtf8(saida, texto);
  return saida;
}

bool Utf8Valido(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    char32_t codigo;
    const size_t n = LerCaractereUtf8(bytes, i, codigo);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

}  // namespace caldoria
