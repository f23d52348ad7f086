#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/workbook/zip/PacoteZip.h"

// The relationships that tie the parts of an Office Open XML package together.
namespace caldoria::workbook::xlsx {

struct Relacao {
  std::string id;
  std::string tipo;
  std::string parte;  // the target's part name, resolved; external targets are left out
};

// True when the relationship type is `nome` ("worksheet", "officeDocument"...) in either namespace.
bool TipoRelacao(std::string_view tipo, std::string_view nome);

// The relationships of a part ("" for the package's own).
std::vector<Relacao> Relacoes(PacoteZip& pacote, const std::string& parte);

}  // namespace caldoria::workbook::xlsx
