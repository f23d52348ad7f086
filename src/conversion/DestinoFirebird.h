#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "conversion/DestinoSql.h"
#include "platform/firebird/Banco.h"

namespace caldoria {

// The Ventora database as the destination of a run. On a server each statement costs a round trip,
// which outweighs the insert itself: there the values of several products travel together, in one
// EXECUTE BLOCK that inserts them in order. A failed block is undone as a whole by the engine, and its
// products are then sent one by one, so that the one refused is known and refused exactly as alone.
class DestinoFirebird : public DestinoSql {
 public:
  // Products per round trip on a server; on the embedded engine a block is no faster than one row.
  static constexpr size_t kLinhasPorBlocoNoServidor = 8;

  explicit DestinoFirebird(firebird::Banco& banco);
  void IniciarTransacao() override;
  void Confirmar() override;
  void Desfazer() override;
  bool TransacaoAberta() const override { return banco_.TransacaoAberta(); }
  void Executar(std::string_view sql) override;
  bool AceitaParametros() const override { return true; }
  void ExecutarComParametros(std::string_view sql, std::span<const std::string> valores) override;
  void Descarregar() override;

  // Products per block: 1 sends each alone. Unless set, the kind of database the connection names
  // when the products are sent decides, so a destination made before the database is chosen (the
  // controller's) follows whichever it is connected to.
  void DefinirLinhasPorBloco(size_t linhas) { linhasPorBloco_ = linhas; }

 private:
  size_t LinhasPorBloco() const;
  const std::string& TextoDoBloco(size_t linhas);

  firebird::Banco& banco_;
  std::optional<size_t> linhasPorBloco_;
  // The products held back: their statement, each one's values in turn, and the text each value is
  // declared as in the block (grown to fit, so that the block's text rarely changes).
  std::string sql_;
  std::vector<std::string> valores_;
  size_t linhas_ = 0;
  std::vector<size_t> larguras_;
  // The last block's text, and what it was made for.
  std::string bloco_, sqlDoBloco_;
  size_t linhasDoBloco_ = 0;
  std::vector<size_t> largurasDoBloco_;
  // The values the products share, written in the block's text, for the statement they belong to;
  // the others are sent.
  std::vector<std::optional<std::string>> constantes_, constantesDoBloco_;
  std::string sqlDasConstantes_;
  std::vector<std::string> variaveis_;
};

}  // namespace caldoria
