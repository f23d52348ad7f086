#pragma once

#include <optional>
#include <string>

#include "Cliente.h"

namespace caldoria::firebird {

// The operator's line for the failures that come from where the database lives rather than from what
// the tool asked: a server that cannot be reached or is lost, a database another Firebird made, one in
// read-only mode, a user without the rights, a database without the table. What happened and what to
// do; none for any other failure.
std::optional<std::string> LinhaDoOperador(const FalhaFb& falha, const std::string& nome,
                                           const std::string& usuario);

// The engine's own text for a failure of this one code, as it would report it.
std::string TextoDoMotor(ISC_STATUS codigo);

// The line for a database in read-only mode, both when the engine refuses a write and when a check
// finds the mode before anything is written.
std::string LinhaSomenteLeitura(const std::string& nome);

}  // namespace caldoria::firebird
