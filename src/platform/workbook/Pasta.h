#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace caldoria::planilha {

// One stored cell, as a spreadsheet program's Value2 gives it: dates and times are plain serial
// numbers, formulas give their cached result.
struct Celula {
  enum class Tipo : uint8_t { Vazia, Numero, Texto, Logico, Erro };
  Tipo tipo = Tipo::Vazia;
  double numero = 0;       // Numero; Logico holds 1 or 0
  std::string_view texto;  // Texto: Windows-1252, at most 32,767 characters; Erro: its name ("#N/A").
                           // Valid only during the call that delivers it.
};

// 1-based row and column of a worksheet's last used cell: the last row and the last column that
// hold any cell element, empty but styled ones included; in an OpenDocument sheet, whose styled
// empty cells reach the sheet's end, those that hold a value. An empty worksheet gives A1.
struct UltimaCelula {
  int32_t linha = 1;
  int32_t coluna = 1;
};

// Receives the cells of a worksheet while it is read.
class LeitorCelulas {
 public:
  virtual ~LeitorCelulas() = default;
  // One stored cell. Excel keeps rows ascending and columns ascending within a row, but other
  // programs may store a row after later ones (see Pasta::Recuo), and a reader passes cells on in
  // the file's own order. Returning false stops the reading.
  virtual bool Celula(int32_t linha, int32_t coluna, const Celula& celula) = 0;
};

// An open workbook file. Every failure, a damaged file included, is a caldoria::Erro with a
// Portuguese message that names the file.
class Pasta {
 public:
  virtual ~Pasta() = default;

  // The worksheets' names in workbook order, Windows-1252. Chart sheets have no entry.
  virtual const std::vector<std::string>& Abas() const = 0;
  // Whether Abas() is known without reading the sheets: an OpenDocument file lists its sheets only
  // in their content, which its first reading of a sheet passes over whole and so learns them.
  virtual bool AbasConhecidas() const { return true; }

  // The last used cell of worksheet `aba` (1-based). The first call may read the whole sheet.
  virtual UltimaCelula Ultima(int aba) = 0;

  // How many rows above the highest row stored before it a cell of worksheet `aba` lies, at most:
  // 0 when the file keeps its rows in order, as Excel does. So once a reading has passed on a cell
  // of row R, every cell of the rows above R minus this has come. Learnt with the last used cell.
  virtual int32_t Recuo(int aba) = 0;

  // Reads worksheet `aba` (1-based) once, from the top, passing on every stored cell of rows 1 to
  // `ateLinha`, wherever the file stores it. May stop at the first row past `ateLinha` plus Recuo.
  // Holds neither the sheet's text nor its grid.
  virtual void Ler(int aba, int32_t ateLinha, LeitorCelulas& leitor) = 0;
};

// Excel's limits, which every reader keeps to.
inline constexpr int32_t kMaxLinhas = 1048576;
inline constexpr int32_t kMaxColunas = 16384;
inline constexpr size_t kMaxTextoCelula = 32767;

}  // namespace caldoria::planilha
