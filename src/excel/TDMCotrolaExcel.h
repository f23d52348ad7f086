#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "excel/TextoCelula.h"
#include "platform/text/ConfiguracaoRegional.h"
#include "platform/workbook/Pasta.h"

namespace caldoria {

// The tool's one way into a workbook: open it, list its worksheets, attach to one, find its last
// used cell and read its cells as text. The files are read by the tool's own readers.
class TDMCotrolaExcel {
 public:
  // Opens the workbook anew on every call. On failure the workbook opened before stays open.
  void AbrirPlanilha(const std::string& path);
  // Opens the workbook to read worksheet `index` (1-based) alone, attached to it. A workbook that
  // lists its sheets only in their content (ods) is not read for the list first: the sheet's first
  // reading learns it, and only then is an index past the last sheet refused, with the message of
  // SelecionarAba, before any cell of that reading has been used.
  void AbrirPlanilhaNaAba(const std::string& path, int index);
  // Whether the file opened is no longer what was read (its size, time of change or inode differ,
  // or it is gone): the workbook then is to be opened anew before it is read again.
  bool Mudou() const;
  // The file opened, as it was named.
  const std::string& Caminho() const { return caminho_; }
  // The worksheet names of the workbook open, in workbook order.
  const std::vector<std::string>& NomesDasAbas() const;
  // The worksheet names in workbook order. Attaches the link to the first worksheet.
  const std::vector<std::string>& ObterAbas();
  void LiberarAbas();
  // Attaches the link to worksheet `index` (1-based).
  void SelecionarAba(int index);

  // The name of the attached worksheet.
  const std::string& NomeDaAba();

  // The last used cell of the attached worksheet.
  int32_t UltimaLinha();
  int32_t UltimaColuna();
  // How many rows above the highest row already read a cell of the attached worksheet may still
  // come: 0 when the file keeps its rows in order (workbook::Pasta::Recuo).
  int32_t Recuo();

  // The text of one cell of the attached worksheet. Reads the sheet up to that cell: for single
  // cells only; whole sheets go through LerCelulas.
  std::string LerCelula(int32_t coluna, int32_t linha);
  // Reads the attached worksheet once, calling receber(linha, coluna, texto) with the text of every
  // stored cell of rows 1 to `ateLinha`, in the file's order, which may bring a row after later ones
  // (see Recuo); the text is valid during the call only. Empty cells may be left out. When the
  // sheet's last used cell is not known yet, the pass goes on to the end of the sheet so that it is
  // known afterwards. A template: the receiver is called directly, with no function object between
  // the reader and it for each cell.
  //
  // A cell that has no text, an error value, fails the reading with TextoCelula's message and a line
  // that says where it is: "Aba 'Produtos', célula F57." (so does LerCelula).
  template <typename Receber>
  void LerCelulas(int32_t ateLinha, Receber&& receber);

  // Excel's column letters: 1 is "A", 27 is "AA", 16384 is "XFD".
  static std::string LetraColuna(int32_t coluna);

 private:
  template <typename Receber>
  class LeitorTextos;
  void LerAbaAnexada(int32_t ateLinha, workbook::LeitorCelulas& leitor);
  // Rethrows the failure to read a cell of the attached worksheet with the line that says where it is.
  [[noreturn]] void FalhaNaCelula(const std::exception& falha, int32_t linha, int32_t coluna);

  workbook::Pasta& PastaAberta() const;

  int AbaAnexada();
  // Refuses the index attached by AbrirPlanilhaNaAba once the workbook knows its sheets.
  void ConferirAbaAnexada();

  std::unique_ptr<workbook::Pasta> pasta_;
  std::string caminho_;
  struct Identidade {
    long long tamanho = -1, segundos = 0, nanos = 0;
    unsigned long long inode = 0, dispositivo = 0;
    bool operator==(const Identidade&) const = default;
  } identidade_;
  static Identidade IdentidadeDe(const std::string& caminho);
  // Makes `pasta`, just opened, the workbook open, attached to no worksheet.
  void Anexar(std::unique_ptr<workbook::Pasta> pasta, const std::string& path, const Identidade& identidade);
  std::vector<std::string> abas_;
  int aba_ = 0;                  // the attached worksheet, 1-based; 0 when none
  bool abaPorConferir_ = false;  // attached by AbrirPlanilhaNaAba before the list was known
};

// Hands the receiver the text of each cell up to a row, as LerCelulas describes. The decimal
// separator is read once for the whole reading.
template <typename Receber>
class TDMCotrolaExcel::LeitorTextos final : public workbook::LeitorCelulas {
 public:
  LeitorTextos(TDMCotrolaExcel& excel, int32_t ateLinha, Receber& receber)
      : excel_(excel), ateLinha_(ateLinha), separador_(Regional().separadorDecimal), receber_(receber) {}

  bool Celula(int32_t linha, int32_t coluna, const workbook::Celula& celula) override {
    if (linha <= ateLinha_ && celula.tipo != workbook::Celula::Tipo::Vazia) {
      std::string_view texto;
      try {
        texto = TextoCelula(celula, separador_, espaco_);
      } catch (const std::exception& falha) {
        excel_.FalhaNaCelula(falha, linha, coluna);
      }
      receber_(linha, coluna, texto);
    }
    return true;
  }

 private:
  TDMCotrolaExcel& excel_;
  int32_t ateLinha_;
  char separador_;
  Receber& receber_;
  EspacoTextoCelula espaco_;
};

template <typename Receber>
void TDMCotrolaExcel::LerCelulas(int32_t ateLinha, Receber&& receber) {
  LeitorTextos<std::remove_reference_t<Receber>> leitor(*this, ateLinha, receber);
  LerAbaAnexada(ateLinha, leitor);
}

}  // namespace caldoria
