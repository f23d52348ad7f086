#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace caldoria::teste {

// The Firebird server on loopback that scripts/start-firebird-server starts for the server tests.
struct ServidorDeTeste {
  std::string host;   // "localhost"
  std::string senha;  // SYSDBA's, from the package's root-only file

  // Nothing when the environment names no server or its password cannot be read.
  static std::optional<ServidorDeTeste> Encontrar();

  // A folder the server's own user can write: where the tests put its databases.
  std::string NovaPasta() const;
};

}  // namespace caldoria::teste

// Skips a server test outside CI; in CI a missing server is a failure, never a silent pass.
#define CALDORIA_EXIGIR_SERVIDOR(servidor)                                                           \
  const auto servidor##_encontrado = ::caldoria::teste::ServidorDeTeste::Encontrar();                \
  if (!servidor##_encontrado) {                                                                      \
    if (std::getenv("CI")) FAIL() << "CI sem servidor Firebird: rode scripts/start-firebird-server"; \
    GTEST_SKIP() << "sem servidor Firebird em loopback (scripts/start-firebird-server)";             \
  }                                                                                                  \
  const ::caldoria::teste::ServidorDeTeste& servidor = *servidor##_encontrado
