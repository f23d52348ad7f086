#pragma once

#include "conversion/DestinoSql.h"
#include "platform/firebird/Banco.h"

namespace caldoria {

// The Ventora database as the destination of a run.
class DestinoFirebird : public DestinoSql {
 public:
  explicit DestinoFirebird(firebird::Banco& banco) : banco_(banco) {}
  void IniciarTransacao() override { banco_.IniciarTransacao(); }
  void Confirmar() override { banco_.Confirmar(); }
  void Desfazer() override { banco_.Desfazer(); }
  bool TransacaoAberta() const override { return banco_.TransacaoAberta(); }
  void Executar(std::string_view sql) override { banco_.Executar(sql); }
  bool AceitaParametros() const override { return true; }
  void ExecutarComParametros(std::string_view sql, std::span<const std::string> valores) override {
    banco_.ExecutarComParametros(sql, valores);
  }

 private:
  firebird::Banco& banco_;
};

}  // namespace caldoria
