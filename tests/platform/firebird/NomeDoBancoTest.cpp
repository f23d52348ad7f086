#include <gtest/gtest.h>

#include "platform/firebird/NomeDoBanco.h"

namespace caldoria::firebird {
namespace {

// The rule every part of the tool follows, against the names the client library reads as a server's
// (a colon with something before and after it) and those it opens as files.
TEST(NomeDoBanco, UmSoRegraParaServidorOuArquivoLocal) {
  struct Caso {
    std::string nome;
    bool noServidor;
    std::string servidor;  // what the messages name, for a server's
  };
  const std::vector<Caso> casos = {
      {"/tmp/loja.fdb", false, ""},
      {"loja.fdb", false, ""},
      {"pasta/loja.fdb", false, ""},
      {"/tmp/loja:b.fdb", false, ""},  // a path from the root, whatever colons it holds
      {"/tmp/a:b/loja.fdb", false, ""},
      {":loja.fdb", false, ""},  // nothing before the colon: the library opens it as a file
      {"loja:", false, ""},      // nothing after it: the same
      {"localhost:/tmp/loja.fdb", true, "localhost"},
      {"servidor:C:\\dados\\loja.fdb", true, "servidor"},
      {"127.0.0.1/3051:/tmp/loja.fdb", true, "127.0.0.1/3051"},
      {"x:/tmp/loja.fdb", true, "x"},  // a host of one letter: Linux has no drive letters
      {"loja:b.fdb", true, "loja"},
      {"[::1]:/tmp/loja.fdb", true, "[::1]"},
      {"[::1]/3051:/tmp/loja.fdb", true, "[::1]/3051"},
      {"inet://servidor/tmp/loja.fdb", true, "servidor"},
      {"inet://servidor:3051//tmp/loja.fdb", true, "servidor:3051"},
      {"inet4://127.0.0.1:3051/loja", true, "127.0.0.1:3051"},
      {"inet6://[::1]:3051/loja", true, "[::1]:3051"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    EXPECT_EQ(NoServidor(caso.nome), caso.noServidor);
    if (caso.noServidor) {
      EXPECT_EQ(Servidor(caso.nome), caso.servidor);
    }
  }
}

}  // namespace
}  // namespace caldoria::firebird
