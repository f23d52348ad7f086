#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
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
namespace caldoria::planilha::xml {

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

 protected:
  // Ends the reading at once; the part is then read only in part.
  void Parar() { parado_ = true; }
  // Called from Inicio: the element's content is passed over. Its markup is still checked for form,
  // but none of it reaches the handler, nor its text a target, until Fim of the element itself.
  void Pular() { pular_ = true; }
  std::string* alvo_ = nullptr;

 private:
  friend class LeitorXml;
  bool parado_ = false, pular_ = false;
};

// The document is not well-formed XML: `linha` is where the reader found out (from 1).
struct XmlInvalido {
  uint64_t linha;
};
// The document declares a DTD. A package holds none; refusing them keeps entity expansion out.
struct XmlComDoctype {};
// The document is written in an encoding the reader does not know.
struct XmlCodificacaoDesconhecida {
  std::string nome;  // as declared, cut short
};

// Called inside a catch block: what is wrong with a document the reader refused, as a sentence that
// starts with its subject `sujeito` ("a parte 'x' não é um XML válido (linha 3)."), Windows-1252.
// Anything but the reader's own failures is thrown on.
std::string DescreverFalha(std::string_view sujeito);

class LeitorXml {
 public:
  // Text collected into a handler's `alvo_` stops growing at this many bytes.
  LeitorXml(ManipuladorXml& manipulador, size_t maxBytesAlvo);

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
  enum class Codificacao : uint8_t { Desconhecida, Utf8, Latin1, Win1252, Utf16Le, Utf16Be };
  enum class Estado : uint8_t { Texto, Comentario, Instrucao, Cdata };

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
};

}  // namespace caldoria::planilha::xml
