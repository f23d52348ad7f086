#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/workbook/Pasta.h"

namespace caldoria::workbook {

// What the first bytes of a file say it is, as the opening below reads them: a zip package, a
// compound file, markup (XML or HTML, past a byte order mark and white space) or anything else.
enum class Assinatura { Zip, Composto, Marcacao, Outra };
constexpr size_t kBytesDaAssinatura = 512;  // how many first bytes the opening looks at
Assinatura AssinaturaDe(std::string_view inicio);

// Opens a workbook, deciding its format from the content: a zip package is OpenDocument when its
// mimetype says so and Office Open XML otherwise, a compound file is xls, an XML document whose root
// is office:document is flat OpenDocument, and text is CSV when the name ends in ".csv". Anything else
// fails with a Portuguese message naming the file.
std::unique_ptr<Pasta> AbrirPasta(const std::string& caminho);

}  // namespace caldoria::workbook
