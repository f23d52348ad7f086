/*
 * Reads an Office Open XML workbook as a Pasta. Opening it follows the package's relationships to
 * the workbook part, takes the sheets' names, parts and date system from there, and lists the
 * worksheets without reading their cells. LerAba then streams one sheet through a LeitorAba made
 * for that call, which measures the used area and, given a LeitorCelulas, hands it typed cells in
 * file order. The shared strings are loaded before the first such reading and kept. The handlers
 * of sheets and of shared strings can be copied, so that pieces of a part are parsed ahead and
 * merged back in order.
 */
#include "platform/workbook/xlsx/PastaXlsx.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <memory>
#include <optional>

#include "platform/text/Erro.h"
#include "platform/text/Texto.h"
#include "platform/text/Windows1252.h"
#include "platform/workbook/xlsx/RelacoesXlsx.h"
#include "platform/workbook/xlsx/TextoXlsx.h"
#include "platform/workbook/xml/CelulasGuardadas.h"
#include "platform/workbook/xml/PilhaXml.h"
#include "platform/workbook/xml/ValoresXml.h"
#include "platform/workbook/zip/PacoteZip.h"

namespace caldoria::workbook {
namespace {

using xml::Espaco;
using Pacote = PacoteZip;

// The elements the reader looks at, all of the spreadsheet namespace.
enum class Elemento : uint8_t {
  Documento,
  Outro,
  Workbook,
  WorkbookPr,
  Sheets,
  Sheet,
  Worksheet,
  SheetData,
  Row,
  C,
  V,
  Is,
  Sst,
  Si,
  R,
  T,
  RPh
};

// Elements of any other namespace become Outro, so extension markup with a local name such as c or
// row is not taken for a cell or a row. Going by length first leaves a single character to compare
// for c, v, t and r.
Elemento Classificar(xml::NomeXml n) {
  if (n.espaco != Espaco::Planilha) return Elemento::Outro;
  const std::string_view l = n.local;
  switch (l.size()) {
    case 1:
      return l[0] == 'c'   ? Elemento::C
             : l[0] == 'v' ? Elemento::V
             : l[0] == 't' ? Elemento::T
             : l[0] == 'r' ? Elemento::R
                           : Elemento::Outro;
    case 2:
      return l == "is" ? Elemento::Is : l == "si" ? Elemento::Si : Elemento::Outro;
    case 3:
      return l == "row"   ? Elemento::Row
             : l == "rPh" ? Elemento::RPh
             : l == "sst" ? Elemento::Sst
                          : Elemento::Outro;
    default:
      if (l == "sheetData") return Elemento::SheetData;
      if (l == "worksheet") return Elemento::Worksheet;
      if (l == "workbook") return Elemento::Workbook;
      if (l == "workbookPr") return Elemento::WorkbookPr;
      if (l == "sheets") return Elemento::Sheets;
      if (l == "sheet") return Elemento::Sheet;
      return Elemento::Outro;
  }
}

// A handler knows an element by its kind and its parent's.
using Pilha = xml::PilhaXml<Elemento, Elemento::Outro, Classificar>;

// Text of a string item (<si>) or an inline string (<is>): its runs <t>, whole or inside <r>, but
// not the phonetic guides <rPh>, which have runs of their own.
bool TextoDeCelula(const Pilha& pilha, Elemento dono) {
  return pilha.Pai() == dono || (pilha.Pai() == Elemento::R && pilha.Pai(2) == dono);
}

// Thrown for a package that opens but holds no workbook: no officeDocument relationship to a part
// inside it, or a workbook part whose root element is another.
[[noreturn]] void NaoEDiretorio(const std::string& nome) {
  throw Erro(Formatar("O arquivo '%s' não é uma pasta de trabalho do Excel.", {nome}));
}

// The shared strings, already in Windows-1252: all their bytes in one buffer, and where each ends.
class TabelaTextos {
 public:
  size_t Tamanho() const { return fins_.size(); }
  // Item i runs from the end of the item before it to its own: with ends 3, 3 and 8, item 1 is
  // empty and item 2 has the bytes 3 to 7. The index is not checked here, so the caller compares
  // it with Tamanho first.
  std::string_view Texto(size_t i) const {
    const uint32_t inicio = i == 0 ? 0 : fins_[i - 1];
    return std::string_view(bytes_).substr(inicio, fins_[i] - inicio);
  }

 private:
  friend class LeitorTextosCompartilhados;
  std::string bytes_;
  std::vector<uint32_t> fins_;
};

// Builds the table in document order, because a cell names its text by position. An empty item
// adds an end too; leaving it out would shift the index of those after it.
class LeitorTextosCompartilhados final : public xml::ManipuladorXml {
 public:
  LeitorTextosCompartilhados(const Pacote& pacote, const std::string& parte, TabelaTextos& tabela)
      : pacote_(pacote), parte_(parte), tabela_(&tabela) {
    coleta_.reserve(xml::kMaxBytesTexto);
  }

  void Inicio(xml::NomeXml nome, xml::Atributos) override {
    const Elemento e = pilha_.Entrar(nome);
    if (pilha_.Nivel() == 1 && e != Elemento::Sst)
      pacote_.Danificado("a parte '%s' não é uma tabela de textos.", {NomeParte(parte_)});
    if (e == Elemento::Si && pilha_.Pai() == Elemento::Sst) {
      Adiantar();
      coleta_.clear();
      dentroItem_ = true;
    } else if (e == Elemento::T && dentroItem_ && TextoDeCelula(pilha_, Elemento::Si)) {
      // coleta_ is cleared per item and not per run, so an item with the runs "ab" and "c" gives
      // the one text "abc".
      alvo_ = &coleta_;
    }
  }

  void Fim() override {
    const Elemento e = pilha_.Atual();
    if (e == Elemento::T) {
      alvo_ = nullptr;
    } else if (e == Elemento::Si && dentroItem_) {
      dentroItem_ = false;
      xml::AcrescentarTexto(tabela_->bytes_, coleta_, xml::Escapes::Office);
      // The ends are 32-bit, so the size is checked before it is narrowed: a wrapped end would
      // make items point at other texts.
      if (tabela_->bytes_.size() > std::numeric_limits<uint32_t>::max())
        pacote_.Danificado("a tabela de textos passa de 4 GB.", {});
      tabela_->fins_.push_back(static_cast<uint32_t>(tabela_->bytes_.size()));
    }
    pilha_.Sair();
  }

  // Items parsed ahead go through copies on the workers, each into a table of its own.
  std::unique_ptr<xml::ManipuladorXml> Copiar() const override {
    // Several workers may copy the same object at once, so this only reads it. Pointing tabela_ at
    // the copy's own table keeps those threads from appending to a common one.
    auto copia = std::make_unique<LeitorTextosCompartilhados>(*this);
    copia->propria_ = std::make_shared<TabelaTextos>();
    copia->tabela_ = copia->propria_.get();
    return copia;
  }

  bool Assumir(xml::ManipuladorXml& outra) override {
    const auto& copia = static_cast<const LeitorTextosCompartilhados&>(outra);
    const TabelaTextos& deles = *copia.propria_;
    const size_t antes = tabela_->bytes_.size();
    // Refused before anything is changed: the piece is then read again by this reader itself,
    // which reports the overflow at the item that causes it.
    if (antes + deles.bytes_.size() > std::numeric_limits<uint32_t>::max()) return false;  // fails in turn
    tabela_->bytes_.append(deles.bytes_);
    // The copy counted its ends from 0, so they move up by the bytes already here: 4 and 9 after
    // 100 bytes become 104 and 109.
    for (const uint32_t fim : deles.fins_) tabela_->fins_.push_back(static_cast<uint32_t>(antes + fim));
    pilha_ = copia.pilha_;
    dentroItem_ = copia.dentroItem_;
    return true;
  }

 private:
  const Pacote& pacote_;
  const std::string& parte_;
  TabelaTextos* tabela_;
  std::shared_ptr<TabelaTextos> propria_;  // of a copy: the items it met
  Pilha pilha_;
  std::string coleta_;
  bool dentroItem_ = false;
};

struct AbaDeclarada {
  std::string nome;  // UTF-8
  std::string relacao;
};

// Keeps the sheets in the order of the workbook part, whatever their kind. Telling worksheets from
// the others takes the relationships, which PastaXlsx reads afterwards.
class LeitorLivro final : public xml::ManipuladorXml {
 public:
  explicit LeitorLivro(const Pacote& pacote) : pacote_(pacote) {}

  void Inicio(xml::NomeXml nome, xml::Atributos atributos) override {
    const Elemento e = pilha_.Entrar(nome);
    if (pilha_.Nivel() == 1 && e != Elemento::Workbook) NaoEDiretorio(pacote_.Nome());
    if (e == Elemento::WorkbookPr && pilha_.Pai() == Elemento::Workbook) {
      const std::string_view* sistema = xml::Atributo(atributos, "date1904");
      data1904 = sistema && (*sistema == "1" || *sistema == "true");
    } else if (e == Elemento::Sheet && pilha_.Pai() == Elemento::Sheets) {
      const std::string_view* nomeAba = xml::Atributo(atributos, "name");
      const std::string_view* relacao = xml::Atributo(atributos, "id", Espaco::Relacoes);
      // An absent r:id is damage, while one that is present but empty is accepted here and passed
      // over by PastaXlsx.
      if (!nomeAba || !relacao) pacote_.Danificado("uma aba da pasta não tem nome ou não diz onde está.", {});
      abas.push_back({std::string(*nomeAba), std::string(*relacao)});
    }
  }
  void Fim() override { pilha_.Sair(); }

  std::vector<AbaDeclarada> abas;
  bool data1904 = false;

 private:
  const Pacote& pacote_;
  Pilha pilha_;
};

enum class TipoCelula : uint8_t { Numero, Compartilhado, Inline, Formula, Logico, Erro, Data, Desconhecido };

// A cell without t is a number, the format's default. An unknown type does not fail yet: a sheet
// that is only counted never looks at types, and cells past ateLinha_ are dropped before theirs
// matters.
TipoCelula ClassificarTipo(const std::string_view* t) {
  if (!t) return TipoCelula::Numero;
  const std::string_view tipo = *t;
  if (tipo == "s") return TipoCelula::Compartilhado;
  if (tipo == "n") return TipoCelula::Numero;
  if (tipo == "str") return TipoCelula::Formula;
  if (tipo == "inlineStr") return TipoCelula::Inline;
  if (tipo == "b") return TipoCelula::Logico;
  if (tipo == "e") return TipoCelula::Erro;
  if (tipo == "d") return TipoCelula::Data;
  return TipoCelula::Desconhecido;
}

// Reads one worksheet: counts its cells for the last used one, and hands those of rows 1 to
// `ateLinha` to `leitor` when there is one, stopping at the first row past `parada`. Cells without
// a reference follow the previous cell of their row, rows without one the previous row.
class LeitorAba final : public xml::ManipuladorXml {
 public:
  LeitorAba(const Pacote& pacote, const std::string& aba, const std::string& parte,
            const TabelaTextos* textos, bool data1904, LeitorCelulas* leitor, int32_t ateLinha,
            int64_t parada)
      : pacote_(pacote),
        aba_(aba),
        parte_(parte),
        textos_(textos),
        data1904_(data1904),
        leitor_(leitor),
        ateLinha_(ateLinha),
        parada_(parada) {
    if (leitor_) {
      valor_.reserve(xml::kMaxBytesTexto);
      inline_.reserve(xml::kMaxBytesTexto);
      convertido_.reserve(kMaxTextoCelula);
    }
  }

  // A sheet without cells counts as ending at A1.
  UltimaCelula Ultima() const { return {std::max(1, maxLinha_), std::max(1, maxColuna_)}; }
  // The farthest that a row or cell lay behind the highest one met before it, 0 when all came in
  // order. Rows 1, 5, 2 give 3. In a sheet with a Recuo of 3, nothing after row 104 lies before
  // row 101.
  int32_t Recuo() const { return recuo_; }

  // Rows parsed ahead go through copies on the workers, their cells kept aside. A copy starts with
  // nothing met and the row before unknown: a first row without a number leaves the piece to the
  // reader itself.
  std::unique_ptr<xml::ManipuladorXml> Copiar() const override {
    // What is not reset below keeps this reader's value. pilha_ matters most: it tells the copy
    // that it stands inside sheetData, without which it would accept no row.
    auto copia = std::make_unique<LeitorAba>(*this);
    copia->maxLinha_ = copia->maxColuna_ = copia->maiorLinha_ = copia->recuo_ = 0;
    copia->menorLinha_ = kNenhuma;
    copia->linha_ = -1;
    copia->leitor_ = xml::GuardarAParte(copia->guardadas_, leitor_);
    return copia;
  }

  bool Assumir(xml::ManipuladorXml& outra) override {
    const auto& copia = static_cast<const LeitorAba&>(outra);
    // The cells are handed on first, in file order. When the consumer stops, the answer is still
    // true: false would have the same piece read again in turn and its cells delivered twice.
    if (leitor_ && !copia.guardadas_->Entregar(*leitor_, 0)) {
      Parar();
      return true;
    }
    maxLinha_ = std::max(maxLinha_, copia.maxLinha_);
    maxColuna_ = std::max(maxColuna_, copia.maxColuna_);
    if (copia.linha_ < 0) return true;  // no row in the piece
    // The third term is the step back across the seam. With 10 the highest row so far and a piece
    // of rows 8 and 12, the piece alone gives 0 and the seam 10 - 8 = 2. Were maiorLinha_ raised
    // to 12 first, the result would be a wrong 4.
    recuo_ = std::max({recuo_, copia.recuo_, maiorLinha_ - copia.menorLinha_});
    maiorLinha_ = std::max(maiorLinha_, copia.maiorLinha_);
    // From here on the reader stands where the copy ended, so a next row without a number follows
    // the piece's last one. A new field whose state outlives a row has to be carried over here
    // too.
    pilha_ = copia.pilha_;
    linha_ = copia.linha_;
    linhaCelula_ = copia.linhaCelula_;
    colunaCelula_ = copia.colunaCelula_;
    dentroLinha_ = copia.dentroLinha_;
    dentroCelula_ = copia.dentroCelula_;
    nivelLinha_ = copia.nivelLinha_;
    nivelCelula_ = copia.nivelCelula_;
    tipo_ = copia.tipo_;
    temValor_ = copia.temValor_;
    temInline_ = copia.temInline_;
    return true;
  }

  void Inicio(xml::NomeXml nome, xml::Atributos atributos) override {
    const Elemento e = pilha_.Entrar(nome);
    if (pilha_.Nivel() == 1 && e != Elemento::Worksheet)
      pacote_.Danificado("a parte '%s' da aba '%s' não é uma planilha.", {NomeParte(parte_), aba_});
    switch (e) {
      case Elemento::Row:
        if (pilha_.Pai() == Elemento::SheetData) IniciarLinha(atributos);
        break;
      case Elemento::C:
        if (dentroLinha_ && pilha_.Pai() == Elemento::Row) IniciarCelula(atributos);
        break;
      case Elemento::V:
        if (dentroCelula_ && pilha_.Pai() == Elemento::C) {
          valor_.clear();
          temValor_ = true;
          alvo_ = &valor_;
        }
        break;
      case Elemento::Is:
        if (dentroCelula_ && pilha_.Pai() == Elemento::C) {
          inline_.clear();
          temInline_ = true;
        }
        break;
      case Elemento::T:
        if (temInline_ && dentroCelula_ && TextoDeCelula(pilha_, Elemento::Is)) alvo_ = &inline_;
        break;
      default:
        break;
    }
  }

  void Fim() override {
    switch (pilha_.Atual()) {
      case Elemento::V:
      case Elemento::T:
        alvo_ = nullptr;
        break;
      case Elemento::C:
        // The level tells the end of the opened cell from that of a c nested deeper, which would
        // otherwise close it early. This has to come before Sair, while the stack still describes
        // the closing element.
        if (dentroCelula_ && pilha_.Nivel() == nivelCelula_) TerminarCelula();
        break;
      case Elemento::Row:
        if (pilha_.Nivel() == nivelLinha_) dentroLinha_ = false;
        break;
      default:
        break;
    }
    pilha_.Sair();
  }

 private:
  void IniciarLinha(xml::Atributos atributos) {
    int32_t linha = linha_ + 1;
    if (const std::string_view* r = xml::Atributo(atributos, "r")) {
      const std::string_view texto = *r;
      const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), linha);
      // from_chars leaves linha as it was when it finds no number, so the 0 is what sends a
      // malformed one to the range check below. Characters after the digits, as in "12x", count as
      // malformed too.
      if (erro != std::errc() || fim != texto.data() + texto.size()) linha = 0;
    } else if (linha_ < 0) {
      throw Dependente{};
    }
    if (linha < 1 || linha > kMaxLinhas)
      pacote_.Danificado("a aba '%s' tem uma linha fora dos limites do Excel (1 a 1048576).", {aba_});
    Adiantar();
    Passar(linha);
    // The two are kept apart because a cell's reference may name another row: the cells after it
    // follow that row, while the next row still counts from linha_.
    linha_ = linhaCelula_ = linha;
    colunaCelula_ = 0;
    dentroLinha_ = true;
    nivelLinha_ = pilha_.Nivel();
    // A sheet that is only counted ignores parada_ and is read to its end.
    if (leitor_ && linha > parada_) Parar();
  }

  void IniciarCelula(xml::Atributos atributos) {
    const std::string_view* r = nullptr;
    const std::string_view* t = nullptr;
    for (const xml::AtributoXml& a : atributos) {
      if (a.nome.local.size() == 1 && a.nome.espaco == Espaco::Nenhum) {
        if (a.nome.local[0] == 'r') r = &a.valor;
        if (a.nome.local[0] == 't') t = &a.valor;
      }
    }
    int32_t linha = linhaCelula_, coluna = colunaCelula_ + 1;
    // A reference replaces both values and is bounded by LerReferencia, so the column check below
    // serves the cells without one: the cell after XFD5 would be in column 16385.
    if (r && !xlsx::LerReferencia(*r, linha, coluna))
      pacote_.Danificado("a aba '%s' tem a célula '%s', fora dos limites do Excel (A1 a XFD1048576).",
                         {aba_, Utf8ParaWin1252(r->substr(0, 40))});
    if (coluna > kMaxColunas)
      pacote_.Danificado(
          "a aba '%s' tem uma célula depois da XFD%s, fora dos limites do Excel (A1 a XFD1048576).",
          {aba_, std::to_string(linha)});
    linhaCelula_ = linha;
    colunaCelula_ = coluna;
    Passar(linha);
    // Only cells widen the used area; an empty row moves maiorLinha_ alone.
    maxLinha_ = std::max(maxLinha_, linha);
    maxColuna_ = std::max(maxColuna_, coluna);
    // With no consumer dentroCelula_ stays false, so Inicio skips the values and no text is
    // collected.
    if (!leitor_) return;
    tipo_ = ClassificarTipo(t);
    if (tipo_ == TipoCelula::Desconhecido) tipoDesconhecido_ = Utf8ParaWin1252(t->substr(0, 20));
    // valor_ and inline_ are cleared only when a cell brings a value of its own, so they may still
    // hold an earlier cell's text. These flags tell whether they belong to this one.
    temValor_ = temInline_ = false;
    dentroCelula_ = true;
    nivelCelula_ = pilha_.Nivel();
  }

  void TerminarCelula() {
    dentroCelula_ = false;
    // Already counted in IniciarCelula. A bad value past ateLinha_ raises nothing, and the reading
    // goes on because a lower row may still follow.
    if (linhaCelula_ > ateLinha_) return;
    Celula celula;
    const std::string_view valor = xml::Aparado(valor_);
    switch (tipo_) {
      case TipoCelula::Numero:
        // A number cell without a value, as a cell with formatting alone has it, is handed on as
        // an untouched Celula and is no error.
        if (temValor_ && !valor.empty()) {
          celula.tipo = Celula::Tipo::Numero;
          if (!xml::LerNumero(valor, celula.numero)) ValorInvalido("guarda '%s', que não é um número.");
        }
        break;
      case TipoCelula::Compartilhado:
        if (temValor_ && !valor.empty()) {
          size_t indice = 0;
          const auto [fim, erro] = std::from_chars(valor.data(), valor.data() + valor.size(), indice);
          // The whole value must be digits and the index inside the table: with five texts, 4 is
          // the last one valid. textos_ is set here, since LerAba passes the table whenever there
          // is a consumer.
          if (erro != std::errc() || fim != valor.data() + valor.size() || indice >= textos_->Tamanho())
            ValorInvalido("aponta o texto compartilhado '%s', que não existe.");
          celula.tipo = Celula::Tipo::Texto;
          celula.texto = textos_->Texto(indice);
        }
        break;
      case TipoCelula::Inline:
        if (temInline_ || temValor_) {
          celula.tipo = Celula::Tipo::Texto;
          // The inline string wins over a plain value when both are there. Neither is trimmed,
          // because blanks are part of a text.
          celula.texto = Converter(temInline_ ? inline_ : valor_);
        }
        break;
      case TipoCelula::Formula:
        if (temValor_) {
          celula.tipo = Celula::Tipo::Texto;
          celula.texto = Converter(valor_);
        }
        break;
      case TipoCelula::Logico:
        if (temValor_ && !valor.empty()) {
          celula.tipo = Celula::Tipo::Logico;
          if (valor == "1" || valor == "true") {
            celula.numero = 1;
          } else if (valor != "0" && valor != "false") {
            ValorInvalido("guarda '%s', que não é um valor lógico.");
          }
        }
        break;
      case TipoCelula::Erro:
        if (temValor_) {
          celula.tipo = Celula::Tipo::Erro;
          celula.texto = Converter(valor);
        }
        break;
      case TipoCelula::Data:
        if (temValor_ && !valor.empty()) {
          celula.tipo = Celula::Tipo::Numero;
          // An ISO date becomes a serial number, the form in which Excel keeps other dates;
          // data1904_ settles from which day it counts.
          if (!xml::DataIsoParaSerial(valor, data1904_, celula.numero))
            ValorInvalido("guarda '%s', que não é uma data.");
        }
        break;
      case TipoCelula::Desconhecido:
        pacote_.Danificado("a célula %s da aba '%s' tem o tipo '%s', que o Excel não conhece.",
                           {xml::NomeCelula(linhaCelula_, colunaCelula_), aba_, tipoDesconhecido_});
    }
    if (!leitor_->Celula(linhaCelula_, colunaCelula_, celula)) Parar();
  }

  // A row or a cell of row `linha` met: how far back of the highest row met so far it lies.
  void Passar(int32_t linha) {
    // Rows 3, 7, 5 leave recuo_ at 2, maiorLinha_ at 7 and menorLinha_ at 3. A row beyond the
    // highest gives a negative distance, which max discards.
    recuo_ = std::max(recuo_, maiorLinha_ - linha);
    maiorLinha_ = std::max(maiorLinha_, linha);
    menorLinha_ = std::min(menorLinha_, linha);
  }

  // The view is over convertido_ and holds until the next call, which overwrites it.
  std::string_view Converter(std::string_view utf8) {
    convertido_.clear();
    xml::AcrescentarTexto(convertido_, utf8, xml::Escapes::Office);
    return convertido_;
  }

  // `problema` is a message with one %s, the value.
  [[noreturn]] void ValorInvalido(const char* problema) {
    pacote_.Danificado("a célula %s da aba '%s' %s",
                       {xml::NomeCelula(linhaCelula_, colunaCelula_), aba_,
                        Formatar(problema, {Utf8ParaWin1252(xml::Aparado(valor_).substr(0, 40))})});
  }

  const Pacote& pacote_;
  const std::string& aba_;
  const std::string& parte_;
  const TabelaTextos* textos_;
  const bool data1904_;
  LeitorCelulas* leitor_;
  const int32_t ateLinha_;
  const int64_t parada_;
  // Shared and not unique because Copiar relies on the copy constructor, which a unique_ptr member
  // would take away.
  std::shared_ptr<xml::CelulasGuardadas> guardadas_;  // of a copy: where its cells go

  Pilha pilha_;
  int32_t maxLinha_ = 0, maxColuna_ = 0;
  int32_t maiorLinha_ = 0, recuo_ = 0;  // of the rows and cells met, empty rows included
  static constexpr int32_t kNenhuma = std::numeric_limits<int32_t>::max();
  int32_t menorLinha_ = kNenhuma;
  int32_t linha_ = 0;                           // of the current or last <row>
  int32_t linhaCelula_ = 0, colunaCelula_ = 0;  // of the current or last <c>
  bool dentroLinha_ = false, dentroCelula_ = false;
  int nivelLinha_ = 0, nivelCelula_ = 0;
  TipoCelula tipo_ = TipoCelula::Numero;
  bool temValor_ = false, temInline_ = false;
  std::string valor_, inline_, convertido_, tipoDesconhecido_;
};

class PastaXlsx final : public Pasta {
 public:
  explicit PastaXlsx(const std::string& caminho) : Pasta(caminho), pacote_(caminho, Nome()) {
    const std::string& nome = Nome();
    std::string parteLivro;
    for (const auto& relacao : xlsx::Relacoes(pacote_, ""))
      if (xlsx::TipoRelacao(relacao.tipo, "officeDocument")) {
        parteLivro = relacao.parte;
        break;
      }
    if (parteLivro.empty()) NaoEDiretorio(nome);
    // Told by the extension before it is read: the workbook part of an xlsb is binary, and the XML
    // reader could only report it as malformed.
    if (parteLivro.ends_with(".bin"))
      throw Erro(
          Formatar("O arquivo '%s' é uma pasta binária do Excel (xlsb), formato que o conversor não lê. "
                   "Abra-o no Excel e salve-o como Pasta de Trabalho do Excel (.xlsx).",
                   {nome}));
    LeitorLivro livro(pacote_);
    pacote_.Ler(parteLivro, livro);
    data1904_ = livro.data1904;

    const std::vector<xlsx::Relacao> relacoes = xlsx::Relacoes(pacote_, parteLivro);
    for (const auto& declarada : livro.abas) {
      // An entry with an empty r:id points at no part: it is passed over, the other sheets are read.
      if (declarada.relacao.empty()) continue;
      const auto relacao = std::find_if(relacoes.begin(), relacoes.end(),
                                        [&](const xlsx::Relacao& r) { return r.id == declarada.relacao; });
      std::string aba;
      xml::AcrescentarTexto(aba, declarada.nome, xml::Escapes::Office);
      if (relacao == relacoes.end()) pacote_.Danificado("não se acha onde está a aba '%s'.", {aba});
      // Chart sheets, dialog sheets and macro sheets are no worksheets.
      if (!xlsx::TipoRelacao(relacao->tipo, "worksheet")) continue;
      // Checked now, so that a missing sheet fails at the opening and not at its first reading.
      if (!pacote_.Tem(relacao->parte))
        pacote_.Danificado("falta a parte '%s', da aba '%s'.", {NomeParte(relacao->parte), aba});
      // abas_ and partes_ grow together: the sheet numbered n, from 1, is at n - 1 in both, which
      // LerAba counts on.
      abas_.push_back(std::move(aba));
      partes_.push_back(relacao->parte);
    }
    // A workbook may have no shared strings. The table then stays empty, and a cell that points
    // into it fails in TerminarCelula.
    for (const auto& relacao : relacoes)
      if (xlsx::TipoRelacao(relacao.tipo, "sharedStrings")) {
        parteTextos_ = relacao.parte;
        break;
      }
    Listar(abas_);
  }

 private:
  // Excel keeps rows in order, other programs may not: while the sheet's rows are not known to be
  // in order, the reading goes to the sheet's end rather than stop at the first row past `ateLinha`.
  std::optional<Extensao> LerAba(int aba, LeitorCelulas* celulas, int32_t ateLinha, int64_t parada) override {
    const auto i = static_cast<size_t>(aba - 1);
    // Counting needs no texts, so a sheet that is only measured does not load the table.
    if (celulas) CarregarTextos();
    LeitorAba leitor(pacote_, abas_[i], partes_[i], celulas ? &textos_ : nullptr, data1904_, celulas,
                     ateLinha, parada);
    // After an early stop the reader has seen only part of the sheet, so no extent is given.
    if (!pacote_.Ler(partes_[i], leitor)) return std::nullopt;
    return Extensao{leitor.Ultima(), leitor.Recuo()};
  }

  // The shared strings are read once, at the first sheet read, and kept: cells point into them
  // in any order.
  void CarregarTextos() {
    if (textosCarregados_) return;
    if (!parteTextos_.empty()) {
      LeitorTextosCompartilhados leitor(pacote_, parteTextos_, textos_);
      pacote_.Ler(parteTextos_, leitor);
    }
    textosCarregados_ = true;
  }

  Pacote pacote_;
  bool data1904_ = false;
  std::vector<std::string> abas_;  // Windows-1252
  std::vector<std::string> partes_;
  std::string parteTextos_;
  TabelaTextos textos_;
  bool textosCarregados_ = false;
};

}  // namespace

std::unique_ptr<Pasta> AbrirXlsx(const std::string& caminho) {
  return std::make_unique<PastaXlsx>(caminho);
}

}  // namespace caldoria::workbook
