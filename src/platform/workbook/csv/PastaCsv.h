#pragma once

#include <memory>
#include <string>

#include "platform/workbook/Pasta.h"

namespace caldoria::workbook {

// Opens a CSV file as a workbook of one worksheet, named after the file without its folder and
// extension. The delimiter (';', TAB or ',') is found from the first records; the bytes are UTF-16
// (LE or BE) when they start with its byte order mark, UTF-8 when the whole file is well-formed
// UTF-8 (a byte order mark is dropped), else Windows-1252. Every
// non-empty field is a text cell holding the field as written, never a number. The file is read in
// blocks on every pass; nothing but the last used cell is kept.
std::unique_ptr<Pasta> AbrirCsv(const std::string& caminho);

}  // namespace caldoria::workbook
