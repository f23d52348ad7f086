#pragma once

#include <memory>
#include <string>

#include "platform/workbook/Pasta.h"

namespace caldoria::workbook {

// Opens a workbook of Excel 97-2003 (BIFF8) or Excel 5.0/95 (BIFF5) in its compound file. The
// workbook stream and its shared strings stay in memory (an xls holds at most 65,536 rows); each
// sheet is walked anew on every Ultima (cached) and Ler. A password-protected or damaged file ends
// in an Erro that names it.
std::unique_ptr<Pasta> AbrirXls(const std::string& caminho);

}  // namespace caldoria::workbook
