#pragma once

#include <cstddef>

// The lines that open a copy, in Windows-1252.
namespace caldoria {

inline constexpr char kTituloDaCopia[] = "-- Conversor Caldoria: c\xF3pia dos produtos";
inline constexpr char kPrefixoBanco[] = "-- banco: ";
inline constexpr char kPrefixoData[] = "-- data: ";
inline constexpr char kPrefixoProdutos[] = "-- produtos: ";
// The CRC-32 of every other byte of the copy (the head's lines above it, then the body), in hex.
inline constexpr char kPrefixoSoma[] = "-- soma: ";
// How a copy's file name ends: gzip, its head a member of its own.
inline constexpr char kExtensaoDaCopia[] = ".sql.gz";
// The plain script earlier versions kept, without the checksum: still listed and restored.
inline constexpr char kExtensaoAntiga[] = ".sql";
// The statement each product is, up to its column list.
inline constexpr char kInicioInsert[] = "INSERT INTO PRODUTO (";

// Every line of the head, and every statement of the body, is read up to these: whatever the file,
// reading it takes bounded memory. The copy is never written beyond them.
inline constexpr size_t kMaiorLinhaDoCabecalho = 8192;
inline constexpr size_t kMaiorComando = size_t{64} << 20;

}  // namespace caldoria
