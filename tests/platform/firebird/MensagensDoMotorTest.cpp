/*
 * Breaks real Firebird connections on purpose and checks the error text that comes back. Each test
 * changes a database's on-disk structure number or ends a live connection, then captures the text
 * of the next failing call through Mensagem. The first line of that text is compared with the
 * Portuguese explanation in Windows-1252, the last with the engine's own words. Two tests use a
 * local database file; the last one needs a server and removes the folder it made.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/firebird/Banco.h"
#include "platform/text/Erro.h"
#include "platform/text/Windows1252.h"
#include "support/BancoDeTeste.h"
#include "support/CriarBanco.h"
#include "support/Mensagem.h"
#include "support/Retransmissor.h"
#include "support/ServidorDeTeste.h"

namespace caldoria::firebird {
namespace {

using test::CriarBanco;
using test::Mensagem;

// With no line break, find gives npos and the whole text comes back, so a one-line message is its
// own first and last line.
std::string PrimeiraLinha(const std::string& texto) {
  return texto.substr(0, texto.find('\n'));
}

// With no line break, npos + 1 wraps to 0 and the whole text is kept; a text ending in a break
// gives an empty string.
std::string UltimaLinha(const std::string& texto) {
  return texto.substr(texto.rfind('\n') + 1);
}

// Each on-disk structure names the Firebird that made it; one that no release made says only that it
// is another version's. The local name is offered as a server's, the way it opens.
TEST(MensagensDoMotor, BancoDeOutraVersaoDizQualFirebirdOFez) {
  struct Caso {
    int maior, menor;
    std::string firebird;  // empty: none known
  };
  // 12.1 and 14.0 have no release to name and take the general wording; 12.1 is refused although
  // it shares its major number with the 12.0 that opens at the end.
  const std::vector<Caso> casos = {{10, 0, "1.0"}, {10, 1, "1.5"}, {11, 0, "2.0"},
                                   {11, 1, "2.1"}, {11, 2, "2.5"}, {13, 0, "4.0"},
                                   {13, 1, "5.0"}, {12, 1, ""},    {14, 0, ""}};
  test::BancoDeTeste banco;
  banco.Conexao().Desconectar();
  for (const Caso& caso : casos) {
    const std::string estrutura = std::to_string(caso.maior) + "." + std::to_string(caso.menor);
    SCOPED_TRACE(estrutura);
    test::MudarEstruturaEmDisco(banco.Caminho(), caso.maior, caso.menor);
    Banco outro;
    outro.DefinirNome(banco.Caminho());
    const std::string mensagem = Mensagem([&] { outro.Conectar(); });
    EXPECT_FALSE(outro.Conectado());
    const std::string servidor =
        "Um servidor Firebird " + (caso.firebird.empty() ? "dessa versão" : caso.firebird) +
        " o abre: escolha-o nesse servidor, como servidor:caminho (localhost:" + banco.Caminho() +
        ", se o servidor for esta máquina).";
    // For 11.2 the line says "foi criado pelo Firebird 2.5 (estrutura em disco 11.2)"; for 14.0 it
    // says "tem a estrutura em disco 14.0, de outra versão do Firebird". Both end with the same
    // kind of advice.
    EXPECT_EQ(
        PrimeiraLinha(mensagem),
        Win1252(caso.firebird.empty()
                    ? "O banco de dados '" + banco.Caminho() + "' tem a estrutura em disco " + estrutura +
                          ", de outra versão do Firebird, e o Firebird 3.0 deste programa não o abre. " +
                          servidor
                    : "O banco de dados '" + banco.Caminho() + "' foi criado pelo Firebird " + caso.firebird +
                          " (estrutura em disco " + estrutura +
                          "), e o Firebird 3.0 deste programa não o abre. " + servidor));
    EXPECT_EQ(UltimaLinha(mensagem), "unsupported on-disk structure for file " + banco.Caminho() +
                                         "; found " + estrutura + ", support 12.2");
  }
  test::MudarEstruturaEmDisco(banco.Caminho(), 12, 0);  // Firebird 3's own again: it opens
  EXPECT_EQ(Mensagem([&] { banco.Conexao().Conectar(); }), "(nenhum erro)");
}

// The connection's end at the hands of another connection, as an administrator or a server going
// down ends it: the engine says "connection shutdown".
void Encerrar(Banco& administrador, Banco& banco) {
  // CURRENT_CONNECTION is the number of whichever connection asks, so the one about to be ended
  // has to run this query itself.
  const std::string id = *banco.Consultar("SELECT CURRENT_CONNECTION FROM RDB$DATABASE").at(0).at(0);
  banco.Confirmar();
  administrador.Executar("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = " + id);
  administrador.Confirmar();
}

TEST(MensagensDoMotor, ConexaoEncerradaNoBancoLocal) {
  test::BancoDeTeste banco;
  Banco outra;
  outra.DefinirNome(banco.Caminho());
  outra.Conectar();
  // The fixture's connection plays the administrator here, and outra, which runs the statement
  // below, is the one ended.
  Encerrar(banco.Conexao(), outra);
  const std::string mensagem = Mensagem([&] { outra.Executar("DELETE FROM PRODUTO"); });
  EXPECT_EQ(PrimeiraLinha(mensagem), Win1252("A conexão com o banco de dados '" + banco.Caminho() +
                                             "' foi encerrada por um administrador ou por outro programa. "
                                             "Tente de novo."));
  EXPECT_EQ(UltimaLinha(mensagem), "connection shutdown");
}

// A server connection lost while connected: the network cut under it (the relay between closes both
// ends), or the server ending it.
TEST(MensagensDoMotor, ConexaoQueCaiNoServidor) {
  CALDORIA_EXIGIR_SERVIDOR(servidor);
  const std::string pasta = servidor.NovaPasta();
  const std::string caminho = pasta + "/ventora.fdb";
  CriarBanco(servidor.Prefixo() + caminho, "SYSDBA", servidor.senha,
             test::LerTexto(CALDORIA_SOURCE_DIR "/sql/produto.sql"));
  // Connects straight to the server and not through the relay, so cutting the relay leaves it able
  // to end the second case's connection.
  Banco administrador;
  administrador.DefinirNome(servidor.Prefixo() + caminho);
  administrador.DefinirSenha(servidor.senha);
  administrador.Conectar();
  test::Retransmissor retransmissor(servidor.host);
  struct Caso {
    std::string nome, host;
    std::function<void(Banco&)> derrubar;
    std::string motor;
  };
  // The host is also what the message must name: the relay's in the first case, the server's in
  // the second. Only the engine's last line tells the two failures apart.
  const std::vector<Caso> casos = {
      {"a rede cortada", retransmissor.Host(), [&](Banco&) { retransmissor.Cortar(); },
       "Error reading data from the connection."},
      {"o servidor a encerra", servidor.host, [&](Banco& banco) { Encerrar(administrador, banco); },
       "connection shutdown"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Banco banco;
    banco.DefinirNome(caso.host + ":" + caminho);
    banco.DefinirSenha(servidor.senha);
    banco.Conectar();
    // Nothing is captured here: the loss has to surface in the statement that follows.
    caso.derrubar(banco);
    const std::string mensagem = Mensagem([&] { banco.Executar("DELETE FROM PRODUTO"); });
    EXPECT_EQ(PrimeiraLinha(mensagem), Win1252("A conexão com o servidor '" + caso.host +
                                               "' caiu: o servidor a encerrou ou a rede falhou. Confira a "
                                               "rede e o servidor e tente de novo."));
    EXPECT_EQ(UltimaLinha(mensagem), caso.motor);
    EXPECT_EQ(mensagem.find(servidor.senha), std::string::npos);
  }
  // This connection is still open on the database, so it is closed before the folder goes.
  administrador.Desconectar();
  std::filesystem::remove_all(pasta);
}

}  // namespace
}  // namespace caldoria::firebird
