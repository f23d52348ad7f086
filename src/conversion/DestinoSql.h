#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/text/Erro.h"

namespace caldoria {

// Where a run's statements go, with the one transaction they run in: the Ventora database, or a
// script that holds the same statement texts.
// A statement held back to travel with later ones was refused when they went: `seguintes` statements
// were handed over after it, and were dropped with it (a caller that goes on sends them again). Its
// message is the one it would have had alone.
class FalhaAdiada : public Erro {
 public:
  FalhaAdiada(const std::string& mensagem, size_t seguintes) : Erro(mensagem), seguintes_(seguintes) {}
  size_t Seguintes() const { return seguintes_; }

 private:
  size_t seguintes_;
};

class DestinoSql {
 public:
  virtual ~DestinoSql() = default;
  virtual void IniciarTransacao() = 0;
  virtual void Confirmar() = 0;
  virtual void Desfazer() = 0;
  virtual bool TransacaoAberta() const = 0;
  // Runs the text as it stands in the open transaction, opening one when none is.
  virtual void Executar(std::string_view sql) = 0;
  // Whether statements with '?' markers may come with their values apart. A destination that keeps
  // statement texts (a script) takes the whole texts only.
  virtual bool AceitaParametros() const { return false; }
  // Runs a statement with '?' markers, each taking the text of its value, as Executar runs a text.
  // A destination may hold it back to send it with the next ones; its refusal then comes later, as a
  // FalhaAdiada.
  virtual void ExecutarComParametros(std::string_view sql, std::span<const std::string> valores) {
    (void)sql, (void)valores;
    throw std::logic_error("este destino não recebe parâmetros");
  }
  // Sends whatever ExecutarComParametros holds back.
  virtual void Descarregar() {}
};

// A statement holder bound to a destination.
class Consulta {
 public:
  explicit Consulta(DestinoSql& destino) : destino_(destino) {}
  void DefinirSQL(std::string sql) { sql_ = std::move(sql); }
  const std::string& SQL() const { return sql_; }
  void Executar() { destino_.Executar(sql_); }

 private:
  DestinoSql& destino_;
  std::string sql_;
};

}  // namespace caldoria
