#pragma once

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

// Zip packages written by the tests themselves, for the readers of xlsx and ods: parts given whole,
// a part too large to hold made as it is read, and files altered after writing.
namespace caldoria::test {

using Partes = std::vector<std::pair<std::string, std::string>>;

// Writes the parts as a zip in their order, deflated, or stored as they are.
inline void GravarZip(const std::string& caminho, const Partes& partes, bool armazenar = false) {
  int erro = 0;
  zip_t* zip = zip_open(caminho.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
  ASSERT_NE(zip, nullptr);
  for (const auto& [nome, bytes] : partes) {
    const zip_int64_t i =
        zip_file_add(zip, nome.c_str(), zip_source_buffer(zip, bytes.data(), bytes.size(), 0), 0);
    zip_set_file_compression(zip, static_cast<zip_uint64_t>(i), armazenar ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
  }
  ASSERT_EQ(zip_close(zip), 0);
}

// A part of `tamanho` spaces between an opening and a closing text, made as it is read.
struct Espacos {
  std::string antes, depois;
  uint64_t tamanho, lidos = 0;
};

inline zip_int64_t FonteEspacos(void* estado, void* dados, zip_uint64_t n, zip_source_cmd_t comando) {
  auto* e = static_cast<Espacos*>(estado);
  const uint64_t total = e->antes.size() + e->tamanho + e->depois.size();
  switch (comando) {
    case ZIP_SOURCE_OPEN:
      e->lidos = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      n = std::min<uint64_t>(n, total - e->lidos);
      auto* saida = static_cast<char*>(dados);
      for (uint64_t feito = 0, k; feito < n; feito += k) {
        const uint64_t p = e->lidos + feito, espacos = e->antes.size() + e->tamanho;
        if (p < e->antes.size()) {
          k = std::min(n - feito, e->antes.size() - p);
          std::memcpy(saida + feito, e->antes.data() + p, k);
        } else if (p < espacos) {
          k = std::min(n - feito, espacos - p);
          std::memset(saida + feito, ' ', k);
        } else {
          k = std::min(n - feito, e->depois.size() - (p - espacos));
          std::memcpy(saida + feito, e->depois.data() + (p - espacos), k);
        }
      }
      e->lidos += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_STAT: {
      auto* info = static_cast<zip_stat_t*>(dados);
      zip_stat_init(info);
      info->size = total;
      info->valid |= ZIP_STAT_SIZE;
      return sizeof(*info);
    }
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
    case ZIP_SOURCE_ERROR:
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      return -1;
  }
}

// Adds to the package at `caminho` the part `nome` made of `espacos`, deflated at the best level.
inline void AcrescentarEspacos(const std::string& caminho, const std::string& nome, Espacos& espacos) {
  int erro = 0;
  zip_t* zip = zip_open(caminho.c_str(), 0, &erro);
  ASSERT_NE(zip, nullptr);
  const zip_int64_t i = zip_file_add(zip, nome.c_str(), zip_source_function(zip, FonteEspacos, &espacos), 0);
  zip_set_file_compression(zip, static_cast<zip_uint64_t>(i), ZIP_CM_DEFLATE, 9);
  ASSERT_EQ(zip_close(zip), 0);
}

// Rewrites the file's bytes through `alterar`.
template <typename Alteracao>
void AlterarArquivo(const std::string& caminho, Alteracao alterar) {
  std::ifstream entrada(caminho, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(entrada)), std::istreambuf_iterator<char>());
  entrada.close();
  alterar(bytes);
  std::ofstream(caminho, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace caldoria::test
