#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/workbook/Pasta.h"
#include "platform/workbook/xml/LeitorXml.h"

// The content of an OpenDocument spreadsheet: its tables (the worksheets) and their cells, read
// from the part content.xml of a package or from a flat document, whose body is the same.
namespace caldoria::workbook::ods {

// Where the content comes from. Each reading goes through it from the start.
class FonteOds {
 public:
  virtual ~FonteOds() = default;
  // True when read to its end, false when the handler stopped it; every failure is an Erro.
  virtual bool Ler(xml::ManipuladorXml& manipulador) = 0;
  // The file's name as messages show it (Windows-1252).
  virtual const std::string& Nome() const = 0;
  // "O arquivo '...' está danificado: " and the detail (UTF-8 with %s filled by cp1252 arguments).
  [[noreturn]] void Danificado(std::string_view detalhe,
                               std::initializer_list<std::string_view> argumentos) const;
};

// What a pass over the whole content learns: the tables' names in document order (Windows-1252)
// and each one's last used cell.
struct Inventario {
  std::vector<std::string> nomes;
  std::vector<UltimaCelula> ultimas;
  bool completo = false;  // the pass reached the end; a reader that refused a cell stops it first
};

// Reads the whole content once for its inventory. With a reader, hands it on the way the cells of
// rows 1 to `ateLinha` of table `aba` (1-based), as LerAba does.
Inventario LerInventario(FonteOds& fonte, int aba = 0, LeitorCelulas* leitor = nullptr, int32_t ateLinha = 0);

// Reads table `aba` (1-based) alone, handing `leitor` the cells of rows 1 to `ateLinha`, and stops at
// the first row past it.
void LerAba(FonteOds& fonte, int aba, LeitorCelulas& leitor, int32_t ateLinha);

}  // namespace caldoria::workbook::ods
