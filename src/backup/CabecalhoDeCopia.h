#pragma once

// The lines that open a copy, in Windows-1252.
namespace caldoria {

inline constexpr char kTituloDaCopia[] = "-- Conversor Caldoria: c\xF3pia dos produtos";
inline constexpr char kPrefixoBanco[] = "-- banco: ";
inline constexpr char kPrefixoData[] = "-- data: ";
inline constexpr char kPrefixoProdutos[] = "-- produtos: ";
// How a copy's file name ends.
inline constexpr char kExtensaoDaCopia[] = ".sql";
// The statement each product is, up to its column list.
inline constexpr char kInicioInsert[] = "INSERT INTO PRODUTO (";

}  // namespace caldoria
