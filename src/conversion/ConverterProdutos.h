#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/DestinoSql.h"
#include "platform/apresentacao/Apresentacao.h"
#include "platform/memtable/TabelaMemoria.h"

namespace caldoria {

// Deletes every product, then turns each staged row from the ninth on into one product: a running
// six-digit code, the description from column 3, the price from column 6. Runs inside the run's
// transaction and returns the number of products written. A failure that comes from a staged row
// names the sheet row on a second line of its message.
int64_t ConverterProdutos(TabelaMemoria& tabela, DestinoSql& database, Apresentacao& tela);

// Turns every '.' of a number text into ','; an empty text becomes "0,00".
std::string PontoParaVirgula(std::string_view texto);

// Sheet rows 1 to 8 are headings.
inline constexpr int kLinhasCabecalho = 8;
// The product code has six digits.
inline constexpr int kMaxProdutos = 999999;

}  // namespace caldoria
