#include "platform/firebird/LeituraEEscrita.h"

#include "Explicacao.h"
#include "platform/text/Erro.h"

namespace caldoria::firebird {

// A write that finds no row to change is not refused in that mode: the mode itself is asked.
void ConferirLeituraEEscrita(Banco& banco) {
  const auto linhas = banco.Consultar("SELECT MON$READ_ONLY FROM MON$DATABASE");
  if (!linhas.empty() && !linhas[0].empty() && linhas[0][0] == "1")
    throw Erro(LinhaSomenteLeitura(banco.Nome()) + "\n" + TextoDoMotor(isc_read_only_database));
}

}  // namespace caldoria::firebird
