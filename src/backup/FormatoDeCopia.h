#pragma once

#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "backup/DiretorioDeCopias.h"

// The bytes of a copy. A copy is two gzip members, which gunzip and zcat read as one text:
//
//   the head, stored as it is (one uncompressed deflate block), so that it can be written again in
//   place once the count and the checksum are known:
//     -- Conversor Caldoria: cópia dos produtos
//     -- banco: <the database's name>
//     -- data: <yyyy-mm-dd hh:mm:ss>
//     -- produtos: <count, padded to a fixed width>
//     -- soma: <CRC-32 of every byte of the text but this line, 8 hex digits>
//   the body, compressed: the script, from "SET SQL DIALECT 1;" to "COMMIT;".
//
// Earlier versions wrote the same text plain, without the checksum line.
namespace caldoria {

// Fails (a caldoria::Erro) saying the copy is cut short or altered, and how: a message in UTF-8 whose
// "%s" are filled with Windows-1252 texts.
[[noreturn]] void CopiaAlterada(std::string_view modeloUtf8,
                                std::initializer_list<std::string_view> argumentos = {});

// The head's text; `soma` is left as zeros until it is known.
std::string TextoDoCabecalho(const std::string& banco, const std::string& data, int64_t produtos,
                             uint32_t soma);
// The CRC-32 of the head's lines above the checksum.
uint32_t SomaDoCabecalho(std::string_view cabecalho);
// A gzip member that holds `texto` stored as it is: its size depends on the text's alone.
std::string MembroArmazenado(std::string_view texto);

// The body, compressed as it comes.
class Compressor {
 public:
  Compressor();
  ~Compressor();
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;
  // Compresses `texto`, appending what is ready to `saida`; `fim` ends the member.
  void Comprimir(std::string_view texto, std::string& saida, bool fim);
  uint32_t Soma() const { return static_cast<uint32_t>(fluxo_.adler); }  // CRC-32 of the text so far
  uint64_t Tamanho() const { return fluxo_.total_in; }

 private:
  z_stream fluxo_{};
};

// A copy read from its start: the head, then the body's statements one by one, and at the end whether
// the checksum holds. Reads a gzip copy or a plain one, a bounded piece at a time.
class EntradaDeCopia {
 public:
  EntradaDeCopia() = default;
  ~EntradaDeCopia();
  EntradaDeCopia(const EntradaDeCopia&) = delete;
  EntradaDeCopia& operator=(const EntradaDeCopia&) = delete;

  // Opens a regular file and reads its head; false when it is no copy (or cannot be read).
  bool Abrir(const std::filesystem::path& arquivo, DescricaoCopia& descricao);
  // Whether the head holds a checksum: every copy but the plain ones of earlier versions.
  bool TemSoma() const { return temSoma_; }
  // The next statement, up to its ';' outside a text, without the ';' and the blanks around it;
  // false at the end. Fails (a caldoria::Erro) on a byte no copy holds, a statement longer than
  // kMaiorComando, or a damaged compression.
  bool Proximo(std::string& comando);
  // At the end: whether the text read matches the head's checksum.
  bool SomaConfere() const;
  // Back to the first statement, to read the body again.
  void Voltar();

 private:
  bool Encher();
  bool Linha(std::string& linha);
  bool Garantir(size_t bytes);
  void Somar();
  bool LerCabecalho(DescricaoCopia& descricao);

  int fd_ = -1;
  bool comprimida_ = false, fimDoArquivo_ = false, dentroDoMembro_ = false, temSoma_ = false;
  bool somando_ = true;  // false while the checksum's own line is read
  z_stream fluxo_{};
  bool fluxoIniciado_ = false;
  std::vector<unsigned char> entrada_;
  size_t inicioEntrada_ = 0, fimEntrada_ = 0;
  std::string texto_;  // uncompressed bytes read and not yet taken
  size_t posicao_ = 0, somado_ = 0;
  uint32_t soma_ = 0, somaEsperada_ = 0;
};

}  // namespace caldoria
