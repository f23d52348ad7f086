#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "excel/TDMCotrolaExcel.h"
#include "platform/memtable/TabelaMemoria.h"
#include "platform/presentation/Apresentacao.h"

namespace caldoria {

// The staging copy: rows 1 to the number in `numLinha` of the attached worksheet, with every
// column up to its last used one, into `tabela`: one record per sheet row, text fields "1", "2", ...
// of 100 characters. Shows its progress row by row. The sheet is read once.
void CarregarDadosExcel(TDMCotrolaExcel& excel, const std::string& numLinha, TabelaMemoria& tabela,
                        Apresentacao& tela);

// The same copy up to the sheet's last used row, learnt by the same single reading. The gauge has
// no maximum until the end, and the status line counts rows without a total.
void CarregarAbaInteira(TDMCotrolaExcel& excel, TabelaMemoria& tabela, Apresentacao& tela);

inline constexpr size_t kTamanhoCampoStaging = 100;

// The last row to load as the operator typed it or the command line gave it: a whole number from 1
// to Excel's last row. Anything else fails with a message giving that range.
int32_t LerUltimaLinha(std::string_view texto);

}  // namespace caldoria
