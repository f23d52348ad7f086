#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/SobCi.h"

namespace caldoria::test {

// The Firebird server on loopback for the server tests, as scripts/start-firebird-server leaves it:
// CALDORIA_FB_SERVIDOR names it ("localhost" unless set; "127.0.0.1/3051" names another port, "[::1]"
// an IPv6 address) and CALDORIA_FB_SENHA_ARQUIVO the file with ISC_PASSWORD=<SYSDBA's password> (the
// Debian package's /etc/firebird/3.0/SYSDBA.password unless set).
struct ServidorDeTeste {
  std::string host;   // a database name on the server is host + ":" + path
  std::string senha;  // SYSDBA's; never printed

  std::string Prefixo() const { return host + ":"; }

  // Nothing when no server answers on loopback or its password cannot be read; `motivo` says which.
  static std::optional<ServidorDeTeste> Encontrar(std::string* motivo = nullptr);

  // A scratch folder the server's own user can write: where the tests put its databases. It lives
  // under /tmp (or CALDORIA_FB_PASTA), not under $TMPDIR, which the server may not reach.
  std::string NovaPasta() const;
};

// A scratch database on the server, made from sql/produto.sql in a folder of its own (NovaPasta),
// removed with it at the end.
class BancoNoServidor {
 public:
  explicit BancoNoServidor(const ServidorDeTeste& servidor, const std::string& arquivo = "teste.fdb");
  ~BancoNoServidor();
  BancoNoServidor(const BancoNoServidor&) = delete;
  BancoNoServidor& operator=(const BancoNoServidor&) = delete;
  const std::string& Nome() const { return nome_; }        // host:path
  const std::string& Caminho() const { return caminho_; }  // the path on the server

 private:
  std::string pasta_, caminho_, nome_;
};

}  // namespace caldoria::test

// Skips a server test outside CI; in CI a missing server is a failure, never a silent pass.
#define CALDORIA_EXIGIR_SERVIDOR(servidor)                                                             \
  std::string servidor##_motivo;                                                                       \
  const auto servidor##_encontrado = ::caldoria::test::ServidorDeTeste::Encontrar(&servidor##_motivo); \
  if (!servidor##_encontrado) {                                                                        \
    if (::caldoria::test::SobCi())                                                                     \
      FAIL() << "CI sem servidor Firebird (" << servidor##_motivo                                      \
             << "): rode os testes por scripts/test, que inicia um";                                   \
    GTEST_SKIP() << "sem servidor Firebird em loopback (" << servidor##_motivo                         \
                 << "); scripts/start-firebird-server inicia um";                                      \
  }                                                                                                    \
  const ::caldoria::test::ServidorDeTeste& servidor = *servidor##_encontrado
