#pragma once

#include <memory>
#include <string>

#include "platform/firebird/Banco.h"

namespace caldoria::teste {

// A scratch database per test: a folder of its own, a database file created from sql/produto.sql on
// the embedded engine, and a connection to it. Everything goes when the test ends.
class BancoDeTeste {
 public:
  explicit BancoDeTeste(const std::string& esquema = CALDORIA_SOURCE_DIR "/sql/produto.sql");
  ~BancoDeTeste();

  const std::string& Pasta() const { return pasta_; }
  const std::string& Caminho() const { return caminho_; }
  firebird::Banco& Conexao() { return *conexao_; }

 private:
  std::string pasta_, caminho_;
  std::unique_ptr<firebird::Banco> conexao_;
};

// A new folder of its own under `raiz` ($TMPDIR or /tmp unless given); the caller removes it.
std::string NovaPasta(const std::string& prefixo, const std::string& raiz = "");

// The text of a file.
std::string LerTexto(const std::string& caminho);

}  // namespace caldoria::teste
