#pragma once

#include <cstdint>
#include <string_view>

#include "platform/workbook/Pasta.h"

// How the cells of an Office Open XML worksheet are placed.
namespace caldoria::workbook::xlsx {

// "AB12" gives row 12, column 28. False when malformed or past XFD1048576.
bool LerReferencia(std::string_view referencia, int32_t& linha, int32_t& coluna);

}  // namespace caldoria::workbook::xlsx
