#pragma once

#include <memory>
#include <string>

#include "platform/workbook/Pasta.h"

namespace caldoria::workbook {

// Opens a workbook in the format Office Open XML (xlsx, xlsm).
std::unique_ptr<Pasta> AbrirXlsx(const std::string& caminho);

}  // namespace caldoria::workbook
