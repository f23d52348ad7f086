#pragma once

#include <string>

#include "conversion/DestinoSql.h"

namespace caldoria {

// Writes the statements a run would send, instead of sending them: "SET SQL DIALECT 1;", each
// statement's exact bytes followed by ";" and a line feed, and "COMMIT;" at the commit.
//
// A file appears (or is replaced) only when the run commits: until then the script is an unnamed file
// in the target's folder, so a run that fails or is killed leaves nothing behind. A link is followed
// to the file it names, and that file is replaced. "-" is standard output, and so is any name of the
// file standard output already writes to; a device or a pipe is written as the run goes.
class ScriptSql : public DestinoSql {
 public:
  explicit ScriptSql(std::string caminho);
  ~ScriptSql() override;
  ScriptSql(const ScriptSql&) = delete;
  ScriptSql& operator=(const ScriptSql&) = delete;

  // The script goes to standard output: every message must go elsewhere.
  bool NaSaidaPadrao() const { return fd_ == 1; }

  void IniciarTransacao() override { aberta_ = true; }
  void Confirmar() override;
  void Desfazer() override;
  bool TransacaoAberta() const override { return aberta_; }
  void Executar(std::string_view sql) override;

 private:
  void Descarregar() override;
  void PorNoLugar();
  [[noreturn]] void FalhaAoGravar(int erro) const;
  void Fechar();

  std::string caminho_;         // as given, for the messages
  std::string final_;           // the file a successful run puts in place; empty when written as it goes
  std::string nomeTemporario_;  // the named stand-in where the system has no unnamed files
  int fd_ = -1;
  std::string pendente_;  // statements gathered into large writes
  bool aberta_ = false;
};

}  // namespace caldoria
