#pragma once

#include <string>

namespace caldoria::firebird {

// The one rule for what a database name names. "host:path", "host/port:path" and "inet://..." are a
// server's; anything else, a path from the root above all, is a local file opened with the embedded
// engine, whatever colons it holds.
bool NoServidor(const std::string& nome);

// The name a database is known by wherever names are compared (the copies of its products): a local
// file's absolute, link-resolved path; a server's name as given.
std::string NomeCanonico(const std::string& nome);

}  // namespace caldoria::firebird
