#include "cli/Campo.h"

#include <emmintrin.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/text/Windows1252.h"

namespace caldoria::cli {
namespace {

// Appends `texto` with its escapes; `acrescentar` appends each run between them.
template <class Acrescentar>
void Escapar(std::string& saida, std::string_view texto, Acrescentar acrescentar) {
  size_t inicio = 0;
  for (size_t i = 0; i < texto.size(); ++i) {
    const char* escape = nullptr;
    switch (texto[i]) {
      case '\\':
        escape = "\\\\";
        break;
      case '\t':
        escape = "\\t";
        break;
      case '\r':
        escape = "\\r";
        break;
      case '\n':
        escape = "\\n";
        break;
      default:
        continue;
    }
    acrescentar(saida, texto.substr(inicio, i - inicio));
    saida += escape;
    inicio = i + 1;
  }
  acrescentar(saida, texto.substr(inicio));
}

}  // namespace

void AcrescentarCampo(std::string& saida, std::string_view texto) {
  // Most of a cell is ASCII with nothing to escape: such runs are appended whole; a letter of the
  // upper half of Windows-1252 from 0xA0 up is its own code point, two bytes of UTF-8.
  static constexpr auto kComum = [] {
    std::array<bool, 256> comum{};
    for (int c = 0x20; c < 0x80; ++c) comum[c] = c != '\\';
    return comum;
  }();
  const char* p = texto.data();
  const char* const fim = p + texto.size();
  while (p < fim) {
    const char* q = p;
    // Sixteen bytes at a time while none of them is a control character, a backslash or past ASCII.
    for (; fim - q >= 16; q += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
      const __m128i raros = _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)),
                                         _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\')));
      if (const int mascara = _mm_movemask_epi8(raros)) {  // signed: bytes from 0x80 are below 0x20
        q += __builtin_ctz(static_cast<unsigned>(mascara));
        break;
      }
    }
    // Then eight: the lowest byte each test flags is a true one, as a borrow only runs upwards.
    if (fim - q >= 8) {
      constexpr uint64_t kUns = 0x0101010101010101, kAltos = 0x8080808080808080;
      uint64_t x;
      std::memcpy(&x, q, 8);
      const uint64_t barras = x ^ ('\\' * kUns);
      const uint64_t raros =
          (x | ((x - 0x20 * kUns) & ~x) | ((barras - kUns) & ~barras)) & kAltos;  // past ASCII, control, '\\'
      q += raros ? std::countr_zero(raros) / 8 : 8;
    }
    while (q < fim && kComum[static_cast<unsigned char>(*q)]) ++q;
    saida.append(p, static_cast<size_t>(q - p));
    if (q == fim) return;
    const auto c = static_cast<unsigned char>(*q);
    if (c >= 0xA0) {
      const char utf8[2] = {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
      saida.append(utf8, 2);
    } else {
      Escapar(saida, std::string_view(q, 1), AcrescentarUtf8);
    }
    p = q + 1;
  }
}

std::string Escapado(std::string_view bytes) {
  std::string saida;
  Escapar(saida, bytes, [](std::string& destino, std::string_view trecho) { destino.append(trecho); });
  return saida;
}

}  // namespace caldoria::cli
