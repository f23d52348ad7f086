#pragma once

#include <memory>
#include <string>

#include "platform/workbook/Pasta.h"

namespace caldoria::workbook {

// Whether a zip package is an OpenDocument document: its entry "mimetype" names an OpenDocument type
// or, lacking one, it has a content.xml and none of the parts of Office Open XML.
bool PacoteOpenDocument(const std::string& caminho);

// Whether a file of XML is a flat OpenDocument document (fods): its root element is office:document.
bool OpenDocumentPlano(const std::string& caminho);

// Opens an OpenDocument spreadsheet: a package (ods, ots) or a flat document (fods).
std::unique_ptr<Pasta> AbrirOds(const std::string& caminho);

}  // namespace caldoria::workbook
