#pragma once

#include <memory>
#include <string>

#include "platform/workbook/Pasta.h"

namespace caldoria::planilha {

// Opens a workbook in the format CSV (texto com separadores).
std::unique_ptr<Pasta> AbrirCsv(const std::string& caminho);

}  // namespace caldoria::planilha
