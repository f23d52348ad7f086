#include "platform/workbook/ods/ConteudoOds.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "platform/text/Erro.h"
#include "platform/text/Texto.h"
#include "platform/text/Windows1252.h"
#include "platform/workbook/ods/ValoresOds.h"
#include "platform/workbook/xml/CelulasGuardadas.h"
#include "platform/workbook/xml/PilhaXml.h"
#include "platform/workbook/xml/ValoresXml.h"

namespace caldoria::workbook::ods {
namespace {

using xml::Espaco;

// Copies that repeats may make of cells with values, in one table: twice a full-height sheet of
// sixteen columns. Past it, a few bytes would make the reading run for hours.
constexpr int64_t kMaxCopias = int64_t{1} << 25;

enum class Elemento : uint8_t {
  Documento,
  Outro,
  Raiz,  // office:document-content in a package, office:document in a flat document
  Corpo,
  Planilha,
  Tabela,
  GrupoDeLinhas,  // table:table-header-rows, table:table-rows, table:table-row-group
  Linha,
  Celula,
  CelulaCoberta,  // a cell under a merged one
  Paragrafo,
  Espacos,
  Tabulacao,
  QuebraDeLinha,
  Anotacao
};

Elemento Classificar(xml::NomeXml n) {
  const std::string_view l = n.local;
  switch (n.espaco) {
    case Espaco::Tabela:
      if (l == "table-cell") return Elemento::Celula;
      if (l == "table-row") return Elemento::Linha;
      if (l == "covered-table-cell") return Elemento::CelulaCoberta;
      if (l == "table") return Elemento::Tabela;
      if (l == "table-header-rows" || l == "table-rows" || l == "table-row-group")
        return Elemento::GrupoDeLinhas;
      return Elemento::Outro;
    case Espaco::Texto:
      if (l == "p" || l == "h") return Elemento::Paragrafo;
      if (l == "s") return Elemento::Espacos;
      if (l == "tab") return Elemento::Tabulacao;
      if (l == "line-break") return Elemento::QuebraDeLinha;
      return Elemento::Outro;
    case Espaco::Documento:
      if (l == "annotation") return Elemento::Anotacao;
      if (l == "document-content" || l == "document") return Elemento::Raiz;
      if (l == "body") return Elemento::Corpo;
      if (l == "spreadsheet") return Elemento::Planilha;
      return Elemento::Outro;
    default:
      return Elemento::Outro;
  }
}

using Pilha = xml::PilhaXml<Elemento, Elemento::Outro, Classificar>;

// Walks the document down to its tables, passing over everything else: styles, scripts, the meta
// data and settings of a flat document, what the spreadsheet holds besides its tables.
class Percurso : public xml::ManipuladorXml {
 public:
  explicit Percurso(FonteOds& fonte) : fonte_(fonte) {}

  void Inicio(xml::NomeXml nome, xml::Atributos atributos) final {
    const Elemento e = pilha_.Entrar(nome);
    switch (pilha_.Nivel()) {
      case 1:
        if (e != Elemento::Raiz) fonte_.Danificado("o conteúdo não é o de um documento OpenDocument.", {});
        return;
      case 2:
        if (e != Elemento::Corpo) Pular();
        return;
      case 3:
        planilha_ = planilha_ || e == Elemento::Planilha;
        if (e != Elemento::Planilha) Pular();
        return;
      case 4:
        naTabela_ = e == Elemento::Tabela && Tabela(++tabelas_, atributos);
        if (!naTabela_) Pular();
        return;
      default:
        Conteudo(e, atributos);
    }
  }

  void Fim() final {
    if (pilha_.Nivel() > 4) {
      FimConteudo(pilha_.Atual());
    } else if (pilha_.Nivel() == 4 && naTabela_) {
      naTabela_ = false;
      FimTabela();
    } else if (pilha_.Nivel() == 3 && pilha_.Atual() == Elemento::Planilha) {
      FimAba();
    }
    pilha_.Sair();
  }

  // Whether the document has a spreadsheet body at all (a text document has another).
  bool TemAba() const { return planilha_; }

 protected:
  // Table `indice` (1-based) begins: true to read its content, false to pass over it.
  virtual bool Tabela(int indice, xml::Atributos atributos) = 0;
  virtual void FimTabela() {}
  virtual void FimAba() {}
  // An element inside a table being read, and its end.
  virtual void Conteudo(Elemento, xml::Atributos) { Pular(); }
  virtual void FimConteudo(Elemento) {}

  FonteOds& fonte_;
  Pilha pilha_;

 private:
  int tabelas_ = 0;
  bool planilha_ = false, naTabela_ = false;
};

// A table's name as the list of worksheets shows it, Windows-1252.
std::string NomeDaTabela(int indice, xml::Atributos atributos) {
  std::string nome;
  if (const std::string_view* dado = xml::Atributo(atributos, "name", Espaco::Tabela)) {
    xml::AcrescentarTexto(nome, *dado, xml::Escapes::Nenhum);
  } else {
    nome = "Planilha" + std::to_string(indice);  // the schema asks for a name; Calc's own default
  }
  return nome;
}

// The kinds of office:value-type, by the value they read.
enum class Tipo : uint8_t { Nenhum, Numero, Data, Hora, Logico, Texto, Vazio, Desconhecido };

Tipo ClassificarTipo(std::string_view tipo) {
  if (tipo == "float" || tipo == "percentage" || tipo == "currency") return Tipo::Numero;
  if (tipo == "string") return Tipo::Texto;
  if (tipo == "date") return Tipo::Data;
  if (tipo == "time") return Tipo::Hora;
  if (tipo == "boolean") return Tipo::Logico;
  if (tipo == "void") return Tipo::Vazio;
  return Tipo::Desconhecido;
}

// The value attribute each type reads.
std::string_view AtributoDoValor(Tipo tipo) {
  switch (tipo) {
    case Tipo::Numero:
      return "value";
    case Tipo::Data:
      return "date-value";
    case Tipo::Hora:
      return "time-value";
    case Tipo::Logico:
      return "boolean-value";
    default:
      return {};
  }
}

// Reads table `aba` alone, or with `todas` every table for the inventory; hands the cells of table
// `aba` to the reader, when there is one.
class LeitorTabela final : public Percurso {
 public:
  LeitorTabela(FonteOds& fonte, int aba, LeitorCelulas* leitor, int32_t ateLinha, bool todas)
      : Percurso(fonte), aba_(aba), leitor_(leitor), ateLinha_(ateLinha), todas_(todas) {}

  Inventario inventario;  // with `todas`
  bool inteira = false;   // table `aba` was read to its end
  UltimaCelula ultima;    // and this is its last used cell

  // Rows parsed ahead go through copies on the workers, their cells kept aside. A copy counts its
  // rows from 1, and leaves to the reader itself a piece it cannot read alone: one with a repeated
  // row, or a failure, whose message names a row.
  std::unique_ptr<xml::ManipuladorXml> Copiar() const override {
    auto copia = std::make_unique<LeitorTabela>(*this);
    copia->copia_ = true;
    copia->proximaLinha_ = 1;
    copia->maxLinha_ = copia->maxColuna_ = copia->copiasFeitas_ = 0;
    copia->entregar_ = xml::GuardarAParte(copia->guardadas_, entregar_);
    return copia;
  }

  bool Assumir(xml::ManipuladorXml& outra) override {
    const auto& copia = static_cast<const LeitorTabela&>(outra);
    const int64_t antes = proximaLinha_ - 1, linhas = copia.proximaLinha_ - 1;
    // What the copy could not tell: whether a value lies past the sheet's last row, whether the
    // repeats passed their limit, whether a row lies past those wanted.
    if ((copia.maxLinha_ > 0 && antes + copia.maxLinha_ > kMaxLinhas) ||
        copiasFeitas_ + copia.copiasFeitas_ > kMaxCopias || (entregar_ && antes + linhas > ateLinha_))
      return false;
    if (entregar_ && !copia.guardadas_->Entregar(*entregar_, static_cast<int32_t>(antes))) {
      recusou_ = true;
      Parar();
      return true;
    }
    proximaLinha_ = std::min(proximaLinha_ + linhas, kAlem);
    if (copia.maxLinha_ > 0) maxLinha_ = std::max(maxLinha_, antes + copia.maxLinha_);
    maxColuna_ = std::max(maxColuna_, copia.maxColuna_);
    copiasFeitas_ += copia.copiasFeitas_;
    if (linhas == 0) return true;
    pilha_ = copia.pilha_;
    linhaInicio_ = antes + copia.linhaInicio_;
    linhaFim_ = antes + copia.linhaFim_;
    proximaColuna_ = copia.proximaColuna_;
    colunaInicio_ = copia.colunaInicio_;
    dentroLinha_ = copia.dentroLinha_;
    dentroCelula_ = copia.dentroCelula_;
    nivelLinha_ = copia.nivelLinha_;
    nivelCelula_ = copia.nivelCelula_;
    return true;
  }

 private:
  bool Tabela(int indice, xml::Atributos atributos) override {
    if (!todas_ && indice != aba_) return false;
    atual_ = indice;
    nome_ = NomeDaTabela(indice, atributos);
    if (todas_) inventario.nomes.push_back(nome_);
    entregar_ = indice == aba_ && ateLinha_ >= 1 ? leitor_ : nullptr;
    proximaLinha_ = proximaColuna_ = 1;
    linhaInicio_ = linhaFim_ = colunaInicio_ = maxLinha_ = maxColuna_ = copiasFeitas_ = 0;
    dentroLinha_ = dentroCelula_ = false;
    return true;
  }

  void FimTabela() override {
    const UltimaCelula desta{static_cast<int32_t>(std::max<int64_t>(1, maxLinha_)),
                             static_cast<int32_t>(std::max<int64_t>(1, maxColuna_))};
    if (todas_) inventario.ultimas.push_back(desta);
    entregar_ = nullptr;
    if (atual_ != aba_) return;
    inteira = true;
    ultima = desta;
    if (!todas_) Parar();
  }

  void FimAba() override {
    inventario.completo = todas_;  // a pass stopped early never gets here
    Parar();
  }

  void Conteudo(Elemento e, xml::Atributos atributos) override {
    const Elemento pai = pilha_.Pai();
    switch (e) {
      case Elemento::Linha:
        if (pai == Elemento::Tabela || pai == Elemento::GrupoDeLinhas) return IniciarLinha(atributos);
        break;
      case Elemento::GrupoDeLinhas:
        if (pai == Elemento::Tabela || pai == Elemento::GrupoDeLinhas) return;
        break;
      case Elemento::Celula:
      case Elemento::CelulaCoberta:
        if (pai == Elemento::Linha && dentroLinha_) return IniciarCelula(e, atributos);
        break;
      case Elemento::Paragrafo:
        if (pai == Elemento::Celula && dentroCelula_ && coletar_) return IniciarParagrafo();
        break;
      default:
        break;
    }
    if (alvo_) {
      // Inside a paragraph: spans and links keep their text; the marks of white space add theirs.
      Normalizar();
      switch (e) {
        case Elemento::Espacos: {
          const std::string_view* c = xml::Atributo(atributos, "c", Espaco::Texto);
          Acrescentar(static_cast<size_t>(c ? LerRepeticao(*c) : 1), ' ');
          break;
        }
        case Elemento::Tabulacao:
          Acrescentar(1, '\t');
          break;
        case Elemento::QuebraDeLinha:
          Acrescentar(1, '\n');
          break;
        case Elemento::Anotacao:
          Pular();
          break;
        default:
          break;
      }
      return;
    }
    Pular();
  }

  void FimConteudo(Elemento e) override {
    if (alvo_) {
      Normalizar();
      if (e == Elemento::Paragrafo && pilha_.Nivel() == nivelParagrafo_) alvo_ = nullptr;
    }
    if ((e == Elemento::Celula || e == Elemento::CelulaCoberta) && dentroCelula_ &&
        pilha_.Nivel() == nivelCelula_) {
      TerminarCelula();
    } else if (e == Elemento::Linha && dentroLinha_ && pilha_.Nivel() == nivelLinha_) {
      TerminarLinha();
    }
  }

  void IniciarLinha(xml::Atributos atributos) {
    const std::string_view* repetida = xml::Atributo(atributos, "number-rows-repeated", Espaco::Tabela);
    Adiantar();
    linhaInicio_ = proximaLinha_;
    linhaFim_ = linhaInicio_ + (repetida ? LerRepeticao(*repetida) : 1) - 1;
    if (copia_ && linhaFim_ != linhaInicio_) throw Dependente{};
    proximaLinha_ = std::min(linhaFim_ + 1, kAlem);
    proximaColuna_ = 1;
    dentroLinha_ = true;
    nivelLinha_ = pilha_.Nivel();
    if (!entregar_) return;
    if (linhaInicio_ > ateLinha_ && !copia_) {
      entregar_ = nullptr;
      if (!todas_) Parar();  // the inventory goes on to the end
      return;
    }
    copias_.clear();
    textosDasCopias_.clear();
  }

  void IniciarCelula(Elemento e, xml::Atributos atributos) {
    colunaInicio_ = proximaColuna_;
    tipo_ = Tipo::Nenhum;
    formula_ = erro_ = false;
    temValor_ = false;
    const std::string_view* textoGuardado = nullptr;
    int64_t repeticoes = 1;
    for (const xml::AtributoXml& a : atributos) {
      const std::string_view local = a.nome.local;
      if (a.nome.espaco == Espaco::Tabela) {
        if (local == "number-columns-repeated") repeticoes = LerRepeticao(a.valor);
        formula_ = formula_ || local == "formula";
      } else if (a.nome.espaco == Espaco::Documento) {
        if (local == "value-type") tipo_ = ClassificarTipo(a.valor);
        if (local == "string-value") textoGuardado = &a.valor;
      } else if (a.nome.espaco == Espaco::Calc && local == "value-type") {
        erro_ = a.valor == "error";
      }
    }
    proximaColuna_ = std::min(colunaInicio_ + repeticoes, kAlem);
    dentroCelula_ = false;
    if (e == Elemento::CelulaCoberta) return Pular();  // merged away: it holds no value

    if (tipo_ == Tipo::Desconhecido || tipo_ == Tipo::Numero || tipo_ == Tipo::Data || tipo_ == Tipo::Hora ||
        tipo_ == Tipo::Logico) {
      const std::string_view* dado =
          tipo_ == Tipo::Desconhecido ? xml::Atributo(atributos, "value-type", Espaco::Documento)
                                      : xml::Atributo(atributos, AtributoDoValor(tipo_), Espaco::Documento);
      temValor_ = dado != nullptr;
      if (dado) valor_.assign(dado->substr(0, 200));
    }
    // The text is a string's value, and tells an error apart in what a formula gave (Excel writes
    // the number 0 beside it, LibreOffice marks it with calcext). Whether a cell holds a value at all
    // needs it only when the cell has no type.
    coletar_ = tipo_ == Tipo::Nenhum ||
               (entregar_ && (erro_ || tipo_ == Tipo::Texto || (formula_ && tipo_ == Tipo::Numero)));
    dentroCelula_ = true;
    nivelCelula_ = pilha_.Nivel();
    paragrafos_ = 0;
    texto_.clear();
    if (!coletar_) return Pular();
    if (textoGuardado) texto_.assign(textoGuardado->substr(0, xml::kMaxBytesTexto));
  }

  void IniciarParagrafo() {
    if (paragrafos_++ == 0)
      texto_.clear();  // the paragraphs are the text, rather than office:string-value
    else
      Acrescentar(1, '\n');
    normalizado_ = texto_.size();
    emBranco_ = true;
    alvo_ = &texto_;
    nivelParagrafo_ = pilha_.Nivel();
  }

  // White space in a paragraph's own text is collapsed, as OpenDocument has it: tabs and line ends
  // count as spaces, a space after another or at the start of the paragraph is dropped. The spaces,
  // tabs and breaks of text:s, text:tab and text:line-break are kept as they are.
  void Normalizar() {
    // Most text has nothing to fold: it is passed over up to the first white space that needs it.
    size_t i = normalizado_;
    for (; i < texto_.size(); ++i) {
      const char c = texto_[i];
      if (c == ' ' ? emBranco_ : xml::EmBranco(c)) break;
      emBranco_ = c == ' ';
    }
    size_t escrito = i;
    for (; i < texto_.size(); ++i) {
      const char c = texto_[i];
      if (xml::EmBranco(c)) {
        if (emBranco_) continue;
        texto_[escrito++] = ' ';
        emBranco_ = true;
      } else {
        texto_[escrito++] = c;
        emBranco_ = false;
      }
    }
    texto_.resize(escrito);
    normalizado_ = escrito;
  }

  void Acrescentar(size_t n, char c) {
    texto_.append(std::min(n, xml::kMaxBytesTexto - std::min(xml::kMaxBytesTexto, texto_.size())), c);
    normalizado_ = texto_.size();
    emBranco_ = false;
  }

  void TerminarCelula() {
    dentroCelula_ = false;
    alvo_ = nullptr;
    Celula celula;
    if (!Valor(celula)) return;
    const int64_t colunaFim = proximaColuna_ - 1;
    if (linhaFim_ > kMaxLinhas || colunaFim > kMaxColunas)
      Falha("a aba '%s' tem valores além da última linha ou coluna do Excel (XFD1048576).", {nome_});
    maxLinha_ = std::max(maxLinha_, linhaFim_);
    maxColuna_ = std::max(maxColuna_, colunaFim);
    copiasFeitas_ += (colunaFim - colunaInicio_ + 1) * (linhaFim_ - linhaInicio_ + 1) - 1;
    if (copiasFeitas_ > kMaxCopias)
      Falha("a aba '%s' repete valores em mais de %s células, além do que o conversor lê.",
            {nome_, std::to_string(kMaxCopias)});
    if (!entregar_) return;
    Entregar(linhaInicio_, celula);
    if (linhaFim_ == linhaInicio_ || linhaInicio_ >= ateLinha_) return;
    // A repeated row is read once: its cells are kept for the copies below it.
    const size_t inicio = textosDasCopias_.size();
    textosDasCopias_.append(celula.texto);
    copias_.push_back({colunaInicio_, colunaFim, celula.tipo, celula.numero, inicio, celula.texto.size()});
  }

  void TerminarLinha() {
    dentroLinha_ = false;
    if (!entregar_ || copias_.empty()) return;
    const int64_t ate = std::min<int64_t>(linhaFim_, ateLinha_);
    for (int64_t linha = linhaInicio_ + 1; linha <= ate && !recusou_; ++linha) {
      for (const Copia& copia : copias_) {
        Celula celula;
        celula.tipo = copia.tipo;
        celula.numero = copia.numero;
        celula.texto = std::string_view(textosDasCopias_).substr(copia.inicioTexto, copia.tamanhoTexto);
        colunaInicio_ = copia.colunaInicio;
        proximaColuna_ = copia.colunaFim + 1;
        Entregar(linha, celula);
      }
    }
  }

  // Hands the cell to the reader once for each column it spans.
  void Entregar(int64_t linha, const Celula& celula) {
    for (int64_t coluna = colunaInicio_; coluna < proximaColuna_ && !recusou_; ++coluna) {
      if (!entregar_->Celula(static_cast<int32_t>(linha), static_cast<int32_t>(coluna), celula)) {
        recusou_ = true;
        Parar();
      }
    }
  }

  // The cell's value; false when it holds none. Only a reading that hands cells over converts
  // values; the last used cell needs their presence alone.
  bool Valor(Celula& celula) {
    const bool converter = entregar_ != nullptr;
    if (erro_ || (formula_ && tipo_ == Tipo::Numero && TextoDeErro(texto_))) {
      celula.tipo = Celula::Tipo::Erro;
      if (converter) celula.texto = Converter(texto_);
      return true;
    }
    switch (tipo_) {
      case Tipo::Nenhum:
        if (texto_.empty()) return false;
        [[fallthrough]];
      case Tipo::Texto:  // an empty one too, as Excel keeps it
        celula.tipo = Celula::Tipo::Texto;
        if (converter) celula.texto = Converter(texto_);
        return true;
      case Tipo::Vazio:
        return false;
      case Tipo::Desconhecido:
        if (converter)
          Falha("a célula %s da aba '%s' tem o tipo '%s', que o conversor não conhece.",
                {NomeDaCelula(), nome_, Utf8ParaWin1252(valor_.substr(0, 40))});
        return true;
      default:
        break;
    }
    celula.tipo = tipo_ == Tipo::Logico ? Celula::Tipo::Logico : Celula::Tipo::Numero;
    if (!converter) return true;
    if (!temValor_)
      Falha("a célula %s da aba '%s' não traz o seu valor (office:%s).",
            {NomeDaCelula(), nome_, std::string(AtributoDoValor(tipo_))});
    bool logico = false;
    switch (tipo_) {
      case Tipo::Numero:
        if (!xml::LerNumero(valor_, celula.numero)) ValorInvalido("um número");
        break;
      case Tipo::Data:
        if (!xml::DataIsoParaSerial(valor_, false, celula.numero)) ValorInvalido("uma data");
        break;
      case Tipo::Hora:
        if (!DuracaoEmDias(valor_, celula.numero)) ValorInvalido("uma duração");
        break;
      default:
        if (!LerLogico(valor_, logico)) ValorInvalido("um valor lógico");
        celula.numero = logico ? 1 : 0;
    }
    return true;
  }

  std::string_view Converter(std::string_view utf8) {
    convertido_.clear();
    xml::AcrescentarTexto(convertido_, utf8, xml::Escapes::Nenhum);
    return convertido_;
  }

  std::string NomeDaCelula() const {
    return xml::NomeCelula(static_cast<int32_t>(linhaInicio_), static_cast<int32_t>(colunaInicio_));
  }

  [[noreturn]] void Falha(std::string_view detalhe,
                          std::initializer_list<std::string_view> argumentos) const {
    if (copia_) throw Dependente{};
    fonte_.Danificado(detalhe, argumentos);
  }

  [[noreturn]] void ValorInvalido(std::string_view oQueNaoE) {
    Falha("a célula %s da aba '%s' guarda '%s', que não é %s.",
          {NomeDaCelula(), nome_, Utf8ParaWin1252(xml::Aparado(valor_).substr(0, 40)), Win1252(oQueNaoE)});
  }

  // Past every row and column a sheet may have: positions stop growing here.
  static constexpr int64_t kAlem = int64_t{1} << 40;

  struct Copia {
    int64_t colunaInicio, colunaFim;
    Celula::Tipo tipo;
    double numero;
    size_t inicioTexto, tamanhoTexto;
  };

  const int aba_;
  LeitorCelulas* const leitor_;
  bool copia_ = false;  // a copy on a worker, its rows counted from the piece's first
  std::shared_ptr<xml::CelulasGuardadas> guardadas_;  // where its cells go
  const int32_t ateLinha_;
  const bool todas_;
  int atual_ = 0;                      // the table being read
  std::string nome_;                   // its name, for messages
  LeitorCelulas* entregar_ = nullptr;  // the reader of its cells, while they are wanted

  int64_t proximaLinha_ = 1, linhaInicio_ = 0, linhaFim_ = 0;
  int64_t proximaColuna_ = 1, colunaInicio_ = 0;
  int64_t maxLinha_ = 0, maxColuna_ = 0, copiasFeitas_ = 0;
  bool dentroLinha_ = false, dentroCelula_ = false, recusou_ = false;
  int nivelLinha_ = 0, nivelCelula_ = 0, nivelParagrafo_ = 0;

  // The cell being read.
  Tipo tipo_ = Tipo::Nenhum;
  bool formula_ = false, erro_ = false, temValor_ = false, coletar_ = false;
  std::string valor_;  // the value attribute of its type
  std::string texto_;  // UTF-8
  size_t paragrafos_ = 0, normalizado_ = 0;
  bool emBranco_ = false;
  std::string convertido_;

  std::vector<Copia> copias_;  // the cells of a repeated row
  std::string textosDasCopias_;
};

}  // namespace

void FonteOds::Danificado(std::string_view detalhe,
                          std::initializer_list<std::string_view> argumentos) const {
  throw Erro(Formatar("O arquivo '%s' está danificado: %s", {Nome(), Formatar(detalhe, argumentos)}));
}

Inventario LerInventario(FonteOds& fonte, int aba, LeitorCelulas* leitor, int32_t ateLinha) {
  LeitorTabela leitura(fonte, aba, leitor, ateLinha, true);
  fonte.Ler(leitura);
  if (!leitura.TemAba())
    throw Erro(Formatar("O arquivo '%s' é um documento OpenDocument, mas não uma planilha.", {fonte.Nome()}));
  return std::move(leitura.inventario);
}

void LerAba(FonteOds& fonte, int aba, LeitorCelulas& leitor, int32_t ateLinha) {
  LeitorTabela leitura(fonte, aba, &leitor, ateLinha, false);
  fonte.Ler(leitura);
}

}  // namespace caldoria::workbook::ods
