#include "platform/workbook/xls/LeitorBiff.h"

#include <algorithm>

#include "platform/text/Windows1252.h"
#include "platform/workbook/Pasta.h"
#include "platform/workbook/xls/ArquivoComposto.h"

namespace caldoria::workbook::xls {
namespace {

constexpr uint16_t kContinue = 0x003C;

// Appends one UTF-16 code unit; a surrogate pair, outside Windows-1252, becomes one '?'.
void AcrescentarUnidade(std::string& destino, char16_t unidade, bool& altoAntes) {
  const bool baixo = unidade >= 0xDC00 && unidade <= 0xDFFF;
  if (!(baixo && altoAntes)) {
    if (unidade < 0x80)
      destino.push_back(static_cast<char>(unidade));
    else
      AcrescentarWin1252(destino, unidade);
  }
  altoAntes = unidade >= 0xD800 && unidade <= 0xDBFF;
}

// Appends UTF-16 units; those that stand for themselves in Windows-1252 (ASCII, U+00A0 to U+00FF)
// a run at a time.
void AcrescentarUtf16(std::string& destino, const char* p, size_t unidades, bool& altoAntes) {
  size_t i = 0;
  while (i < unidades) {
    size_t j = i;
    for (char16_t u; j < unidades && ((u = xls::U16(p + 2 * j)) < 0x80 || (u >= 0xA0 && u < 0x100));) ++j;
    if (j > i) {
      const size_t antes = destino.size();
      destino.resize(antes + (j - i));
      for (size_t k = i; k < j; ++k) destino[antes + k - i] = p[2 * k];  // the low byte: the high one is 0
      altoAntes = false;
    }
    if (j == unidades) return;
    AcrescentarUnidade(destino, xls::U16(p + 2 * j), altoAntes);
    i = j + 1;
  }
}

// Appends characters of one byte each, U+0000 to U+00FF: ASCII and the letters from U+00A0 up are
// the same bytes in Windows-1252, appended a run at a time.
void AcrescentarLatin1(std::string& destino, std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    size_t j = i;
    while (j < bytes.size() &&
           (static_cast<uint8_t>(bytes[j]) < 0x80 || static_cast<uint8_t>(bytes[j]) >= 0xA0))
      ++j;
    destino.append(bytes.data() + i, j - i);
    if (j == bytes.size()) return;
    AcrescentarWin1252(destino, static_cast<uint8_t>(bytes[j]));
    i = j + 1;
  }
}

}  // namespace

bool Registros::Proximo(Registro& registro) {
  if (posicao_ > fluxo_.size() || fluxo_.size() - posicao_ < 4) return false;
  const char* p = fluxo_.data() + posicao_;
  const size_t tamanho = xls::U16(p + 2);
  if (fluxo_.size() - posicao_ - 4 < tamanho)
    throw ErroDanificado(nome_, Win1252("um registro passa do fim dos dados da pasta"));
  registro.tipo = xls::U16(p);
  registro.dados = fluxo_.substr(posicao_ + 4, tamanho);
  posicao_ += 4 + tamanho;
  return true;
}

std::span<const std::string_view> Registros::ComContinuacoes(const Registro& registro) {
  partes_.assign(1, registro.dados);
  Registro continuacao;
  while (fluxo_.size() - posicao_ >= 4 && xls::U16(fluxo_.data() + posicao_) == kContinue &&
         Proximo(continuacao))
    partes_.push_back(continuacao.dados);
  return partes_;
}

bool Partes::ProximaParte() {
  if (parte_ + 1 >= partes_.size()) return false;
  ++parte_;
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
    if (largo) {
      AcrescentarUtf16(destino, p, k, altoAntes);
    } else if (k > 0) {
      AcrescentarLatin1(destino, std::string_view(p, k));
      altoAntes = false;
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
