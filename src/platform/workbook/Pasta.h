#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace caldoria::workbook {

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
//
// The protocol every format shares is kept here once: the sheet-number check, the last used cell
// and Recuo learnt once per worksheet, the file's name for messages. A format gives two things: its
// worksheets' names, handed to Listar when it opens (or, read late, by LerAbas), and a reading of
// one worksheet (LerAba).
class Pasta {
 public:
  virtual ~Pasta() = default;
  Pasta(const Pasta&) = delete;
  Pasta& operator=(const Pasta&) = delete;

  // The file's name as messages show it, Windows-1252.
  const std::string& Nome() const { return nome_; }

  // The worksheets' names in workbook order, Windows-1252. Chart sheets have no entry.
  const std::vector<std::string>& Abas();
  // Whether Abas() is known without reading the sheets: an OpenDocument file lists its sheets only
  // in their content, which its first reading of a sheet passes over whole and so learns them.
  bool AbasConhecidas() const { return abas_.has_value(); }

  // The last used cell of worksheet `aba` (1-based). The first call may read the whole sheet.
  UltimaCelula Ultima(int aba);
  // Whether worksheet `aba` has been read, or its last used cell or Recuo asked for (the workbook
  // link reads a sheet to its end until then).
  bool Lida(int aba) const;

  // How many rows above the highest row stored before it a cell of worksheet `aba` lies, at most:
  // 0 when the file keeps its rows in order, as Excel does. So once a reading has passed on a cell
  // of row R, every cell of the rows above R minus this has come. Learnt with the last used cell.
  int32_t Recuo(int aba);

  // Reads worksheet `aba` (1-based) once, from the top, passing on every stored cell of rows 1 to
  // `ateLinha`, wherever the file stores it. May stop at the first row past `ateLinha` plus Recuo;
  // until the sheet's last used cell is known, a format that learns it from a reading goes on to the
  // sheet's end. Holds neither the sheet's text nor its grid.
  void Ler(int aba, int32_t ateLinha, LeitorCelulas& leitor);

 protected:
  // How a format stores a sheet's rows: in order, whose Recuo is then 0 without a reading, or in
  // whatever order the program that saved it chose.
  enum class Linhas { EmQualquerOrdem, EmOrdem };
  // `caminho` as the system names the file.
  explicit Pasta(const std::string& caminho, Linhas linhas = Linhas::EmQualquerOrdem);

  // What a reading to a worksheet's end learns.
  struct Extensao {
    UltimaCelula ultima;
    int32_t recuo = 0;
  };

  // The worksheets' names, for a format that does not list them when it opens: asked for once, at
  // the first need.
  virtual std::vector<std::string> LerAbas();

  // Reads worksheet `aba` from the top; `aba` is one of Abas() once they are known. Without a
  // reader: the whole sheet, for its extent, which it returns. With one: hands it every stored
  // cell of rows 1 to `ateLinha`, and may stop at the first row past `parada` (kMaxLinhas while
  // the sheet's Recuo is not known). Returns the extent when the reading went through the whole
  // sheet and learnt it, else nothing.
  virtual std::optional<Extensao> LerAba(int aba, LeitorCelulas* leitor, int32_t ateLinha,
                                         int64_t parada) = 0;

  // The worksheets' names in workbook order, Windows-1252: a format that knows them when it opens
  // lists them then, and one that learns them on the way of a reading, then.
  void Listar(std::vector<std::string> abas);
  // The extent of worksheet `aba`, learnt on the way of a reading, its own or another sheet's; the
  // first one learnt is kept.
  void Aprender(int aba, const Extensao& extensao);

 private:
  struct Aba {
    std::optional<Extensao> extensao;  // learnt at the first need
    bool lida = false;
  };
  // Worksheet `aba`, refused with the message for a sheet number that is not there.
  Aba& Conferida(int aba);

  const std::string nome_;
  const bool emOrdem_;
  std::optional<std::vector<std::string>> abas_;
  std::vector<Aba> estado_;  // per worksheet
};

// A file's name, in the system's bytes (UTF-8 on Linux), as messages show it: Windows-1252.
std::string NomeParaMensagens(const std::string& caminho);

// The refusal of sheet number `aba` in a workbook of `quantidade` worksheets, naming the file when
// given: the readers name it, the workbook link, whose operator has just chosen it, does not.
std::string MensagemAbaQueNaoExiste(int aba, size_t quantidade, const std::string& nome = {});

// Excel's limits, which every reader keeps to.
inline constexpr int32_t kMaxLinhas = 1048576;
inline constexpr int32_t kMaxColunas = 16384;
inline constexpr size_t kMaxTextoCelula = 32767;

}  // namespace caldoria::workbook
