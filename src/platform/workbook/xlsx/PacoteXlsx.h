#pragma once

#include <cstdint>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

struct XML_ParserStruct;
struct zip;

// The package of an Office Open XML workbook: a zip of XML parts tied by relationships.
namespace caldoria::planilha::xlsx {

// The namespaces the reader tells apart, transitional and strict alike. Elements are known by
// namespace and local name, never by prefix, which any writer may choose.
enum class Espaco : uint8_t { Nenhum, Planilha, Relacoes, Pacote, Outro };

Espaco ClassificarEspaco(std::string_view uri);

struct NomeXml {
  Espaco espaco;
  std::string_view local;
};

// Expat gives a name as "URI local" (a space between: no URI holds one), or bare without namespace.
inline NomeXml SepararNome(const char* nome) {
  const char* separador = std::strchr(nome, ' ');
  if (!separador) return {Espaco::Nenhum, nome};
  return {ClassificarEspaco(std::string_view(nome, static_cast<size_t>(separador - nome))), separador + 1};
}

// The value of the attribute `nome` (as SepararNome would give it whole), or nullptr.
const char* Atributo(const char** atributos, std::string_view nome);

// Receives the elements of one part while it is read. Character data goes straight into `alvo_`
// while it is set, up to kMaxBytesTexto bytes; the rest of a longer text is dropped.
class ManipuladorXml {
 public:
  virtual ~ManipuladorXml() = default;
  virtual void Inicio(const char* nome, const char** atributos) = 0;
  virtual void Fim(const char* nome) = 0;

 protected:
  // Ends the reading at once; the part is then read only in part.
  void Parar();
  std::string* alvo_ = nullptr;

 private:
  friend class Pacote;
  friend struct PonteXml;
  XML_ParserStruct* parser_ = nullptr;
  bool parado_ = false;
  std::exception_ptr erro_;
};

struct Relacao {
  std::string id;
  std::string tipo;
  std::string parte;  // the target's part name, resolved; external targets are left out
};

// True when the relationship type is `nome` ("worksheet", "officeDocument"...) in either namespace.
bool TipoRelacao(std::string_view tipo, std::string_view nome);

class Pacote {
 public:
  // `nome` is the file's name as messages show it (Windows-1252).
  Pacote(const std::string& caminho, const std::string& nome);
  ~Pacote();
  Pacote(const Pacote&) = delete;
  Pacote& operator=(const Pacote&) = delete;

  bool Tem(const std::string& parte) const { return Localizar(parte) >= 0; }

  // Streams the part, inflated block by block, through expat into the handler. True when it was
  // read to its end, false when the handler stopped it. Fails on a missing part, a damaged or
  // oversized stream, malformed XML, or whatever the handler threw.
  bool Ler(const std::string& parte, ManipuladorXml& manipulador, bool comTexto);

  // The relationships of a part ("" for the package's own).
  std::vector<Relacao> Relacoes(const std::string& parte);

  // "O arquivo '...' está danificado: " and the detail (UTF-8 with %s filled by cp1252 arguments).
  [[noreturn]] void Danificado(std::string_view detalhe,
                               std::initializer_list<std::string_view> argumentos) const;

  const std::string& Nome() const { return nome_; }

 private:
  int64_t Localizar(const std::string& parte) const;

  zip* zip_ = nullptr;
  std::string nome_;
};

// A part name as messages show it.
std::string NomeParte(std::string_view parte);

}  // namespace caldoria::planilha::xlsx
