#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/Erro.h"

namespace caldoria::workbook::xls {

// Little-endian integers, as every field of the file is kept.
inline uint16_t U16(const char* p) {
  return static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | static_cast<uint8_t>(p[1]) << 8);
}
inline uint32_t U32(const char* p) {
  return U16(p) | static_cast<uint32_t>(U16(p + 2)) << 16;
}

// "O arquivo '<nome>' está danificado: <motivo>.", both in Windows-1252.
Erro ErroDanificado(const std::string& nome, std::string_view motivo);

class ArquivoComposto;

// A stream of the root storage, read where it is asked for: a workbook's stream is most of the
// file, and its records are read through a window moving along it rather than into memory whole.
// Valid while its compound file is.
class Fluxo {
 public:
  uint64_t size() const { return tamanho_; }
  // Copies the stream's bytes [posicao, posicao + n), which lie within it.
  void Ler(uint64_t posicao, char* destino, size_t n) const;

 private:
  friend class ArquivoComposto;
  // Consecutive sectors: where they start in the stream and in the file. Each runs to the next
  // one's start in the stream, the last one to the stream's end.
  struct Trecho {
    uint64_t noFluxo = 0, noArquivo = 0;
  };
  const ArquivoComposto* arquivo_ = nullptr;
  std::vector<Trecho> trechos_;
  std::string bytes_;  // a stream kept in the mini stream, short enough to read whole
  uint64_t tamanho_ = 0;
};

// A compound file (OLE2), the container of xls workbooks: reads the streams of its root storage.
// Every chain of sectors is checked for loops and for sectors outside the file, and no size field
// is trusted past the file's real size, so any input costs bounded work and memory.
class ArquivoComposto {
 public:
  // `nome` names the file in messages (Windows-1252).
  ArquivoComposto(const std::string& caminho, const std::string& nome);
  ~ArquivoComposto();
  ArquivoComposto(const ArquivoComposto&) = delete;
  ArquivoComposto& operator=(const ArquivoComposto&) = delete;

  // Whether the root storage holds a stream of that name (ASCII, case ignored).
  bool Tem(std::string_view fluxo) const { return Encontrar(fluxo) >= 0; }

  // That stream of the root storage, which must exist. Its sectors are checked now; its bytes
  // are read as they are asked for.
  Fluxo Abrir(std::string_view fluxo);

 private:
  struct Entrada {
    std::string nome;  // ASCII in lower case; '?' for any other character
    uint8_t tipo = 0;
    uint32_t esquerda = 0, direita = 0, filho = 0, inicio = 0;
    uint64_t tamanho = 0;
  };

  friend class Fluxo;
  int Encontrar(std::string_view fluxo) const;
  [[noreturn]] void Danificado(std::string_view motivoUtf8) const;
  // The file's bytes [posicao, posicao + n), which must lie in it: else it is incomplete.
  void ConferirNoArquivo(uint64_t posicao, size_t n) const;
  void LerEm(uint64_t posicao, char* destino, size_t n) const;
  void LerSetor(uint32_t setor, std::vector<char>& destino) const;
  std::vector<uint32_t> Cadeia(const std::vector<uint32_t>& tabela, uint32_t inicio, size_t maximo) const;
  std::vector<uint32_t> LerTabela(const std::vector<uint32_t>& setores, size_t entradas) const;
  void LerFat(const std::vector<char>& cabecalho);
  void LerDiretorio(uint32_t inicio);
  void PrepararMini();

  int descritor_ = -1;
  std::string nome_;
  uint64_t tamanhoArquivo_ = 0;
  unsigned deslocamento_ = 9;  // log2 of the sector size
  size_t tamanhoSetor_ = 512;
  uint32_t setores_ = 0;  // sectors the file holds, a last partial one included
  bool versao3_ = true;
  std::vector<uint32_t> fat_;  // one entry per sector of the file
  uint32_t primeiroMiniFat_ = 0, setoresMiniFat_ = 0;
  bool miniPronto_ = false;
  std::vector<uint32_t> miniFat_;      // one entry per mini sector of the mini stream
  std::vector<uint32_t> setoresMini_;  // the sectors holding the mini stream
  uint64_t tamanhoMini_ = 0;
  std::vector<Entrada> entradas_;
};

}  // namespace caldoria::workbook::xls
