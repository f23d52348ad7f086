#pragma once

#include <string>

#include "platform/workbook/Pasta.h"

namespace caldoria {

// The text of a cell as the workbook link reads it: empty for an empty cell, a text as it is, a
// number in general format with the given decimal separator, "True" or "False" for a logical value.
// An error value has no text: it fails with "Could not convert variant of type (Error) into type (String)".
std::string TextoCelula(const planilha::Celula& celula, char separadorDecimal);

}  // namespace caldoria
