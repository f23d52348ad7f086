#pragma once

#include <chrono>
#include <string>

#include "Cliente.h"
#include "Senha.h"

namespace caldoria::firebird {

// Opens or creates a database: dialect 1, no character set (texts go as the bytes they are), the user,
// the password only when there is one (the embedded engine needs none), and a bound on the wait for a
// server to answer. A created one has pages of 8 KiB. A local name the library would get wrong fails
// first (ConferirNomeLocal); the library's failure comes as it is, a FalhaFb.
Posse<IAttachment> Abrir(const std::string& nome, const std::string& usuario, const Senha* senha, bool criar,
                         std::chrono::seconds tempoLimite);

}  // namespace caldoria::firebird
