#pragma once

#include <chrono>
#include <string>

#include "Cliente.h"
#include "platform/text/Erro.h"

namespace caldoria::firebird {

// The messages of this folder's failures: the library's text, headed by a line the operator
// understands where the library's alone is obscure (Banco.h lists them).
Erro Explicar(const FalhaFb& falha, const std::string& nome, const std::string& usuario);

// A server that did not answer within the bound on the wait for it, which the library ends as a
// rejected connection.
Erro SemResposta(const FalhaFb& falha, const std::string& nome, std::chrono::seconds limite);

// Fails for what the client library would do wrong with a local name, found before it has the name: a
// path it reads as a server's (and its engine refuses as one), and links that lead to each other, which
// it follows without end until the process dies.
void ConferirNomeLocal(const std::string& nome);

// The engine's own text for a failure of this one code, as it would report it.
std::string TextoDoMotor(ISC_STATUS codigo);

// The line for a database in read-only mode, both when the engine refuses a write and when a check
// finds the mode before anything is written.
std::string LinhaSomenteLeitura(const std::string& nome);

}  // namespace caldoria::firebird
