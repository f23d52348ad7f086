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
namespace caldoria::planilha::ods {

// Where the content comes from. Each reading goes through it from the start.
class FonteOds {
 public:
  virtual ~FonteOds() = default;
  // True when read to its end, false when the handler stopped it; every failure is an Erro.
  virtual bool Ler(xml::ManipuladorXml& manipulador) = 0;
  // The file's name as messages show it (Windows-1252).
  virtual const std::string& Nome() const = 0;
  // How many tables the document's statistics (meta.xml) count; 0 when they do not say.
  virtual int TabelasNoResumo() { return 0; }
  // "O arquivo '...' está danificado: " and the detail (UTF-8 with %s filled by cp1252 arguments).
  [[noreturn]] void Danificado(std::string_view detalhe,
                               std::initializer_list<std::string_view> argumentos) const;
  // The statistics counted fewer tables than the content holds.
  [[noreturn]] void ResumoErrado() const;
};

// The names of the tables in document order, Windows-1252.
struct NomesDasAbas {
  std::vector<std::string> nomes;
  // Whether the whole content was passed over for them. When LibreOffice's statistics count one
  // table, the reading stops at its name, so that a list of any length opens at once, and the first
  // reading of that table to its end checks that no other follows (LeituraDeAba).
  bool conferidos = false;
};
NomesDasAbas LerNomesDasAbas(FonteOds& fonte, bool confiarNoResumo);

// Reads table `aba` (1-based) of the content: learns its last used cell, the last row and the last
// column that hold a value, and hands the cells of rows 1 to `ateLinha` to `leitor` when there is
// one, stopping at the first row past it. With `conferir`, a reading of the table to its end goes on
// to the end of the spreadsheet and fails if another table follows.
class LeituraDeAba {
 public:
  LeituraDeAba(FonteOds& fonte, int aba, const std::string& nome, LeitorCelulas* leitor, int32_t ateLinha,
               bool conferir);
  // True when the table was read to its end, and so its last used cell is known.
  bool Inteira() const { return inteira_; }
  UltimaCelula Ultima() const { return ultima_; }
  // True when the reading went on to the end of the spreadsheet and met no other table.
  bool Conferida() const { return conferida_; }

 private:
  bool inteira_ = false, conferida_ = false;
  UltimaCelula ultima_;
};

}  // namespace caldoria::planilha::ods
