#pragma once

#include <memory>
#include <string>

#include "platform/workbook/Pasta.h"

namespace caldoria::planilha {

// Opens a workbook in the format Excel 97-2003 e 5.0/95 (xls).
std::unique_ptr<Pasta> AbrirXls(const std::string& caminho);

}  // namespace caldoria::planilha
