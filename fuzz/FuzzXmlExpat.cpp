// Reads the input with the XML reader and with expat, and aborts where they part: one accepts what
// the other refuses, or both accept and the events differ. Both are written down alike: each
// element's start with its namespace, as the reader knows namespaces, its local name and its
// attributes in order; its end; and the text between two of them, whole and decoded. What the
// reader's header says it refuses or does not check, and expat does, is told apart on the input
// and passed over.
#include <expat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "CacheDeTipos.h"
#include "platform/text/Texto.h"
#include "platform/text/Windows1252.h"
#include "platform/workbook/xml/LeitorXml.h"

namespace {

using namespace caldoria;
using namespace caldoria::workbook::xml;

// The events of one reading, as a line each.
struct Eventos {
  std::string log, texto;
  size_t nivel = 0, maisFundo = 0;

  void Inicio(Espaco espaco, std::string_view local) {
    Descarregar();
    log += '<' + std::to_string(static_cast<int>(espaco)) + ':' + std::string(local);
    maisFundo = std::max(maisFundo, ++nivel);
  }
  void Atributo(Espaco espaco, std::string_view local, std::string_view valor) {
    log += ' ' + std::to_string(static_cast<int>(espaco)) + ':' + std::string(local) + '=' +
           std::to_string(valor.size()) + '"' + std::string(valor) + '"';
  }
  void FimDoInicio() { log += ">\n"; }
  void Fim() {
    Descarregar();
    log += "</>\n";
    --nivel;
  }
  void Descarregar() {
    if (!texto.empty()) log += '[' + std::to_string(texto.size()) + ':' + texto + "]\n";
    texto.clear();
  }
};

// The reader's side: every text asked for, with no limit.
class Registro : public ManipuladorXml {
 public:
  void Inicio(NomeXml nome, Atributos atributos) override {
    eventos.Inicio(nome.espaco, nome.local);
    for (const auto& a : atributos) eventos.Atributo(a.nome.espaco, a.nome.local, a.valor);
    eventos.FimDoInicio();
    alvo_ = &eventos.texto;
  }
  void Fim() override { eventos.Fim(); }
  Eventos eventos;
};

enum class Desfecho { Aceito, Invalido, Doctype, Codificacao };

struct Leitura {
  Desfecho desfecho = Desfecho::Aceito;
  std::string log;
  size_t maisFundo = 0;             // expat's: the deepest nesting
  bool doctype = false;             // expat's: it met a document type declaration
  XML_Error erro = XML_ERROR_NONE;  // expat's, and the byte where it found it
  size_t posicao = 0;
};

Leitura LerComLeitor(std::string_view documento) {
  Registro registro;
  Leitura leitura;
  try {
    LeitorXml leitor(registro, std::numeric_limits<size_t>::max());
    leitor.Ler(documento);
    leitor.Terminar();
  } catch (const XmlInvalido&) {
    leitura.desfecho = Desfecho::Invalido;
  } catch (const XmlComDoctype&) {
    leitura.desfecho = Desfecho::Doctype;
  } catch (const XmlCodificacaoDesconhecida&) {
    leitura.desfecho = Desfecho::Codificacao;
  }
  registro.eventos.Descarregar();
  leitura.log = std::move(registro.eventos.log);
  return leitura;
}

// expat's side. Names come as "URI\x01local", or the local name alone outside any namespace.
constexpr char kSeparador = '\x01';

struct Expat {
  Eventos eventos;
  bool doctype = false;

  static void Nome(const XML_Char* nome, Espaco& espaco, std::string_view& local) {
    const std::string_view n(nome);
    const size_t separador = n.find(kSeparador);
    espaco = separador == std::string_view::npos ? Espaco::Nenhum : ClassificarEspaco(n.substr(0, separador));
    local = separador == std::string_view::npos ? n : n.substr(separador + 1);
  }
  static void Inicio(void* dados, const XML_Char* nome, const XML_Char** atributos) {
    auto& expat = *static_cast<Expat*>(dados);
    Espaco espaco;
    std::string_view local;
    Nome(nome, espaco, local);
    expat.eventos.Inicio(espaco, local);
    for (; *atributos; atributos += 2) {
      Nome(atributos[0], espaco, local);
      expat.eventos.Atributo(espaco, local, atributos[1]);
    }
    expat.eventos.FimDoInicio();
  }
  static void Fim(void* dados, const XML_Char*) { static_cast<Expat*>(dados)->eventos.Fim(); }
  static void Texto(void* dados, const XML_Char* texto, int tamanho) {
    static_cast<Expat*>(dados)->eventos.texto.append(texto, static_cast<size_t>(tamanho));
  }
  static void Doctype(void* dados, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    static_cast<Expat*>(dados)->doctype = true;
  }

  // The encodings the reader knows by names expat does not: each character as the reader reads it.
  static int Codificacao(void*, const XML_Char* nome, XML_Encoding* info) {
    const std::string n = Minusculas(nome);
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    if (n == "utf8") {
      for (int b = 0; b < 256; ++b)
        info->map[b] = b < 0x80                 ? b
                       : b >= 0xC2 && b <= 0xDF ? -2
                       : b >= 0xE0 && b <= 0xEF ? -3
                       : b >= 0xF0 && b <= 0xF4 ? -4
                                                : -1;
      info->convert = [](void*, const char* s) {
        const int n = (static_cast<unsigned char>(*s) >= 0xF0) + (static_cast<unsigned char>(*s) >= 0xE0) + 2;
        const std::string_view sequencia(s, static_cast<size_t>(n));
        char32_t codigo = 0;
        return Utf8Valido(sequencia) && LerCaractereUtf8(sequencia, 0, codigo) == sequencia.size()
                   ? static_cast<int>(codigo)
                   : -1;
      };
      return XML_STATUS_OK;
    }
    const bool win1252 = n == "windows-1252" || n == "cp1252";
    if (!win1252 && n != "latin1" && n != "ascii") return XML_STATUS_ERROR;
    for (int b = 0; b < 256; ++b) {
      std::string utf8;
      if (win1252)
        AcrescentarUtf8(utf8, std::string(1, static_cast<char>(b)));
      else
        AcrescentarCaractereUtf8(utf8, static_cast<char32_t>(b));
      char32_t codigo = 0;
      LerCaractereUtf8(utf8, 0, codigo);
      info->map[b] = static_cast<int>(codigo);
    }
    return XML_STATUS_OK;
  }
};

Leitura LerComExpat(std::string_view documento) {
  Expat expat;
  XML_Parser parser = XML_ParserCreateNS(nullptr, kSeparador);
  XML_SetUserData(parser, &expat);
  XML_SetElementHandler(parser, Expat::Inicio, Expat::Fim);
  XML_SetCharacterDataHandler(parser, Expat::Texto);
  XML_SetStartDoctypeDeclHandler(parser, Expat::Doctype);
  XML_SetUnknownEncodingHandler(parser, Expat::Codificacao, nullptr);
  Leitura leitura;
  if (XML_Parse(parser, documento.data(), static_cast<int>(documento.size()), 1) != XML_STATUS_OK) {
    leitura.desfecho = Desfecho::Invalido;
    leitura.erro = XML_GetErrorCode(parser);
    leitura.posicao = static_cast<size_t>(std::max<XML_Index>(0, XML_GetCurrentByteIndex(parser)));
  }
  XML_ParserFree(parser);
  expat.eventos.Descarregar();
  leitura.log = std::move(expat.eventos.log);
  leitura.maisFundo = expat.eventos.maisFundo;
  leitura.doctype = expat.doctype;
  return leitura;
}

// A refusal of the reader's that its header documents, where expat reads the document.
bool RecusaDocumentada(std::string_view documento, const Leitura& leitor, const Leitura& expat) {
  switch (leitor.desfecho) {
    case Desfecho::Doctype:
      return expat.doctype;
    case Desfecho::Codificacao:
      return true;
    case Desfecho::Invalido:
      // UTF-16 is known by its byte order mark or by the start of its XML declaration.
      return expat.maisFundo > LeitorXml::kMaxNiveis || documento.starts_with(std::string_view("<\0", 2)) ||
             documento.starts_with(std::string_view("\0<", 2));
    case Desfecho::Aceito:
      return false;
  }
  return false;
}

// Whether the document starts with a byte order mark and declares another encoding than the mark's:
// the reader goes by the mark.
bool DeclaracaoContraAMarca(std::string_view documento) {
  std::string texto;  // the ASCII after the mark
  std::string_view marca;
  if (documento.starts_with("\xEF\xBB\xBF")) {
    texto = documento.substr(3, 200);
    marca = "utf-8";
  } else if (documento.starts_with("\xFF\xFE") || documento.starts_with("\xFE\xFF")) {
    for (size_t i = documento[0] == '\xFF' ? 2 : 3; i < std::min<size_t>(documento.size(), 400); i += 2)
      texto += documento[i];
    marca = "utf-16";
  } else {
    return false;
  }
  if (!texto.starts_with("<?xml")) return false;
  texto = Minusculas(texto.substr(0, texto.find("?>")));
  const size_t chave = texto.find("encoding");
  return chave != std::string::npos && texto.find(marca, chave) == std::string::npos;
}

// The document one character a code unit, for the checks below: a UTF-16 document's units, known as
// the reader knows them, become bytes, and those past ASCII 0x80.
struct Vista {
  std::string texto;
  size_t inicio = 0, largura = 1;
  explicit Vista(std::string_view documento) {
    const bool le = documento.starts_with("\xFF\xFE") || documento.starts_with(std::string_view("<\0?\0", 4));
    if (!le && !documento.starts_with("\xFE\xFF") && !documento.starts_with(std::string_view("\0<\0?", 4))) {
      texto = documento;
      return;
    }
    inicio = static_cast<unsigned char>(documento[0]) >= 0xFE ? 2 : 0;
    largura = 2;
    for (size_t i = inicio; i + 1 < documento.size(); i += 2) {
      const char baixo = documento[le ? i : i + 1], alto = documento[le ? i + 1 : i];
      texto += alto == 0 && static_cast<unsigned char>(baixo) < 0x80 ? baixo : '\x80';
    }
  }
  // The character at byte `posicao` of the document.
  size_t Posicao(size_t posicao) const { return posicao < inicio ? 0 : (posicao - inicio) / largura; }
};

// Whether `posicao` falls inside a comment or a processing instruction (the XML declaration
// among them): after its start and before its end.
bool DentroDeComentarioOuInstrucao(std::string_view texto, size_t posicao) {
  const std::string_view antes = texto.substr(0, posicao + 1);
  for (const auto& [inicio, fim] :
       {std::pair<std::string_view, std::string_view>{"<!--", "-->"}, {"<?", "?>"}}) {
    const size_t aberto = antes.rfind(inicio);
    if (aberto != std::string_view::npos && antes.find(fim, aberto + inicio.size()) == std::string_view::npos)
      return true;
  }
  return false;
}

// What the reader's header says it does not check, where expat refuses the document for it.
bool FolgaDocumentada(std::string_view documento, const Leitura& expat) {
  switch (expat.erro) {
    case XML_ERROR_DUPLICATE_ATTRIBUTE:
    case XML_ERROR_XML_DECL:
    case XML_ERROR_MISPLACED_XML_PI:
    case XML_ERROR_INCORRECT_ENCODING:
    case XML_ERROR_RESERVED_PREFIX_XML:
    case XML_ERROR_RESERVED_PREFIX_XMLNS:
    case XML_ERROR_RESERVED_NAMESPACE_URI:
    case XML_ERROR_PARTIAL_CHAR:  // UTF-8 cut short
      return true;
    case XML_ERROR_JUNK_AFTER_DOC_ELEMENT: {  // expat's name for an XML declaration after the root
      const Vista vista(documento);
      return std::string_view(vista.texto).substr(vista.Posicao(expat.posicao)).starts_with("<?xml");
    }
    case XML_ERROR_INVALID_TOKEN: {
      const Vista vista(documento);
      const std::string_view texto = vista.texto;
      const size_t p = vista.Posicao(expat.posicao);
      if (DentroDeComentarioOuInstrucao(texto, p)) return true;
      if (p >= 2 && texto.substr(p - 2, 3) == "]]>") return true;
      const auto c = static_cast<unsigned char>(p < texto.size() ? texto[p] : ' ');
      // A local name after its prefix may start as names go on.
      if (p > 0 && texto[p - 1] == ':' && ((c >= '0' && c <= '9') || c == '-' || c == '.')) return true;
      // Characters are taken as they come: a control character, or one past ASCII.
      return c >= 0x80 || (c < 0x20 && c != '\t' && c != '\n' && c != '\r');
    }
    default:
      return false;
  }
}

[[noreturn]] void Divergir(const char* como, const Leitura& leitor, const Leitura& expat) {
  std::fprintf(stderr, "%s\nleitor (%d):\n%s\nexpat (%d, %s no byte %zu):\n%s\n", como,
               static_cast<int>(leitor.desfecho), leitor.log.c_str(), static_cast<int>(expat.desfecho),
               XML_ErrorString(expat.erro), expat.posicao, expat.log.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
  EsvaziarCacheDeTipos();
  const std::string_view documento(reinterpret_cast<const char*>(dados), tamanho);
  if (DeclaracaoContraAMarca(documento)) return 0;
  const Leitura leitor = LerComLeitor(documento);
  const Leitura expat = LerComExpat(documento);
  const bool aceitou = leitor.desfecho == Desfecho::Aceito, expatAceitou = expat.desfecho == Desfecho::Aceito;
  if (aceitou && expatAceitou && leitor.log != expat.log) Divergir("eventos diferentes", leitor, expat);
  if (!aceitou && expatAceitou && !RecusaDocumentada(documento, leitor, expat))
    Divergir("só o leitor recusou", leitor, expat);
  if (aceitou && !expatAceitou && !FolgaDocumentada(documento, expat))
    Divergir("só o expat recusou", leitor, expat);
  return 0;
}
