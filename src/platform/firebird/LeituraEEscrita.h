#pragma once

#include "platform/firebird/Banco.h"

namespace caldoria::firebird {

// Fails, as the engine's refusal of a write would and with the same message, when the connected
// database is in its own read-only mode (gfix -mode read_only), whatever the file's permissions: a run
// learns it before it deletes anything. Reads in the open transaction (starting one as Executar does).
void ConferirLeituraEEscrita(Banco& banco);

}  // namespace caldoria::firebird
