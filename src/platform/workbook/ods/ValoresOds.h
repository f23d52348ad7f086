#pragma once

#include <cstdint>
#include <string_view>

// How an OpenDocument spreadsheet writes the values of its cells, beyond what Office Open XML
// shares with it (numbers, ISO 8601 dates).
namespace caldoria::workbook::ods {

// A count of repeats (table:number-rows-repeated, table:number-columns-repeated, text:c) as
// LibreOffice takes it: the leading digits, 1 when there are none or they say 0. Counts past
// 2^31 stay at 2^31: every one of them is past Excel's sheet anyway.
int64_t LerRepeticao(std::string_view texto);

// An ISO 8601 duration as office:time-value holds it ("PT10H10M10.5S", "-P1DT2H") in days; false
// when it is none, or counts years or months, whose length in days is not fixed.
bool DuracaoEmDias(std::string_view texto, double& dias);

// office:boolean-value: "true" or "false" (also "1" or "0", as XML Schema allows).
bool LerLogico(std::string_view texto, bool& valor);

// True when the text a formula shows is an error value: one of Excel's (#DIV/0!, #N/A...) or
// LibreOffice's "Err:" and a code.
bool TextoDeErro(std::string_view texto);

}  // namespace caldoria::workbook::ods
