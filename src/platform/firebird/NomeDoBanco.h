#pragma once

#include <string>

namespace caldoria::firebird {

// The one rule for what a database name names. "host:path", "host/port:path", "[address]:path" and
// "inet://..." are a server's, as the client library reads them: the first colon, with something
// before and after it, ends the host. A path from the root is a local file, whatever colons it holds,
// and so is any other name.
bool NoServidor(const std::string& nome);

// Whether the client library would read the name as a server's: a server's name, or a path from the
// root with a colon inside, which Firebird 3 opens neither as a file nor on any server.
bool LidoComoServidor(const std::string& nome);

// The server a server's name names, as the messages show it: "host" or "host/port" before the path,
// the host and port of an "inet://" name.
std::string Servidor(const std::string& nome);

// The name a database is known by wherever names are compared (the copies of its products): a local
// file's absolute, link-resolved path; a server's name as given.
std::string NomeCanonico(const std::string& nome);

}  // namespace caldoria::firebird
