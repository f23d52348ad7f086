#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/workbook/xls/ArquivoComposto.h"
#include "platform/workbook/xls/PaginaDeCodigo.h"

namespace caldoria::workbook::xls {

struct Registro {
  uint16_t tipo = 0;
  std::string_view dados;
};

// Walks the records of a BIFF stream: a type, a length and that many bytes each.
class Registros {
 public:
  // `nome` names the file in messages (Windows-1252).
  Registros(std::string_view fluxo, size_t inicio, const std::string& nome)
      : fluxo_(fluxo), posicao_(inicio), nome_(nome) {}

  // The next record; false at the end of the stream. A record that runs past the end is damage.
  bool Proximo(Registro& registro);

  // The record's data followed by the data of the CONTINUE records after it, which are consumed.
  std::span<const std::string_view> ComContinuacoes(const Registro& registro);

 private:
  std::string_view fluxo_;
  size_t posicao_;
  const std::string& nome_;
  std::vector<std::string_view> partes_;
};

// Reads a record and its continuations as one run of bytes, except that the characters of a
// BIFF8 string restart, in each new part, with a byte saying whether they are one or two bytes wide.
// Every read fails (false) instead of passing the end of the data.
class Partes {
 public:
  explicit Partes(std::span<const std::string_view> partes) : partes_(partes) {}
  explicit Partes(const std::string_view& parte) : partes_(&parte, 1) {}

  bool Byte(uint8_t& valor);
  bool U16(uint16_t& valor);
  bool U32(uint32_t& valor);
  bool Pular(size_t n);

  // A BIFF8 string whose character count was read: flags, characters, formatting runs and
  // phonetic data. Appends its first 32,767 characters to `destino`, in Windows-1252; true when
  // the whole string was there.
  bool TextoBiff8(size_t caracteres, std::string& destino);

  // A BIFF5 string whose character count was read: the bytes in the workbook's code page.
  bool TextoBiff5(size_t caracteres, const PaginaDeCodigo& pagina, std::string& destino);

 private:
  size_t Restantes() const { return parte_ < partes_.size() ? partes_[parte_].size() - posicao_ : 0; }
  bool ProximaParte();
  const char* Aqui() const { return partes_[parte_].data() + posicao_; }

  std::span<const std::string_view> partes_;
  size_t parte_ = 0, posicao_ = 0;
};

}  // namespace caldoria::workbook::xls
