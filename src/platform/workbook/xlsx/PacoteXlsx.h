#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/workbook/xlsx/LeitorXml.h"

struct zip;

// The package of an Office Open XML workbook: a zip of XML parts tied by relationships.
namespace caldoria::planilha::xlsx {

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

  // Streams the part, inflated block by block, through the XML reader into the handler. True when it was
  // read to its end, false when the handler stopped it. Fails on a missing part, a damaged or
  // oversized stream, malformed XML, or whatever the handler threw.
  bool Ler(const std::string& parte, ManipuladorXml& manipulador);

  // The relationships of a part ("" for the package's own).
  std::vector<Relacao> Relacoes(const std::string& parte);

  // "O arquivo '...' está danificado: " and the detail (UTF-8 with %s filled by cp1252 arguments).
  [[noreturn]] void Danificado(std::string_view detalhe,
                               std::initializer_list<std::string_view> argumentos) const;

  const std::string& Nome() const { return nome_; }

 private:
  static std::string Chave(std::string_view nome);
  void Indexar();
  int64_t Localizar(const std::string& parte) const;

  zip* zip_ = nullptr;
  std::string nome_;
  std::unordered_map<std::string, int64_t> entradas_;  // the zip's entries by Chave of their names
};

// A part name as messages show it.
std::string NomeParte(std::string_view parte);

}  // namespace caldoria::planilha::xlsx
