#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/DestinoSql.h"
#include "platform/memtable/TabelaMemoria.h"
#include "platform/presentation/Apresentacao.h"

namespace caldoria {

// Deletes every product, in the run's transaction: one long call that shows nothing (the run's frame
// names the step and keeps the display moving meanwhile).
void ApagarProdutos(DestinoSql& database);

// Turns each staged row from the ninth on into one product: a running six-digit code, the
// description from column 3, the price from column 6. Runs inside the run's transaction, after
// ApagarProdutos, and returns the number of products written. A failure that comes from a staged row
// names the sheet row on a second line of its message.
int64_t ConverterProdutos(TabelaMemoria& tabela, DestinoSql& database, Apresentacao& tela);

// Turns every '.' of a number text into ','; an empty text becomes "0,00".
std::string PontoParaVirgula(std::string_view texto);

// The price a product gets from its cell's staged text: none from a blank cell (the record keeps
// 0). Fails when the text is no number, quoting it as the sheet has it and giving kPrecoNaoENumero.
std::optional<double> LerPreco(std::string_view texto);

// Why a price cell is refused (UTF-8), the same in the check's list and in the mapping's failure.
inline constexpr char kPrecoNaoENumero[] = "o preço não é um número (escreva-o como 12,50)";

// The sheet's columns the mapping reads: the staged field and the column's letter.
struct ColunaLida {
  const char* campo;
  const char* letra;
};
inline constexpr ColunaLida kColunaDescricao{"3", "C"}, kColunaPreco{"6", "F"};

// A sheet with product rows has the columns the mapping reads: fails, naming worksheet `aba` and how
// many columns it has, when the price's column F is not there.
void ConferirColunas(const TabelaMemoria& tabela, std::string_view aba);

// The code has six digits: a list of more products is refused, before anything is deleted.
void ConferirQuantidade(int32_t registros);

// Sheet rows 1 to 8 are headings.
inline constexpr int kLinhasCabecalho = 8;
// The product code has six digits.
inline constexpr int kMaxProdutos = 999999;

}  // namespace caldoria
