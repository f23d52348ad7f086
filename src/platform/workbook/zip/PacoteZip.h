#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/workbook/xml/LeitorXml.h"

struct zip;

namespace caldoria::workbook {

// A workbook package: a zip of parts, XML most of them (Office Open XML, OpenDocument). Reading a
// part is bounded against zip bombs, and every failure is an Erro naming the file.
class PacoteZip {
 public:
  // `nome` is the file's name as messages show it (Windows-1252).
  PacoteZip(const std::string& caminho, const std::string& nome);
  ~PacoteZip();
  PacoteZip(const PacoteZip&) = delete;
  PacoteZip& operator=(const PacoteZip&) = delete;

  bool Tem(const std::string& parte) const { return Localizar(parte) >= 0; }

  // Streams the part, inflated block by block, through the XML reader into the handler. True when it was
  // read to its end, false when the handler stopped it. Fails on a missing part, a damaged or
  // oversized stream, malformed XML, or whatever the handler threw.
  bool Ler(const std::string& parte, xml::ManipuladorXml& manipulador);

  // The bytes of a small part, or nothing when the package has no such part or it holds more than
  // `maximo` bytes.
  std::optional<std::string> LerPequena(const std::string& parte, size_t maximo);

  // "O arquivo '...' está danificado: " and the detail (UTF-8 with %s filled by cp1252 arguments).
  [[noreturn]] void Danificado(std::string_view detalhe,
                               std::initializer_list<std::string_view> argumentos) const;
  // The file is encrypted: it cannot be read without its password.
  [[noreturn]] void ProtegidoPorSenha() const;

  const std::string& Nome() const { return nome_; }

 private:
  static std::string Chave(std::string_view nome);
  void Indexar();
  int64_t Localizar(const std::string& parte) const;

  ::zip* zip_ = nullptr;
  std::string nome_;
  std::unordered_map<std::string, int64_t> entradas_;  // the zip's entries by Chave of their names
};

// A part name as messages show it.
std::string NomeParte(std::string_view parte);

}  // namespace caldoria::workbook
