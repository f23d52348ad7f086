#pragma once

#include <cstdint>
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

// Walks the records of a BIFF stream: a type, a length and that many bytes each. The records are
// read through a window of the stream that grows to 256 KiB and then moves along it.
class Registros {
 public:
  // `nome` names the file in messages (Windows-1252).
  Registros(const Fluxo& fluxo, uint64_t inicio, const std::string& nome)
      : fluxo_(fluxo), posicao_(inicio), nome_(nome) {}

  // The next record; false at the end of the stream. A record that runs past the end is damage.
  // Its data stay valid until the next record is read.
  bool Proximo(Registro& registro) {
    const uint64_t restantes = Restantes();
    if (restantes < 4) return false;
    const size_t tamanho = xls::U16(Aqui(4) + 2);
    if (restantes - 4 < tamanho) PassaDoFim();
    const char* p = Aqui(4 + tamanho);
    registro.tipo = xls::U16(p);
    registro.dados = std::string_view(p + 4, tamanho);
    posicao_ += 4 + tamanho;
    return true;
  }

  // The data of the next record when it is a CONTINUE, which is then read; false otherwise.
  bool Continuacao(std::string_view& dados);

 private:
  // The stream's bytes from the next record on, `n` of them at least, which the stream holds.
  const char* Aqui(size_t n) {
    if (posicao_ >= inicioJanela_ && posicao_ - inicioJanela_ + n <= cheia_)
      return janela_.data() + (posicao_ - inicioJanela_);
    return Mover(n);
  }
  // Moves the window to the next record, holding `n` bytes from there at least.
  const char* Mover(size_t n);
  [[noreturn]] void PassaDoFim() const;
  uint64_t Restantes() const { return posicao_ < fluxo_.size() ? fluxo_.size() - posicao_ : 0; }

  const Fluxo& fluxo_;
  uint64_t posicao_;
  const std::string& nome_;
  std::vector<char> janela_;
  uint64_t inicioJanela_ = 0;  // where janela_ starts in the stream
  size_t cheia_ = 0;           // how much of janela_ holds the stream
};

// Reads a record and its continuations as one run of bytes, except that the characters of a
// BIFF8 string restart, in each new part, with a byte saying whether they are one or two bytes wide.
// Every read fails (false) instead of passing the end of the data. With `registros`, the
// record's CONTINUE records are read from there as they are needed.
class Partes {
 public:
  explicit Partes(std::string_view parte, Registros* registros = nullptr)
      : parte_(parte), registros_(registros) {}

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
  size_t Restantes() const { return parte_.size() - posicao_; }
  bool ProximaParte();
  const char* Aqui() const { return parte_.data() + posicao_; }

  std::string_view parte_;
  Registros* registros_;
  size_t posicao_ = 0;
};

}  // namespace caldoria::workbook::xls
