#pragma once

#include <memory>
#include <string>

#include "platform/workbook/Pasta.h"

namespace caldoria::planilha {

// Opens a workbook, deciding its format from the content: a zip package is OpenDocument when its
// mimetype says so and Office Open XML otherwise, a compound file is xls, an XML document whose root
// is office:document is flat OpenDocument, and text is CSV when the name ends in ".csv". Anything else
// fails with a Portuguese message naming the file.
std::unique_ptr<Pasta> AbrirPasta(const std::string& caminho);

}  // namespace caldoria::planilha
