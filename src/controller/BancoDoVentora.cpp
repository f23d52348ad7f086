#include "controller/BancoDoVentora.h"

#include "platform/firebird/LeituraEEscrita.h"

namespace caldoria {

// Statements that take no row (FIRST 0, ROWS 0) still need the table and the rights: the engine checks
// both before it looks for rows, reads none and locks none, so a run in progress elsewhere does not
// hold this up. (A column must be named: a query that reads none is not checked.) The transaction is
// rolled back.
void ConferirBancoDoVentora(firebird::Banco& banco) {
  banco.IniciarTransacao();
  try {
    banco.Consultar("SELECT FIRST 0 * FROM PRODUTO");
    firebird::ConferirLeituraEEscrita(banco);
    banco.Executar("DELETE FROM PRODUTO ROWS 0");
    banco.Executar("INSERT INTO PRODUTO SELECT FIRST 0 * FROM PRODUTO");
  } catch (...) {
    try {
      banco.Desfazer();
    } catch (...) {
      // The first failure is the one to tell; the connection goes with it.
    }
    throw;
  }
  banco.Desfazer();
}

}  // namespace caldoria
