#include "platform/workbook/xls/LeitorBiff.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/text/Windows1252.h"
#include "platform/workbook/Pasta.h"
#include "platform/workbook/xls/ArquivoComposto.h"

namespace caldoria::workbook::xls {
namespace {

constexpr uint16_t kContinue = 0x003C;

// Whether a character stands for itself in Windows-1252: ASCII and U+00A0 to U+00FF.
bool ProprioEm1252(char16_t c) {
  return c < 0x80 || (c >= 0xA0 && c < 0x100);
}

// Writes UTF-16 units as Windows-1252, a byte for each at most; gives where they end. A surrogate
// pair, outside Windows-1252, becomes one '?'. Units that stand for themselves go eight at a time.
char* EscreverUtf16(char* destino, const char* p, size_t unidades, bool& altoAntes) {
  for (size_t i = 0; i < unidades; ++i) {
    for (; unidades - i >= 8; i += 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * i));
      const __m128i latin1 = _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(static_cast<int16_t>(0xFF00))),
                                             _mm_setzero_si128());
      const __m128i c1 =  // U+0080 to U+009F
          _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(static_cast<int16_t>(0xFFE0))),
                          _mm_set1_epi16(0x80));
      if (_mm_movemask_epi8(_mm_andnot_si128(c1, latin1)) != 0xFFFF) break;
      _mm_storel_epi64(reinterpret_cast<__m128i*>(destino), _mm_packus_epi16(v, v));
      destino += 8;
      altoAntes = false;
    }
    if (i == unidades) break;
    const char16_t unidade = xls::U16(p + 2 * i);
    if (ProprioEm1252(unidade)) {
      *destino++ = static_cast<char>(unidade);
      altoAntes = false;
      continue;
    }
    const bool baixo = unidade >= 0xDC00 && unidade <= 0xDFFF;
    if (!(baixo && altoAntes)) *destino++ = ByteWin1252(unidade);
    altoAntes = unidade >= 0xD800 && unidade <= 0xDBFF;
  }
  return destino;
}

// The first byte from `i` on that Windows-1252 gives another meaning than Latin-1 does, one of
// 0x80 to 0x9F; the end when none is. Eight bytes at a time: such a byte's top three bits are 100.
size_t ProximoDiferente(std::string_view bytes, size_t i) {
  static_assert(std::endian::native == std::endian::little);
  constexpr uint64_t kUns = 0x0101010101010101, kAltos = 0x8080808080808080;
  for (; bytes.size() - i >= 8; i += 8) {
    uint64_t x;
    std::memcpy(&x, bytes.data() + i, 8);
    const uint64_t y = (x & (0xE0 * kUns)) ^ kAltos;  // a zero byte where the bits were 100
    if (const uint64_t achados = (y - kUns) & ~y & kAltos) return i + std::countr_zero(achados) / 8;
  }
  while (i < bytes.size() && (static_cast<uint8_t>(bytes[i]) & 0xE0) != 0x80) ++i;
  return i;
}

// Writes characters of one byte each, U+0000 to U+00FF, as Windows-1252: the same bytes, but for
// 0x80 to 0x9F; gives where they end.
char* EscreverLatin1(char* destino, std::string_view bytes) {
  std::memcpy(destino, bytes.data(), bytes.size());
  for (size_t i = ProximoDiferente(bytes, 0); i < bytes.size(); i = ProximoDiferente(bytes, i + 1))
    destino[i] = ByteWin1252(static_cast<uint8_t>(bytes[i]));
  return destino + bytes.size();
}

}  // namespace

const char* Registros::Mover(size_t n) {
  // What the window already holds from there on is kept.
  constexpr size_t kPrimeira = size_t{16} << 10, kMaior = size_t{256} << 10;
  size_t guardados = 0;
  if (posicao_ >= inicioJanela_ && posicao_ < inicioJanela_ + cheia_) {
    guardados = static_cast<size_t>(inicioJanela_ + cheia_ - posicao_);
    std::memmove(janela_.data(), janela_.data() + (posicao_ - inicioJanela_), guardados);
  }
  // Small at first, as a look at a sheet's first records needs no more.
  janela_.resize(std::max({n, std::min(kMaior, 2 * janela_.size()), kPrimeira}));
  inicioJanela_ = posicao_;
  const auto ler =
      static_cast<size_t>(std::min<uint64_t>(janela_.size() - guardados, Restantes() - guardados));
  fluxo_.Ler(posicao_ + guardados, janela_.data() + guardados, ler);
  cheia_ = guardados + ler;
  return janela_.data();
}

void Registros::PassaDoFim() const {
  throw ErroDanificado(nome_, Win1252("um registro passa do fim dos dados da pasta"));
}

bool Registros::Continuacao(std::string_view& dados) {
  Registro registro;
  if (Restantes() < 4 || xls::U16(Aqui(4)) != kContinue || !Proximo(registro)) return false;
  dados = registro.dados;
  return true;
}

bool Partes::ProximaParte() {
  if (!registros_ || !registros_->Continuacao(parte_)) return false;
  posicao_ = 0;
  return true;
}

bool Partes::Byte(uint8_t& valor) {
  while (Restantes() == 0)
    if (!ProximaParte()) return false;
  valor = static_cast<uint8_t>(*Aqui());
  ++posicao_;
  return true;
}

bool Partes::U16(uint16_t& valor) {
  uint8_t baixo, alto;
  if (!Byte(baixo) || !Byte(alto)) return false;
  valor = static_cast<uint16_t>(baixo | alto << 8);
  return true;
}

bool Partes::U32(uint32_t& valor) {
  uint16_t baixo, alto;
  if (!U16(baixo) || !U16(alto)) return false;
  valor = baixo | static_cast<uint32_t>(alto) << 16;
  return true;
}

bool Partes::Pular(size_t n) {
  while (n > 0) {
    while (Restantes() == 0)
      if (!ProximaParte()) return false;
    const size_t k = std::min(n, Restantes());
    posicao_ += k;
    n -= k;
  }
  return true;
}

bool Partes::TextoBiff8(size_t caracteres, std::string& destino) {
  constexpr uint8_t kLargo = 0x01, kFonetica = 0x04, kFormatado = 0x08;
  uint8_t opcoes;
  uint16_t formatos = 0;
  uint32_t fonetica = 0;
  if (!Byte(opcoes) || ((opcoes & kFormatado) && !U16(formatos)) || ((opcoes & kFonetica) && !U32(fonetica)))
    return false;
  bool largo = opcoes & kLargo, altoAntes = false;
  size_t guardar = std::min(caracteres, kMaxTextoCelula);
  for (size_t faltam = caracteres; faltam > 0;) {
    const size_t largura = largo ? 2 : 1;
    if (Restantes() < largura) {
      // The characters go on in the next part, which starts with its own width flag.
      if (!ProximaParte() || !Byte(opcoes)) return false;
      largo = opcoes & kLargo;
      continue;
    }
    const size_t n = std::min(faltam, Restantes() / largura);
    const char* p = Aqui();
    const size_t k = std::min(n, guardar);
    if (k > 0) {
      // A character takes a byte at most.
      const size_t antes = destino.size();
      destino.resize(antes + k);
      char* fim;
      if (largo) {
        fim = EscreverUtf16(&destino[antes], p, k, altoAntes);
      } else {
        fim = EscreverLatin1(&destino[antes], std::string_view(p, k));
        altoAntes = false;
      }
      destino.resize(static_cast<size_t>(fim - destino.data()));
    }
    guardar -= k;
    posicao_ += n * largura;
    faltam -= n;
  }
  return Pular(4 * size_t{formatos} + fonetica);
}

bool Partes::TextoBiff5(size_t caracteres, const PaginaDeCodigo& pagina, std::string& destino) {
  size_t guardar = std::min(caracteres, kMaxTextoCelula);
  for (size_t faltam = caracteres; faltam > 0;) {
    while (Restantes() == 0)
      if (!ProximaParte()) return false;
    const size_t n = std::min(faltam, Restantes());
    const size_t k = std::min(n, guardar);
    pagina.Acrescentar(destino, {Aqui(), k});
    guardar -= k;
    posicao_ += n;
    faltam -= n;
  }
  return true;
}

}  // namespace caldoria::workbook::xls
