#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// A streaming XML reader made for the parts of workbook packages, Office Open XML and OpenDocument:
// one pass over the bytes, fed a block at a time, handing elements and the text asked for to a
// handler. It keeps only the markup being read, never the document, and bounds what it keeps.
//
// It exists for speed: it reads the sheet of a 100,000 by 12 xlsx, handing over the same elements,
// attributes and text, in 0.30 to 0.34 of expat's time, 0.34 to 0.37 of expat's leaving namespaces
// alone (bench/xml/run). Beyond expat, it refuses a DTD (any DOCTYPE), encodings but UTF-8, UTF-16,
// ISO-8859-1, US-ASCII and Windows-1252, UTF-16 known by neither a byte order mark nor an XML
// declaration, and what passes its bounds (kMaxMarca, kMaxNiveis). It checks the structure, not the
// characters: the bytes of a document are taken as they come (malformed UTF-8, US-ASCII as
// ISO-8859-1, control characters, names past ASCII, a local name that starts with a digit, '-' or
// '.'), and so are the insides of comments, processing instructions and the XML declaration, an XML
// declaration past the start, "]]>" in text, an attribute given twice, the reserved prefixes and
// namespaces of xml and xmlns bound, and a declared encoding that a byte order mark contradicts
// (the mark wins). fuzz/FuzzXmlExpat.cpp holds it to expat on the rest.
namespace caldoria::workbook::xml {

// The namespaces the reader tells apart: of Office Open XML, transitional and strict alike, and of
// OpenDocument (office, table, text, manifest, meta and LibreOffice's calcext). Elements are known by
// namespace and local name, never by prefix, which any writer may choose.
enum class Espaco : uint8_t {
  Nenhum,
  Planilha,
  Relacoes,
  Pacote,
  Outro,
  Documento,
  Tabela,
  Texto,
  Manifesto,
  Calc,
  Meta
};

inline constexpr std::string_view kUriPlanilha = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr std::string_view kUriPlanilhaEstrita = "http://purl.oclc.org/ooxml/spreadsheetml/main";
inline constexpr std::string_view kUriRelacoes =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view kUriRelacoesEstrita =
    "http://purl.oclc.org/ooxml/officeDocument/relationships";
inline constexpr std::string_view kUriPacote = "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr std::string_view kUriDocumento = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
inline constexpr std::string_view kUriTabela = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
inline constexpr std::string_view kUriTexto = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
inline constexpr std::string_view kUriManifesto = "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0";
inline constexpr std::string_view kUriCalc =
    "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0";
inline constexpr std::string_view kUriMeta = "urn:oasis:names:tc:opendocument:xmlns:meta:1.0";

Espaco ClassificarEspaco(std::string_view uri);

struct NomeXml {
  Espaco espaco;
  std::string_view local;
};

struct AtributoXml {
  NomeXml nome;
  std::string_view valor;  // with references replaced and white space normalized
};

using Atributos = std::span<const AtributoXml>;

// The value of the attribute without namespace named `local` (or in `espaco`), or nullptr.
const std::string_view* Atributo(Atributos atributos, std::string_view local, Espaco espaco = Espaco::Nenhum);

// Receives the elements of one part while it is read. Character data goes straight into `alvo_`
// while it is set, up to the reader's limit; the rest of a longer text is dropped.
class ManipuladorXml {
 public:
  virtual ~ManipuladorXml() = default;
  virtual void Inicio(NomeXml nome, Atributos atributos) = 0;
  virtual void Fim() = 0;

  // Parsing ahead (see Adiantar), with the handler's own work on the workers as well: a handler
  // that can gives a copy of itself as it stands between two siblings, one that keeps aside what it
  // hands on and needs nothing of the siblings before; each piece's elements go through a copy of
  // that copy. A copy that cannot go on without what came before throws Dependente. Null (the
  // default): the elements come to the handler itself.
  virtual std::unique_ptr<ManipuladorXml> Copiar() const { return nullptr; }
  // Hands on, in order, what `copia` kept aside, then takes in what it learnt, as though it had
  // taken the piece's elements itself; Parar() when what it hands to refuses more. False, having
  // done nothing, when the copy's work does not hold from where the handler stands: the piece's
  // elements then come to the handler itself.
  virtual bool Assumir(ManipuladorXml& /*copia*/) { return false; }
  struct Dependente {};

 protected:
  // Ends the reading at once; the part is then read only in part.
  void Parar() { parado_ = true; }
  // Called from Inicio: the element's content is passed over. Its markup is still checked for form,
  // but none of it reaches the handler, nor its text a target, until Fim of the element itself.
  void Pular() { pular_ = true; }
  // Called from Inicio of one of a long run of siblings (the rows of a sheet): the reader may parse
  // the siblings after it on other threads, ahead of the handler, which still gets every element
  // and text in the document's order on its own thread, exactly as without.
  void Adiantar() { adiantar_ = true; }
  std::string* alvo_ = nullptr;

 private:
  friend class LeitorXml;
  bool parado_ = false, pular_ = false, adiantar_ = false;
};

// Why the reader refused a document. Descrever tells it as a sentence that starts with its subject
// `sujeito` ("a parte 'x' não é um XML válido (linha 3)."), Windows-1252.
class FalhaXml : public std::exception {
 public:
  virtual std::string Descrever(std::string_view sujeito) const = 0;
  const char* what() const noexcept override { return "documento XML recusado"; }
};
// How a reader parses ahead the siblings of an element whose handler asked for it: in pieces of
// about `pedaco` bytes, cut where such a sibling starts, by `trabalhadores` threads; with none, each
// piece in turn on the calling thread (the fuzzer, the tests). A `pedaco` of 0 never parses ahead.
struct Adiantamento {
  size_t pedaco = 0;
  unsigned trabalhadores = 0;
};
// Pieces of 128 KiB on up to three threads, when the machine has cores to spare: a piece handed
// between threads costs a wake-up, which a virtual machine makes dear.
Adiantamento AdiantamentoPadrao();

class Adiantador;
struct PedacoXml;

// The document is not well-formed XML: `linha` is where the reader found out (from 1).
struct XmlInvalido : FalhaXml {
  explicit XmlInvalido(uint64_t linha) : linha(linha) {}
  std::string Descrever(std::string_view sujeito) const override;
  uint64_t linha;
};
// The document declares a DTD. A package holds none; refusing them keeps entity expansion out.
struct XmlComDoctype : FalhaXml {
  std::string Descrever(std::string_view sujeito) const override;
};
// The document is written in an encoding the reader does not know.
struct XmlCodificacaoDesconhecida : FalhaXml {
  explicit XmlCodificacaoDesconhecida(std::string nome) : nome(std::move(nome)) {}
  std::string Descrever(std::string_view sujeito) const override;
  std::string nome;  // as declared, cut short
};

class LeitorXml {
 public:
  // Text collected into a handler's `alvo_` stops growing at this many bytes.
  LeitorXml(ManipuladorXml& manipulador, size_t maxBytesAlvo,
            Adiantamento adiantamento = AdiantamentoPadrao());
  ~LeitorXml();
  LeitorXml(const LeitorXml&) = delete;
  LeitorXml& operator=(const LeitorXml&) = delete;

  // Reads the next bytes of the document. False once the handler stopped the reading. Throws
  // XmlInvalido, XmlComDoctype or XmlCodificacaoDesconhecida, and whatever the handler throws.
  bool Ler(std::string_view bytes);
  // The end of the document: throws XmlInvalido unless it was whole.
  void Terminar();

  // Markup (a tag, a comment, a declaration) longer than this is refused, and so is nesting deeper
  // than kMaxNiveis: this is what bounds the memory the reader takes.
  static constexpr size_t kMaxMarca = size_t{16} << 20;
  static constexpr size_t kMaxNiveis = 10000;

 private:
  friend class Adiantador;
  enum class Codificacao : uint8_t { Desconhecida, Utf8, Latin1, Win1252, Utf16Le, Utf16Be };
  enum class Estado : uint8_t { Texto, Comentario, Instrucao, Cdata };

  void LerEmTurno(std::string_view bytes);
  // Parsing ahead: whether the reader stands between two siblings of the element read ahead, in
  // the same parent as when its state was copied; that copy; a piece parsed from such a copy into
  // events; and those events handed to the handler.
  bool EntrePedacos() const;
  void Semear(const LeitorXml& origem);
  void LerPedaco(PedacoXml& pedaco, std::exception_ptr* falha = nullptr);
  void Reproduzir(const PedacoXml& pedaco);
  bool Assumir(ManipuladorXml& copia, const PedacoXml& pedaco);
  void Descartar();
  void Gravar(uint8_t tipo, NomeXml nome, std::string_view bytes);

  void Decidir(bool fim);
  void Transcodificar(std::string_view bytes, bool fim);
  void Analisar(bool fim);
  size_t Pulado(size_t i, bool fim);
  size_t Texto(size_t i, bool fim);
  size_t Marca(size_t i, bool fim);
  size_t Etiqueta(size_t i, bool fim);
  size_t Ignorar(size_t i, std::string_view terminador, bool fim);
  size_t Cdata(size_t i, bool fim);
  enum class Conteudo : uint8_t { Texto, Atributo, Cdata };
  void EntregarTexto(std::string_view bruto, Conteudo conteudo, size_t posicao);
  void Decodificar(std::string_view bruto, std::string& destino, Conteudo conteudo, size_t posicao);
  void AbrirElemento(std::string_view nome, size_t posicao, bool vazio);
  void FecharElemento(std::string_view nome, size_t posicao);
  void Fechar();
  void Declarar(std::string_view prefixo, std::string_view uri, size_t posicao);
  NomeXml Resolver(std::string_view qualificado, bool elemento, size_t posicao);
  void ConferirCodificacao() const;
  bool Parou() const { return manipulador_.parado_; }
  // Neither stopped nor taking text nor passing over: a handler's state that may be copied.
  static bool Livre(const ManipuladorXml& m) { return !m.parado_ && !m.pular_ && !m.alvo_; }
  [[noreturn]] void Invalido(size_t posicao) const;

  ManipuladorXml& manipulador_;
  const size_t maxBytesAlvo_;
  Codificacao codificacao_ = Codificacao::Desconhecida;
  std::string inicio_;        // the first bytes, until the encoding is known
  std::string pendente_;      // transcoding: a code unit cut by the end of a block
  std::string buffer_;        // UTF-8 still to read: at most one unfinished piece of markup or text
  size_t lido_ = 0;           // how much of buffer_ is read
  uint64_t linhasAntes_ = 0;  // line feeds in what was dropped from buffer_
  Estado estado_ = Estado::Texto;
  bool raizFechada_ = false;
  std::optional<size_t> erroCodificacao_;  // where bytes that are no text of the encoding begin

  // The open elements' qualified names, one after the other, and where each starts.
  std::string nomesAbertos_;
  std::vector<uint32_t> inicioNome_;

  // Namespace bindings: the URIs' kinds by prefix ("" for the default), innermost last; and the
  // prefixes each open element declared, to undo them when it closes.
  struct HashTexto {
    using is_transparent = void;
    size_t operator()(std::string_view texto) const { return std::hash<std::string_view>{}(texto); }
  };
  std::unordered_map<std::string, std::vector<Espaco>, HashTexto, std::equal_to<>> prefixos_;
  std::vector<std::string> declarados_;
  size_t bytesDeclarados_ = 0;
  std::vector<uint32_t> declaradosPorNivel_;
  // The names resolved last, and to what: a document uses a few names over and over. A binding that
  // comes or goes starts a new generation, which forgets the older ones.
  struct NomeResolvido {
    std::string qualificado;
    uint64_t geracao = 0;
    bool elemento = false;
    Espaco espaco = Espaco::Nenhum;
    size_t inicioLocal = 0;
  };
  static constexpr size_t kNomesLembrados = 64;
  std::array<NomeResolvido, kNomesLembrados> lembrados_;
  uint64_t geracao_ = 1;

  size_t nivelPulado_ = 0;  // the depth of the element whose content is passed over; 0 for none

  struct Cru {
    std::string_view nome, valor;  // the value, once the element opens, decoded
    bool decodificar;              // the value holds a reference or white space to normalize
  };
  std::vector<Cru> crus_;
  std::vector<AtributoXml> atributos_;
  std::vector<std::string> valores_;  // attribute values that needed decoding
  std::string decodificado_;

  Adiantamento adiantamento_;
  std::string nomeAdiantado_;  // the qualified name of the siblings to parse ahead, once asked
  size_t nivelAdiantado_ = 0;  // the depth of their parent
  size_t menorNivel_ = 0;      // the least depth since the state was copied for the pieces
  std::unique_ptr<Adiantador> adiantador_;
  PedacoXml* gravacao_ = nullptr;                // parsing a piece ahead: where its events go
  std::optional<std::string_view> reproduzido_;  // the piece whose events are being handed on
};

}  // namespace caldoria::workbook::xml
