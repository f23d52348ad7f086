#pragma once

#include <memory>
#include <string>

#include "platform/firebird/Banco.h"

namespace caldoria::test {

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

// Gives a database file's header page the on-disk structure maior.menor, as a database another Firebird
// made has it. Firebird 3's header page: the major version at byte 18, with the flag 0x8000 that marks
// a Firebird database, and the minor at byte 64, both little-endian. No engine may hold the file.
void MudarEstruturaEmDisco(const std::string& caminho, int maior, int menor);

// Puts a database into its own read-only mode with Firebird's gfix, as an administrator does. No
// engine may hold the file.
void PorSomenteLeitura(const std::string& caminho);

// A new folder of its own under `raiz` ($TMPDIR or /tmp unless given); the caller removes it.
std::string NovaPasta(const std::string& prefixo, const std::string& raiz = "");

// The text of a file.
std::string LerTexto(const std::string& caminho);

}  // namespace caldoria::test
