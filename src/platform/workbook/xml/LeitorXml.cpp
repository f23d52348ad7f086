#include "platform/workbook/xml/LeitorXml.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <thread>

#include "platform/text/Texto.h"
#include "platform/text/Windows1252.h"
#include "platform/workbook/xml/AdiantadorXml.h"
#include "platform/workbook/xml/CelulasGuardadas.h"

namespace caldoria::workbook::xml {
namespace {

// What a byte may be: in a name, the ASCII name characters and any byte of a multibyte UTF-8
// character (names outside ASCII are not checked further); white space; a byte that asks for
// decoding in a value; a byte that may end a tag, its '>' or the quote of a value.
enum : uint8_t {
  kNomeInicio = 1,
  kNome = 2,
  kEspaco = 4,
  kDecodificar = 8,
  kFimDeEtiqueta = 16,
  kMenor = 32
};
constexpr std::array<uint8_t, 256> kClasses = [] {
  std::array<uint8_t, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    const bool letra = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
    const bool outro = (c >= '0' && c <= '9') || c == '-' || c == '.';
    classes[c] = (letra ? kNomeInicio | kNome : 0) | (outro ? kNome : 0) |
                 (c == ' ' || c == '\t' || c == '\r' || c == '\n' ? kEspaco : 0) |
                 (c == '&' || c == '\t' || c == '\r' || c == '\n' ? kDecodificar : 0) |
                 (c == '>' || c == '"' || c == '\'' ? kFimDeEtiqueta : 0) | (c == '<' ? kMenor : 0);
  }
  return classes;
}();
bool E(char c, uint8_t classe) {
  return kClasses[static_cast<unsigned char>(c)] & classe;
}

// The scans below look at sixteen bytes at a time (SSE2, which every x86-64 has) while sixteen
// bytes remain before `fim`, and finish byte by byte.

// Where the run of name bytes (kNome) from `p` ends; at `fim` at the latest. Short names, the
// attributes of Office Open XML, are done before the wide scan starts.
inline const char* FimNome(const char* p, const char* fim) {
  for (const char* curto = p + std::min<ptrdiff_t>(fim - p, 4); p < curto; ++p)
    if (!E(*p, kNome)) return p;
  for (; fim - p >= 16; p += 16) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto entre = [](__m128i x, char de, char ate) {
      return _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(static_cast<char>(de - 1))),
                           _mm_cmplt_epi8(x, _mm_set1_epi8(static_cast<char>(ate + 1))));
    };
    const __m128i letra = entre(_mm_or_si128(c, _mm_set1_epi8(0x20)), 'a', 'z');  // either case
    const __m128i sinal = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8('_')), _mm_cmpeq_epi8(c, _mm_set1_epi8(':'))),
        _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8('-')), _mm_cmpeq_epi8(c, _mm_set1_epi8('.'))));
    const __m128i alto = _mm_cmplt_epi8(c, _mm_setzero_si128());  // from 0x80: part of a UTF-8 letter
    const __m128i nome = _mm_or_si128(_mm_or_si128(letra, entre(c, '0', '9')), _mm_or_si128(sinal, alto));
    const auto mascara = static_cast<unsigned>(_mm_movemask_epi8(nome));
    if (mascara != 0xFFFF) return p + __builtin_ctz(~mascara);
  }
  while (p < fim && E(*p, kNome)) ++p;
  return p;
}

// The first of the bytes `a`, `b` and `c` from `p` on, or `fim`.
const char* PrimeiroDe(const char* p, const char* fim, char a, char b, char c) {
  for (; fim - p >= 16; p += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i achados =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(a)), _mm_cmpeq_epi8(x, _mm_set1_epi8(b))),
                     _mm_cmpeq_epi8(x, _mm_set1_epi8(c)));
    if (const auto mascara = static_cast<unsigned>(_mm_movemask_epi8(achados)))
      return p + __builtin_ctz(mascara);
  }
  while (p < fim && *p != a && *p != b && *p != c) ++p;
  return p;
}

// Where an attribute value from `p` ends at its closing quote `aspa`, when nothing in it asks for
// decoding or is a '<': most values. Otherwise, or when the quote is not within sixteen bytes of
// the last byte looked at, nullptr.
const char* FimValorSimples(const char* p, const char* fim, char aspa) {
  for (; fim - p >= 16; p += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i fimValor = _mm_cmpeq_epi8(x, _mm_set1_epi8(aspa));
    const __m128i raros = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('&')), _mm_cmpeq_epi8(x, _mm_set1_epi8('<'))),
        _mm_cmplt_epi8(x, _mm_set1_epi8(0x20)));  // TAB, CR, LF, and the bytes from 0x80
    const auto mascaraFim = static_cast<unsigned>(_mm_movemask_epi8(fimValor));
    const auto mascaraRaros = static_cast<unsigned>(_mm_movemask_epi8(raros));
    if (mascaraFim == 0) {
      if (mascaraRaros == 0) continue;
      return nullptr;
    }
    const unsigned antes = (mascaraFim & -mascaraFim) - 1;  // the bytes before the quote
    return mascaraRaros & antes ? nullptr : p + __builtin_ctz(mascaraFim);
  }
  return nullptr;
}

// Whether `n` bytes at `a` and `b` are the same. Names are short: the bytes are compared here
// rather than in a call.
inline bool Iguais(const char* a, const char* b, size_t n) {
  if (n < 8) {
    for (size_t k = 0; k < n; ++k)
      if (a[k] != b[k]) return false;
    return true;
  }
  const auto palavra = [](const char* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  };
  for (size_t k = 0; k + 8 < n; k += 8)
    if (palavra(a + k) != palavra(b + k)) return false;
  return palavra(a + n - 8) == palavra(b + n - 8);  // the last eight, overlapping the ones before
}

bool ComecaCom(std::string_view texto, std::string_view prefixo) {
  return texto.substr(0, prefixo.size()) == prefixo;
}

// A prefix of `texto` that could still grow into `completo` once more bytes come.
bool PodeSer(std::string_view texto, std::string_view completo) {
  return texto.size() < completo.size() && ComecaCom(completo, texto);
}

bool CaractereXml(uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// The character a reference names ("lt", "#233", "#xE9"), or nothing when it names none.
bool LerReferencia(std::string_view nome, uint32_t& codigo) {
  if (nome == "lt") return codigo = '<', true;
  if (nome == "gt") return codigo = '>', true;
  if (nome == "amp") return codigo = '&', true;
  if (nome == "apos") return codigo = '\'', true;
  if (nome == "quot") return codigo = '"', true;
  if (nome.size() < 2 || nome[0] != '#') return false;
  const bool hex = nome[1] == 'x';
  std::string_view digitos = nome.substr(hex ? 2 : 1);
  if (digitos.empty()) return false;
  while (digitos.size() > 1 && digitos[0] == '0') digitos.remove_prefix(1);  // any number of them
  if (digitos.size() > 8) return false;
  uint32_t valor = 0;
  for (const char c : digitos) {
    int d = -1;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (hex && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    if (d < 0) return false;
    valor = valor * (hex ? 16 : 10) + static_cast<uint32_t>(d);
  }
  codigo = valor;
  return CaractereXml(valor);
}

// "xmlns" or "xmlns:prefix": a namespace declaration, not an attribute.
bool Declaracao(std::string_view nome) {
  return nome.size() >= 5 && nome[0] == 'x' && nome.substr(0, 5) == "xmlns" &&
         (nome.size() == 5 || nome[5] == ':');
}

// A qualified name: a local name, or a prefix and a local name, neither of them empty nor holding
// a colon.
bool Qualificado(std::string_view nome) {
  const size_t doisPontos = nome.find(':');
  return doisPontos == std::string_view::npos || (doisPontos > 0 && doisPontos + 1 < nome.size() &&
                                                  nome.find(':', doisPontos + 1) == std::string_view::npos);
}

uint64_t ContarLinhas(const char* inicio, const char* fim) {
  uint64_t linhas = 0;
  while ((inicio = static_cast<const char*>(std::memchr(inicio, '\n', static_cast<size_t>(fim - inicio))))) {
    ++linhas;
    ++inicio;
  }
  return linhas;
}

// The value of the pseudo-attribute `encoding` of an XML declaration, or "" when it has none.
std::string_view CodificacaoDeclarada(std::string_view declaracao) {
  const size_t chave = declaracao.find("encoding");
  if (chave == std::string_view::npos) return {};
  size_t i = chave + 8;
  while (i < declaracao.size() && E(declaracao[i], kEspaco)) ++i;
  if (i >= declaracao.size() || declaracao[i] != '=') return {};
  ++i;
  while (i < declaracao.size() && E(declaracao[i], kEspaco)) ++i;
  if (i >= declaracao.size() || (declaracao[i] != '"' && declaracao[i] != '\'')) return {};
  const size_t fim = declaracao.find(declaracao[i], i + 1);
  if (fim == std::string_view::npos) return {};
  return declaracao.substr(i + 1, fim - i - 1);
}

}  // namespace

Espaco ClassificarEspaco(std::string_view uri) {
  if (uri == kUriPlanilha || uri == kUriPlanilhaEstrita) return Espaco::Planilha;
  if (uri == kUriRelacoes || uri == kUriRelacoesEstrita) return Espaco::Relacoes;
  if (uri == kUriPacote) return Espaco::Pacote;
  if (uri == kUriDocumento) return Espaco::Documento;
  if (uri == kUriTabela) return Espaco::Tabela;
  if (uri == kUriTexto) return Espaco::Texto;
  if (uri == kUriManifesto) return Espaco::Manifesto;
  if (uri == kUriCalc) return Espaco::Calc;
  if (uri == kUriMeta) return Espaco::Meta;
  return Espaco::Outro;
}

const std::string_view* Atributo(Atributos atributos, std::string_view local, Espaco espaco) {
  for (const AtributoXml& a : atributos)
    if (a.nome.espaco == espaco && a.nome.local == local) return &a.valor;
  return nullptr;
}

std::string XmlInvalido::Descrever(std::string_view sujeito) const {
  return Formatar("%s não é um XML válido (linha %s).", {sujeito, std::to_string(linha)});
}

std::string XmlComDoctype::Descrever(std::string_view sujeito) const {
  return Formatar("%s traz uma declaração DOCTYPE, que o conversor não aceita.", {sujeito});
}

std::string XmlCodificacaoDesconhecida::Descrever(std::string_view sujeito) const {
  return Formatar("%s está escrita na codificação '%s', que o conversor não lê.",
                  {sujeito, Utf8ParaWin1252(nome)});
}

Adiantamento AdiantamentoPadrao() {
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
  // Under the fuzzer small pieces, parsed in turn: every input goes through the pieces, the same way
  // each time it runs.
  return {256, 0};
#else
  // The handler's thread, the inflater's and the workers': without two cores to spare, none.
  const unsigned nucleos = std::thread::hardware_concurrency();
  if (nucleos < 4) return {};
  return {size_t{128} << 10, std::min(3u, nucleos - 3)};
#endif
}

LeitorXml::LeitorXml(ManipuladorXml& manipulador, size_t maxBytesAlvo, Adiantamento adiantamento)
    : manipulador_(manipulador), maxBytesAlvo_(maxBytesAlvo), adiantamento_(adiantamento) {
  manipulador_.parado_ = manipulador_.pular_ = manipulador_.adiantar_ = false;
  manipulador_.alvo_ = nullptr;
}

LeitorXml::~LeitorXml() = default;

bool LeitorXml::Ler(std::string_view bytes) {
  if (Parou()) return false;
  if (adiantador_) {
    adiantador_->Receber(bytes);
    return !Parou();
  }
  if (codificacao_ == Codificacao::Desconhecida) {
    inicio_.append(bytes);
    Decidir(false);
    if (codificacao_ == Codificacao::Desconhecida) return true;
    const std::string inicio = std::move(inicio_);
    Transcodificar(inicio, false);
  } else {
    Transcodificar(bytes, false);
  }
  Analisar(false);
  ConferirCodificacao();
  // The pieces hold UTF-8 as it stands in the document.
  if (!nomeAdiantado_.empty() && adiantamento_.pedaco > 0 && codificacao_ == Codificacao::Utf8 && !Parou())
    adiantador_ = std::make_unique<Adiantador>(*this);
  return !Parou();
}

void LeitorXml::LerEmTurno(std::string_view bytes) {
  Transcodificar(bytes, false);
  Analisar(false);
  ConferirCodificacao();
}

void LeitorXml::Terminar() {
  if (Parou()) return;
  if (adiantador_) {
    adiantador_->Esgotar();
    adiantador_.reset();
    if (Parou()) return;
  }
  if (codificacao_ == Codificacao::Desconhecida) {
    Decidir(true);
    const std::string inicio = std::move(inicio_);
    Transcodificar(inicio, true);
  } else {
    Transcodificar({}, true);
  }
  if (erroCodificacao_) Analisar(false);  // the text before the bad bytes, without its end
  ConferirCodificacao();
  Analisar(true);
  if (Parou()) return;
  if (estado_ != Estado::Texto || !raizFechada_ || lido_ < buffer_.size()) Invalido(buffer_.size());
}

// The encoding comes from a byte order mark, from the first bytes of UTF-16 text, or from the XML
// declaration; UTF-8 when none says otherwise.
void LeitorXml::Decidir(bool fim) {
  const std::string_view bytes = inicio_;
  const auto comeca = [&](std::string_view prefixo) { return ComecaCom(bytes, prefixo); };
  if (!fim && (bytes.size() < 4 || PodeSer(bytes, "<?xml "))) return;
  if (comeca("\xEF\xBB\xBF")) {
    inicio_.erase(0, 3);
    codificacao_ = Codificacao::Utf8;
  } else if (comeca("\xFF\xFE") || comeca(std::string_view("<\0?\0", 4))) {
    if (comeca("\xFF\xFE")) inicio_.erase(0, 2);
    codificacao_ = Codificacao::Utf16Le;
  } else if (comeca("\xFE\xFF") || comeca(std::string_view("\0<\0?", 4))) {
    if (comeca("\xFE\xFF")) inicio_.erase(0, 2);
    codificacao_ = Codificacao::Utf16Be;
  } else if (comeca("<?xml") && bytes.size() > 5 && E(bytes[5], kEspaco)) {
    const size_t fimDeclaracao = bytes.find("?>");
    if (fimDeclaracao == std::string_view::npos && !fim && bytes.size() < 4096) return;
    const std::string_view declarada = CodificacaoDeclarada(bytes.substr(0, fimDeclaracao));
    const std::string nome = Minusculas(declarada);
    if (nome.empty() || nome == "utf-8" || nome == "utf8") {
      codificacao_ = Codificacao::Utf8;
    } else if (nome == "iso-8859-1" || nome == "latin1" || nome == "us-ascii" || nome == "ascii") {
      codificacao_ = Codificacao::Latin1;
    } else if (nome == "windows-1252" || nome == "cp1252") {
      codificacao_ = Codificacao::Win1252;
    } else {
      throw XmlCodificacaoDesconhecida{std::string(declarada.substr(0, 40))};
    }
  } else {
    codificacao_ = Codificacao::Utf8;
  }
}

// Appends the bytes to what is still to be read, as UTF-8.
void LeitorXml::Transcodificar(std::string_view bytes, bool fim) {
  if (lido_ > 0) {
    linhasAntes_ += ContarLinhas(buffer_.data(), buffer_.data() + lido_);
    buffer_.erase(0, lido_);
    lido_ = 0;
  }
  switch (codificacao_) {
    case Codificacao::Desconhecida:
    case Codificacao::Utf8:
      buffer_.append(bytes);
      break;
    case Codificacao::Latin1:
      for (const char c : bytes) AcrescentarCaractereUtf8(buffer_, static_cast<unsigned char>(c));
      break;
    case Codificacao::Win1252:
      AcrescentarUtf8(buffer_, bytes);
      break;
    case Codificacao::Utf16Le:
    case Codificacao::Utf16Be: {
      pendente_.append(bytes);
      const bool le = codificacao_ == Codificacao::Utf16Le;
      const auto unidade = [&](size_t i) {
        const auto a = static_cast<unsigned char>(pendente_[i]),
                   b = static_cast<unsigned char>(pendente_[i + 1]);
        return static_cast<uint32_t>(le ? a | b << 8 : a << 8 | b);
      };
      size_t i = 0;
      bool invalido = false;
      for (; i + 1 < pendente_.size(); i += 2) {
        uint32_t c = unidade(i);
        if (c >= 0xD800 && c <= 0xDBFF) {
          if (i + 3 >= pendente_.size()) break;  // the low half comes with the next bytes
          const uint32_t baixo = unidade(i + 2);
          if ((invalido = baixo < 0xDC00 || baixo > 0xDFFF)) break;
          c = 0x10000 + ((c - 0xD800) << 10) + (baixo - 0xDC00);
          i += 2;
        } else if ((invalido = c >= 0xDC00 && c <= 0xDFFF)) {
          break;
        }
        AcrescentarCaractereUtf8(buffer_, c);
      }
      pendente_.erase(0, i);
      // The text before a bad code unit is read first: an error in it comes first in the document,
      // and must be the one reported however the bytes were cut into blocks.
      if (invalido || (fim && !pendente_.empty())) erroCodificacao_ = buffer_.size();
      break;
    }
  }
}

void LeitorXml::Analisar(bool fim) {
  size_t i = lido_;
  while (i < buffer_.size() && !Parou()) {
    size_t j = i;
    switch (estado_) {
      case Estado::Texto:
        if (nivelPulado_ != 0)
          j = Pulado(i, fim);
        else
          j = buffer_[i] == '<' ? Marca(i, fim) : Texto(i, fim);
        break;
      case Estado::Comentario:
        j = Ignorar(i, "-->", fim);
        break;
      case Estado::Instrucao:
        j = Ignorar(i, "?>", fim);
        break;
      case Estado::Cdata:
        j = Cdata(i, fim);
        break;
    }
    if (j == i) break;  // the rest is an unfinished piece: it waits for more bytes
    i = j;
  }
  lido_ = i;
  if (!Parou() && buffer_.size() - lido_ > kMaxMarca) Invalido(lido_);
}

// Content passed over, from `i`: its text unread, its start tags followed only as far as their names
// nest, their attributes stepped over; end tags, comments, CDATA sections and instructions go to
// Marca. Gives where it stopped: past the end of the element passed over, at markup that needs more
// bytes, or after a piece that Marca took.
size_t LeitorXml::Pulado(size_t i, bool fim) {
  const char* d = buffer_.data();
  const size_t n = buffer_.size();
  const auto aguardar = [&] {
    if (fim) Invalido(i);
    return i;
  };
  while (nivelPulado_ != 0 && !Parou()) {
    const auto* menor = static_cast<const char*>(std::memchr(d + i, '<', n - i));
    if (!menor) return n;
    i = static_cast<size_t>(menor - d);
    if (i + 1 == n) return aguardar();
    if (d[i + 1] == '/') {
      const size_t depois = Marca(i, fim);  // an end tag, read as anywhere else
      if (depois == i) return i;
      i = depois;
      continue;
    }
    if (!E(d[i + 1], kNomeInicio)) return Marca(i, fim);
    size_t p = static_cast<size_t>(FimNome(d + i + 1, d + n) - d);
    const std::string_view nome(d + i + 1, p - i - 1);
    // The tag ends at the first '>' outside a quoted value.
    for (;;) {
      p = static_cast<size_t>(PrimeiroDe(d + p, d + n, '>', '"', '\'') - d);
      if (p == n) return aguardar();
      if (d[p] == '>') break;
      const auto* aspas = static_cast<const char*>(std::memchr(d + p + 1, d[p], n - p - 1));
      if (!aspas) return aguardar();
      p = static_cast<size_t>(aspas - d) + 1;
    }
    AbrirElemento(nome, i, d[p - 1] == '/');
    i = p + 1;
  }
  return i;
}

// Character data from `i` up to the next markup. A reference or a carriage return cut by the end
// of the bytes waits for the rest.
size_t LeitorXml::Texto(size_t i, bool fim) {
  const char* dados = buffer_.data();
  const auto* menor = static_cast<const char*>(std::memchr(dados + i, '<', buffer_.size() - i));
  size_t corte = menor ? static_cast<size_t>(menor - dados) : buffer_.size();
  if (!menor && !fim) {
    const std::string_view resto(dados + i, corte - i);
    const size_t ecomercial = resto.rfind('&');
    if (ecomercial != std::string_view::npos && resto.find(';', ecomercial) == std::string_view::npos)
      corte = i + ecomercial;
    else if (dados[corte - 1] == '\r')
      --corte;
    if (corte == i) return i;
  }
  const std::string_view bruto(dados + i, corte - i);
  if (inicioNome_.empty()) {
    // Outside the root element only white space may stand.
    for (size_t k = 0; k < bruto.size(); ++k)
      if (!E(bruto[k], kEspaco)) Invalido(i + k);
  } else if (gravacao_) {
    Gravar(PedacoXml::kTexto, {}, bruto);
  } else if (manipulador_.alvo_ && nivelPulado_ == 0) {
    EntregarTexto(bruto, Conteudo::Texto, i);
  }
  return corte;
}

// Appends character data to the handler's target, decoded, up to the reader's limit.
void LeitorXml::EntregarTexto(std::string_view bruto, Conteudo conteudo, size_t posicao) {
  std::string& alvo = *manipulador_.alvo_;
  const size_t cabe = maxBytesAlvo_ - std::min(maxBytesAlvo_, alvo.size());
  const bool simples = std::none_of(bruto.begin(), bruto.end(), [](char c) { return c == '&' || c == '\r'; });
  if (simples) {
    alvo.append(bruto.data(), std::min(bruto.size(), cabe));
    return;
  }
  decodificado_.clear();
  Decodificar(bruto, decodificado_, conteudo, posicao);
  alvo.append(decodificado_.data(), std::min(decodificado_.size(), cabe));
}

// Replaces the references (none in a CDATA section); turns line ends into line feeds in text and
// white space into spaces in attribute values, as XML has it.
void LeitorXml::Decodificar(std::string_view bruto, std::string& destino, Conteudo conteudo, size_t posicao) {
  const bool atributo = conteudo == Conteudo::Atributo, marcacao = conteudo != Conteudo::Cdata;
  for (size_t k = 0; k < bruto.size();) {
    const char c = bruto[k];
    if (c == '&' && marcacao) {
      const size_t fim = bruto.find(';', k + 1);
      uint32_t codigo = 0;
      if (fim == std::string_view::npos || !LerReferencia(bruto.substr(k + 1, fim - k - 1), codigo))
        Invalido(posicao + k);
      AcrescentarCaractereUtf8(destino, codigo);
      k = fim + 1;
    } else if (c == '\r') {
      destino += atributo ? ' ' : '\n';
      k += k + 1 < bruto.size() && bruto[k + 1] == '\n' ? 2 : 1;
    } else if (atributo && (c == '\t' || c == '\n')) {
      destino += ' ';
      ++k;
    } else if (c == '<' && marcacao) {
      Invalido(posicao + k);
    } else {
      size_t j = k + 1;
      while (j < bruto.size() && bruto[j] != '&' && bruto[j] != '\r' && bruto[j] != '<' &&
             !(atributo && (bruto[j] == '\t' || bruto[j] == '\n')))
        ++j;
      destino.append(bruto.data() + k, j - k);
      k = j;
    }
  }
}

// Markup starting at `i` (a '<'): a tag, a comment, a processing instruction, a CDATA section.
size_t LeitorXml::Marca(size_t i, bool fim) {
  if (i + 1 < buffer_.size() && E(buffer_[i + 1], kNomeInicio)) return Etiqueta(i, fim);
  const std::string_view resto = std::string_view(buffer_).substr(i);
  const auto aguardar = [&] {
    if (fim) Invalido(i);
    return i;
  };
  if (resto.size() < 2) return aguardar();
  if (resto[1] == '/') {
    // Nearly every end tag closes the element open by its name alone: compared in place.
    if (!inicioNome_.empty()) {
      const std::string_view aberto = std::string_view(nomesAbertos_).substr(inicioNome_.back());
      if (resto.size() > aberto.size() + 2 && resto[aberto.size() + 2] == '>' &&
          Iguais(resto.data() + 2, aberto.data(), aberto.size())) {
        Fechar();
        return i + aberto.size() + 3;
      }
    }
    const size_t maior = resto.find('>', 2);
    if (maior == std::string_view::npos) return aguardar();
    std::string_view nome = resto.substr(2, maior - 2);
    while (!nome.empty() && E(nome.back(), kEspaco)) nome.remove_suffix(1);
    FecharElemento(nome, i);
    return i + maior + 1;
  }
  if (resto[1] == '?') {
    estado_ = Estado::Instrucao;
    return i + 2;
  }
  if (resto[1] == '!') {
    for (const std::string_view inicio : {"<!--", "<![CDATA[", "<!DOCTYPE"})
      if (PodeSer(resto, inicio)) return aguardar();
    if (ComecaCom(resto, "<!--")) {
      estado_ = Estado::Comentario;
      return i + 4;
    }
    if (ComecaCom(resto, "<![CDATA[")) {
      if (inicioNome_.empty()) Invalido(i);
      estado_ = Estado::Cdata;
      return i + 9;
    }
    if (ComecaCom(resto, "<!DOCTYPE")) throw XmlComDoctype{};
  }
  Invalido(i + 1);
}

// A start tag or an empty-element tag (`i` is its '<', followed by a name), once it is all there.
// The buffer ends in a NUL, which belongs to no class: the scans of names and white space stop there.
size_t LeitorXml::Etiqueta(size_t i, bool fim) {
  const char* d = buffer_.data();
  const size_t n = buffer_.size();
  const auto aguardar = [&] {
    if (fim) Invalido(i);
    return i;
  };
  size_t p = static_cast<size_t>(FimNome(d + i + 1, d + n) - d);
  if (p == n) return aguardar();
  const std::string_view nome(d + i + 1, p - i - 1);
  crus_.clear();
  for (;;) {
    const size_t antes = p;
    while (E(d[p], kEspaco)) ++p;
    if (p == n) return aguardar();
    if (d[p] == '>') {
      AbrirElemento(nome, i, false);
      return p + 1;
    }
    if (d[p] == '/') {
      if (p + 1 == n) return aguardar();
      if (d[p + 1] != '>') Invalido(p);
      AbrirElemento(nome, i, true);
      return p + 2;
    }
    if (p == antes || !E(d[p], kNomeInicio)) Invalido(p);  // attributes stand apart by white space
    const size_t inicioAtributo = p;
    p = static_cast<size_t>(FimNome(d + p, d + n) - d);
    const std::string_view atributo(d + inicioAtributo, p - inicioAtributo);
    while (E(d[p], kEspaco)) ++p;
    if (p == n) return aguardar();
    if (d[p] != '=') Invalido(p);
    ++p;
    while (E(d[p], kEspaco)) ++p;
    if (p == n) return aguardar();
    const char aspa = d[p];
    if (aspa != '"' && aspa != '\'') Invalido(p);
    // Values are short: one pass finds the closing quote and what the value holds.
    size_t q = p + 1;
    uint8_t classes = 0;
    if (const char* simples = FimValorSimples(d + q, d + n, aspa))
      q = static_cast<size_t>(simples - d);
    else
      while (q < n && d[q] != aspa) classes |= kClasses[static_cast<unsigned char>(d[q++])];
    if (q == n) return aguardar();
    if (classes & kMenor) Invalido(p);
    if (nivelPulado_ == 0)
      crus_.push_back({atributo, std::string_view(d + p + 1, q - p - 1), (classes & kDecodificar) != 0});
    p = q + 1;
  }
}

void LeitorXml::AbrirElemento(std::string_view nome, size_t posicao, bool vazio) {
  if (raizFechada_ || inicioNome_.size() >= kMaxNiveis) Invalido(posicao);
  if (nivelPulado_ != 0) {
    // Inside content passed over: the name is kept for the nesting check alone.
    declaradosPorNivel_.push_back(0);
    inicioNome_.push_back(static_cast<uint32_t>(nomesAbertos_.size()));
    nomesAbertos_.append(nome);
    if (nomesAbertos_.size() > kMaxMarca) Invalido(posicao);
    if (vazio) Fechar();
    return;
  }

  // Values with references or white space to normalize are decoded aside; the rest are used as
  // they stand in the buffer.
  if (valores_.size() < crus_.size()) valores_.resize(crus_.size());
  uint32_t declarados = 0;
  for (size_t k = 0; k < crus_.size(); ++k) {
    Cru& cru = crus_[k];
    if (cru.decodificar) {
      valores_[k].clear();
      Decodificar(cru.valor, valores_[k], Conteudo::Atributo, posicao);
      cru.valor = valores_[k];
    }
    if (Declaracao(cru.nome)) {
      const std::string_view prefixo = cru.nome.substr(std::min<size_t>(6, cru.nome.size()));
      if (!prefixo.empty() && cru.valor.empty()) Invalido(posicao);  // a prefix cannot be undeclared
      if (!Qualificado(cru.nome)) Invalido(posicao);
      Declarar(prefixo, cru.valor, posicao);
      ++declarados;
    }
  }
  declaradosPorNivel_.push_back(declarados);
  inicioNome_.push_back(static_cast<uint32_t>(nomesAbertos_.size()));
  nomesAbertos_.append(nome);
  if (nomesAbertos_.size() > kMaxMarca) Invalido(posicao);

  const NomeXml resolvido = Resolver(nome, true, posicao);
  atributos_.clear();
  for (const Cru& cru : crus_)
    if (declarados == 0 || !Declaracao(cru.nome))
      atributos_.push_back({Resolver(cru.nome, false, posicao), cru.valor});
  if (gravacao_) {
    Gravar(PedacoXml::kInicio, resolvido, {});
    if (vazio) Fechar();
    return;
  }
  manipulador_.Inicio(resolvido, atributos_);
  if (manipulador_.adiantar_) {
    manipulador_.adiantar_ = false;
    if (nomeAdiantado_.empty() && inicioNome_.size() >= 2) {
      nomeAdiantado_.assign(nome);
      nivelAdiantado_ = inicioNome_.size() - 1;
    }
  }
  if (manipulador_.pular_) {
    manipulador_.pular_ = false;
    nivelPulado_ = inicioNome_.size();
  }
  if (vazio && !Parou()) Fechar();
}

void LeitorXml::FecharElemento(std::string_view nome, size_t posicao) {
  if (inicioNome_.empty() || std::string_view(nomesAbertos_).substr(inicioNome_.back()) != nome)
    Invalido(posicao);
  Fechar();
}

void LeitorXml::Fechar() {
  if (gravacao_) {
    Gravar(PedacoXml::kFim, {}, {});
  } else if (nivelPulado_ == 0 || inicioNome_.size() == nivelPulado_) {
    nivelPulado_ = 0;
    manipulador_.Fim();
  }
  nomesAbertos_.resize(inicioNome_.back());
  inicioNome_.pop_back();
  for (uint32_t k = declaradosPorNivel_.back(); k > 0; --k) {
    prefixos_.find(declarados_.back())->second.pop_back();
    bytesDeclarados_ -= declarados_.back().size();
    declarados_.pop_back();
    ++geracao_;
  }
  declaradosPorNivel_.pop_back();
  menorNivel_ = std::min(menorNivel_, inicioNome_.size());
  if (inicioNome_.empty()) raizFechada_ = true;
}

void LeitorXml::Declarar(std::string_view prefixo, std::string_view uri, size_t posicao) {
  auto encontrado = prefixos_.find(prefixo);
  if (encontrado == prefixos_.end())
    encontrado = prefixos_.emplace(std::string(prefixo), std::vector<Espaco>()).first;
  encontrado->second.push_back(uri.empty() ? Espaco::Nenhum : ClassificarEspaco(uri));
  declarados_.emplace_back(prefixo);
  bytesDeclarados_ += prefixo.size() + 1;
  if (bytesDeclarados_ > kMaxMarca) Invalido(posicao);
  ++geracao_;
}

// The namespace of a qualified name: its prefix's, or for an element without one the default.
// Attributes without a prefix are in no namespace.
NomeXml LeitorXml::Resolver(std::string_view qualificado, bool elemento, size_t posicao) {
  if (qualificado.empty()) Invalido(posicao);
  // The short attributes of Office Open XML ("r", "s", "t") have no prefix to look up.
  if (!elemento && qualificado.size() <= 2 && qualificado.front() != ':' && qualificado.back() != ':')
    return {Espaco::Nenhum, qualificado};
  // Each name has one place in the cache, found from its length and a few of its bytes.
  const size_t tamanho = qualificado.size();
  const auto byte = [&](size_t k) { return static_cast<size_t>(static_cast<unsigned char>(qualificado[k])); };
  NomeResolvido& lembrado =
      lembrados_[(tamanho * 7 + byte(0) + byte(tamanho / 2) * 3 + byte(tamanho - 1) * 5 + elemento) %
                 kNomesLembrados];
  if (lembrado.geracao == geracao_ && lembrado.elemento == elemento &&
      lembrado.qualificado.size() == tamanho &&
      Iguais(lembrado.qualificado.data(), qualificado.data(), tamanho))
    return {lembrado.espaco, qualificado.substr(lembrado.inicioLocal)};
  if (!Qualificado(qualificado)) Invalido(posicao);
  const size_t doisPontos = qualificado.find(':');
  const bool semPrefixo = doisPontos == std::string_view::npos;
  const std::string_view prefixo = semPrefixo ? std::string_view() : qualificado.substr(0, doisPontos);
  Espaco espaco = Espaco::Nenhum;
  if (!semPrefixo || elemento) {
    const auto encontrado = prefixos_.find(prefixo);
    if (encontrado != prefixos_.end() && !encontrado->second.empty()) {
      espaco = encontrado->second.back();
    } else if (prefixo == "xml") {
      espaco = Espaco::Outro;
    } else if (!prefixo.empty()) {
      Invalido(posicao);  // a prefix never declared
    }
  }
  lembrado.qualificado.assign(qualificado);
  lembrado.geracao = geracao_;
  lembrado.elemento = elemento;
  lembrado.espaco = espaco;
  lembrado.inicioLocal = semPrefixo ? 0 : doisPontos + 1;
  return {espaco, qualificado.substr(lembrado.inicioLocal)};
}

// Skips a comment or a processing instruction up to its end.
size_t LeitorXml::Ignorar(size_t i, std::string_view terminador, bool fim) {
  const size_t achado = std::string_view(buffer_).find(terminador, i);
  if (achado != std::string_view::npos) {
    estado_ = Estado::Texto;
    return achado + terminador.size();
  }
  if (fim) Invalido(buffer_.size());
  // keep what could be the start of the terminator
  return std::max(i, buffer_.size() - std::min(buffer_.size(), terminador.size() - 1));
}

size_t LeitorXml::Cdata(size_t i, bool fim) {
  const size_t achado = std::string_view(buffer_).find("]]>", i);
  size_t corte = achado;
  if (achado == std::string_view::npos) {
    if (fim) Invalido(buffer_.size());
    corte = std::max(
        i, buffer_.size() - std::min<size_t>(2, buffer_.size()));  // a "]]" may be the start of the end
    if (corte > i && buffer_[corte - 1] == '\r') --corte;
  }
  if (gravacao_ && corte > i)
    Gravar(PedacoXml::kCdata, {}, std::string_view(buffer_).substr(i, corte - i));
  else if (manipulador_.alvo_ && nivelPulado_ == 0 && corte > i)
    EntregarTexto(std::string_view(buffer_).substr(i, corte - i), Conteudo::Cdata, i);
  if (achado == std::string_view::npos) return corte;
  estado_ = Estado::Texto;
  return achado + 3;
}

void LeitorXml::ConferirCodificacao() const {
  if (erroCodificacao_ && !Parou()) Invalido(*erroCodificacao_);
}

void LeitorXml::Invalido(size_t posicao) const {
  const std::string_view texto = reproduzido_ ? *reproduzido_ : std::string_view(buffer_);
  const size_t ate = std::min(posicao, texto.size());
  throw XmlInvalido{linhasAntes_ + ContarLinhas(texto.data(), texto.data() + ate) + 1};
}

// Parsing ahead.

bool LeitorXml::EntrePedacos() const {
  return estado_ == Estado::Texto && lido_ == buffer_.size() && nivelPulado_ == 0 && !raizFechada_ &&
         inicioNome_.size() == nivelAdiantado_ && menorNivel_ >= nivelAdiantado_ && !erroCodificacao_ &&
         !Parou();
}

// What the parse of the pieces depends on: the open elements, for the end tags and the limits, and
// the namespaces in scope. The names remembered are forgotten, being of another state.
void LeitorXml::Semear(const LeitorXml& origem) {
  codificacao_ = Codificacao::Utf8;
  estado_ = Estado::Texto;
  raizFechada_ = false;
  erroCodificacao_.reset();
  buffer_.clear();
  lido_ = 0;
  linhasAntes_ = 0;
  nivelPulado_ = 0;
  nomesAbertos_ = origem.nomesAbertos_;
  inicioNome_ = origem.inicioNome_;
  prefixos_ = origem.prefixos_;
  declarados_ = origem.declarados_;
  bytesDeclarados_ = origem.bytesDeclarados_;
  declaradosPorNivel_ = origem.declaradosPorNivel_;
  ++geracao_;
  nomeAdiantado_ = origem.nomeAdiantado_;
  nivelAdiantado_ = menorNivel_ = origem.nivelAdiantado_;
}

// On a worker, from the state the piece starts in (and ends in, when it is good): into events, or
// with `falha` through the handler, a copy of the reader's, whose failures go there. A piece whose
// parse the handler stopped is good too, and so is one the handler failed in. Any other failure
// leaves the piece to the reader, which reads it in turn and fails as it would have.
void LeitorXml::LerPedaco(PedacoXml& pedaco, std::exception_ptr* falha) {
  pedaco.eventos.clear();
  pedaco.atributos.clear();
  pedaco.decodificados.clear();
  pedaco.bom = false;
  buffer_.swap(pedaco.bytes);
  lido_ = 0;
  gravacao_ = falha ? nullptr : &pedaco;
  try {
    if (buffer_.size() < std::numeric_limits<uint32_t>::max()) Analisar(false);
    pedaco.bom = (EntrePedacos() && Livre(manipulador_)) || Parou();
  } catch (const XmlInvalido&) {
  } catch (const XmlComDoctype&) {
  } catch (const ManipuladorXml::Dependente&) {
  } catch (const CelulasDemais&) {
  } catch (...) {
    if (falha) {
      *falha = std::current_exception();
      pedaco.bom = true;
    }
  }
  gravacao_ = nullptr;
  pedaco.linhas = ContarLinhas(buffer_.data(), buffer_.data() + buffer_.size());
  buffer_.swap(pedaco.bytes);
  buffer_.clear();
  lido_ = 0;
}

void LeitorXml::Gravar(uint8_t tipo, NomeXml nome, std::string_view bytes) {
  PedacoXml& p = *gravacao_;
  const char* base = buffer_.data();
  const auto dentro = [&](std::string_view s) {
    return s.data() >= base && s.data() + s.size() <= base + buffer_.size();
  };
  const auto deslocamento = [&](std::string_view s) { return static_cast<uint32_t>(s.data() - base); };
  struct Longo {};  // no room in the events: the piece is read in turn
  if (tipo != PedacoXml::kInicio) {
    p.eventos.push_back({bytes.empty() ? 0 : deslocamento(bytes), static_cast<uint32_t>(bytes.size()), 0,
                         tipo, Espaco::Nenhum});
    return;
  }
  if (!dentro(nome.local) || atributos_.size() > std::numeric_limits<uint16_t>::max()) throw Longo{};
  p.eventos.push_back({deslocamento(nome.local), static_cast<uint32_t>(nome.local.size()),
                       static_cast<uint16_t>(atributos_.size()), tipo, nome.espaco});
  for (const AtributoXml& a : atributos_) {
    if (!dentro(a.nome.local) || a.nome.local.size() > std::numeric_limits<uint16_t>::max()) throw Longo{};
    PedacoXml::Atributo g{deslocamento(a.nome.local),
                          0,
                          static_cast<uint32_t>(a.valor.size()),
                          static_cast<uint16_t>(a.nome.local.size()),
                          a.nome.espaco,
                          !dentro(a.valor)};
    if (g.decodificado) {
      if (p.decodificados.size() + a.valor.size() >= std::numeric_limits<uint32_t>::max()) throw Longo{};
      g.valor = static_cast<uint32_t>(p.decodificados.size());
      p.decodificados.append(a.valor);
    } else {
      g.valor = deslocamento(a.valor);
    }
    p.atributos.push_back(g);
  }
}

// Hands a good piece's events to the handler as the parse of its bytes would have: what the handler
// passes over goes unseen, text reaches its target alone, a stop ends the handing on.
// Between two pieces all of buffer_ is read: its lines are counted now, those of the piece next.
void LeitorXml::Descartar() {
  linhasAntes_ += ContarLinhas(buffer_.data(), buffer_.data() + buffer_.size());
  buffer_.clear();
  lido_ = 0;
}

// The piece's elements went through a copy of the handler on a worker.
bool LeitorXml::Assumir(ManipuladorXml& copia, const PedacoXml& pedaco) {
  if (!manipulador_.Assumir(copia)) return false;
  Descartar();
  linhasAntes_ += pedaco.linhas;
  if (copia.parado_) manipulador_.parado_ = true;
  return true;
}

void LeitorXml::Reproduzir(const PedacoXml& pedaco) {
  Descartar();
  reproduzido_ = pedaco.bytes;
  struct Fim {
    std::optional<std::string_view>& reproduzido;
    ~Fim() { reproduzido.reset(); }
  } fim{reproduzido_};
  const char* bytes = pedaco.bytes.data();
  const char* decodificados = pedaco.decodificados.data();
  const PedacoXml::Atributo* atributo = pedaco.atributos.data();
  size_t nivel = 0, pulado = 0;
  for (const PedacoXml::Evento& e : pedaco.eventos) {
    if (Parou()) break;
    switch (e.tipo) {
      case PedacoXml::kInicio: {
        ++nivel;
        const PedacoXml::Atributo* deste = atributo;
        atributo += e.atributos;
        if (pulado != 0) break;
        atributos_.clear();
        for (; deste != atributo; ++deste)
          atributos_.push_back({{deste->espaco, std::string_view(bytes + deste->nome, deste->tamanhoNome)},
                                std::string_view((deste->decodificado ? decodificados : bytes) + deste->valor,
                                                 deste->tamanhoValor)});
        manipulador_.Inicio({e.espaco, std::string_view(bytes + e.inicio, e.tamanho)}, atributos_);
        manipulador_.adiantar_ = false;
        if (manipulador_.pular_) {
          manipulador_.pular_ = false;
          pulado = nivel;
        }
        break;
      }
      case PedacoXml::kFim:
        if (pulado == 0 || pulado == nivel) {
          pulado = 0;
          manipulador_.Fim();
        }
        --nivel;
        break;
      default:
        if (manipulador_.alvo_ && pulado == 0)
          EntregarTexto(std::string_view(bytes + e.inicio, e.tamanho),
                        e.tipo == PedacoXml::kTexto ? Conteudo::Texto : Conteudo::Cdata, e.inicio);
    }
  }
  linhasAntes_ += pedaco.linhas;
}

}  // namespace caldoria::workbook::xml
