#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/text/Numeros.h"
#include "platform/workbook/Pasta.h"

namespace caldoria {

// The text of a cell as the workbook link reads it: empty for an empty cell, a text as it is, a
// number in general format with the given decimal separator, "True" or "False" for a logical value.
// An error value has no text: it fails with "Could not convert variant of type (Error) into type (String)".
std::string TextoCelula(const workbook::Celula& celula, char separadorDecimal);

// Room for the text of a cell that holds no text of its own: a number or a logical value.
using EspacoTextoCelula = std::array<char, kTamanhoTextoNumero>;

// The same text without a string of its own, for loops over many cells: a text cell gives its own
// text, a number is written into `espaco`. Valid while both the cell and `espaco` are.
std::string_view TextoCelula(const workbook::Celula& celula, char separadorDecimal,
                             EspacoTextoCelula& espaco);

}  // namespace caldoria
