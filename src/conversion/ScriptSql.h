#pragma once

#include <fstream>
#include <string>

#include "conversion/DestinoSql.h"

namespace caldoria {

// Writes the statements a run would send, instead of sending them: "SET SQL DIALECT 1;", each
// statement's exact bytes followed by ";" and a line feed, and "COMMIT;" at the commit. A script
// file appears under its name only when the run commits: a failed run leaves none behind. A device
// or a pipe (/dev/null, /dev/stdout) is written as the run goes.
class ScriptSql : public DestinoSql {
 public:
  explicit ScriptSql(std::string caminho);
  ~ScriptSql() override;

  void IniciarTransacao() override { aberta_ = true; }
  void Confirmar() override;
  void Desfazer() override;
  bool TransacaoAberta() const override { return aberta_; }
  void Executar(std::string_view sql) override;

 private:
  void Descartar();
  void Descarregar();

  std::string caminho_;
  std::string temporario_;
  std::ofstream saida_;
  std::string pendente_;  // statements gathered into large writes: the stream sends each one alone
  bool aberta_ = false;
};

}  // namespace caldoria
