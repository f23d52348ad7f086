#pragma once

#include "platform/firebird/Banco.h"

namespace caldoria {

// Whether a run can write to the connected database, asked of the engine itself before anything is
// read or deleted: the Ventora's table PRODUTO is there, the database is not in read-only mode, and
// the user may read, delete and insert its products. Fails with the reason and what to do; nothing
// is written either way.
void ConferirBancoDoVentora(firebird::Banco& banco);

}  // namespace caldoria
