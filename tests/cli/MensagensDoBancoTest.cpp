/*
 * Runs the convert command against databases it must fail to write and compares, word for word,
 * the lines it leaves on standard error. A case is a Caso: its preparar puts a database in the
 * wanted state and returns the words that follow --banco, Executar runs the command, and Conferir
 * splits the output through LinhasDe and checks the exit code and three of its lines. The local
 * cases each get a fresh database, whose connection must be let go before the run. The unreachable
 * servers are ports held by the test itself, besides one unknown name, and the last test needs a
 * real server, where it makes a user of its own.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "cli/Processo.h"
#include "platform/firebird/Banco.h"
#include "support/BancoDeTeste.h"
#include "support/CriarBanco.h"
#include "support/PortasDeTeste.h"
#include "support/ServidorDeTeste.h"

namespace caldoria::test {
namespace {

const std::string kLista = CALDORIA_SOURCE_DIR "/samples/produtos.csv";
// Compared with a whole line whose newline getline has dropped, so the space after the colon is
// part of what is checked.
const std::string kFalha = "Houve um erro ao realizar a conversão. Motivo: ";

// Both accessors give an empty string when the output is too short, so a missing line shows up as
// a failed comparison, not as a read past the end.
struct Linhas {
  std::vector<std::string> linhas;
  // The operator's line (the one after the failure's heading) and the last one, the engine's.
  std::string Primeira() const { return linhas.size() > 1 ? linhas[1] : ""; }
  std::string Ultima() const { return linhas.empty() ? "" : linhas.back(); }
};

// A newline at the end adds no empty entry: "a\nb\n" gives two lines, and Ultima() is then "b".
// Empty text gives none.
Linhas LinhasDe(const std::string& texto) {
  Linhas l;
  std::istringstream fluxo(texto);
  for (std::string linha; std::getline(fluxo, linha);) l.linhas.push_back(linha);
  return l;
}

// A run into a database no run can write: refused at the connection, before the workbook is read,
// with the operator's line above the engine's.
struct Caso {
  std::string nome;
  // The first word returned is the value of --banco and the rest are further options. It may be
  // null where the test builds the command itself, since Conferir does not call it.
  std::function<std::vector<std::string>(BancoDeTeste&)> preparar;  // the words after --banco's
  std::string linha, motor;
};

// The ASSERT inside returns from this function alone, so a loop over cases goes on to the next
// one; the trace names the case that failed.
void Conferir(const Caso& caso, const Saida& saida) {
  SCOPED_TRACE(caso.nome);
  EXPECT_EQ(saida.codigo, 1) << saida.err;
  const Linhas l = LinhasDe(saida.err);
  // Guards the index below: a run that printed nothing has no first line to read.
  ASSERT_FALSE(l.linhas.empty());
  EXPECT_EQ(l.linhas[0], kFalha);
  EXPECT_EQ(l.Primeira(), caso.linha) << saida.err;
  EXPECT_EQ(l.Ultima(), caso.motor) << saida.err;
}

// The rights a user is given on PRODUTO, by SYSDBA.
void Conceder(BancoDeTeste& banco, const std::string& direitos, const std::string& usuario) {
  banco.Conexao().Executar("GRANT " + direitos + " ON PRODUTO TO " + usuario);
  // The run connects on its own, and sees the grant only once it is committed.
  banco.Conexao().Confirmar();
}

// The three cases on rights go up one step at a time: no right stops at SELECT, SELECT alone stops
// at DELETE, and SELECT with DELETE stops at INSERT. Each expected message thus names the first
// right that is lacking.
TEST(MensagensDoBanco, BancoLocalQueUmaConversaoNaoGrava) {
  const std::string usuario = "CALDORIA_SEM_DIREITO";
  // Ends on an open quote that `pedido` closes, so the database's path goes between the two.
  const auto semDireito = [&](const std::string& falta) {
    return "O usuário '" + usuario + "' não tem permissão para " + falta +
           " os registros da tabela PRODUTO do banco de dados '";
  };
  const std::string pedido =
      "'. Peça ao administrador do banco de dados as permissões de que a conversão precisa nessa tabela: "
      "SELECT, DELETE e INSERT.";
  const std::vector<Caso> casos = {
      {"sem a tabela PRODUTO",
       [](BancoDeTeste& b) {
         // A second database beside the test's own, valid for Firebird but holding only CLIENTE,
         // so that the missing table is the one thing wrong with it.
         CriarBanco(b.Pasta() + "/outro.fdb", "SYSDBA", "", "CREATE TABLE CLIENTE (NOME VARCHAR(10))");
         return std::vector<std::string>{b.Pasta() + "/outro.fdb"};
       },
       "O banco de dados '@/outro.fdb' não tem a tabela PRODUTO: é um banco do Firebird, mas não o do "
       "Ventora. Escolha o banco de dados do Ventora.",
       "At line 1, column 23"},
      {"no modo somente leitura",
       [](BancoDeTeste& b) {
         // The file is changed by its path, so the test's connection lets go of it first; the
         // loop's own Desconectar then comes as a second call.
         b.Conexao().Desconectar();
         PorSomenteLeitura(b.Caminho());
         return std::vector<std::string>{b.Caminho()};
       },
       "O banco de dados '@/ventora.fdb' está no modo somente leitura: nada pode ser gravado nele. Peça ao "
       "administrador do banco de dados que o ponha de volta em leitura e escrita (gfix -mode read_write).",
       "attempted update on read-only database"},
      {"usuário sem direito algum",
       [&](BancoDeTeste& b) {
         return std::vector<std::string>{b.Caminho(), "--usuario", usuario};
       },
       semDireito("ler (SELECT)") + "@/ventora.fdb" + pedido,
       "no permission for SELECT access to TABLE PRODUTO"},
      {"usuário que só lê",
       [&](BancoDeTeste& b) {
         Conceder(b, "SELECT", usuario);
         return std::vector<std::string>{b.Caminho(), "--usuario", usuario};
       },
       semDireito("apagar (DELETE)") + "@/ventora.fdb" + pedido,
       "no permission for DELETE access to TABLE PRODUTO"},
      {"usuário que não inclui",
       [&](BancoDeTeste& b) {
         Conceder(b, "SELECT, DELETE", usuario);
         return std::vector<std::string>{b.Caminho(), "--usuario", usuario};
       },
       semDireito("incluir (INSERT)") + "@/ventora.fdb" + pedido,
       "no permission for INSERT access to TABLE PRODUTO"},
      {"de outra versão do Firebird",
       [](BancoDeTeste& b) {
         b.Conexao().Desconectar();
         // The 13 and 0 written here are the "13.0" that both expected lines quote as found.
         MudarEstruturaEmDisco(b.Caminho(), 13, 0);
         return std::vector<std::string>{b.Caminho()};
       },
       "O banco de dados '@/ventora.fdb' foi criado pelo Firebird 4.0 (estrutura em disco 13.0), e o "
       "Firebird "
       "3.0 deste programa não o abre. Um servidor Firebird 4.0 o abre: escolha-o nesse servidor, como "
       "servidor:caminho (localhost:@/ventora.fdb, se o servidor for esta máquina).",
       "unsupported on-disk structure for file @/ventora.fdb; found 13.0, support 12.2"},
  };
  for (const Caso& modelo : casos) {
    BancoDeTeste banco;
    banco.Conexao().Executar("INSERT INTO PRODUTO (CODPROD, DESCRICAO) VALUES ('900000', 'antigo')");
    banco.Conexao().Confirmar();
    // A copy, because the '@' in its texts is replaced by a folder that differs from one database
    // to the next.
    Caso caso = modelo;
    std::vector<std::string> palavras = {"converter", "--planilha", kLista, "--banco"};
    // Must come before the Desconectar below: Conceder grants through the connection that is still
    // open.
    for (const std::string& p : caso.preparar(banco)) palavras.push_back(p);
    palavras.push_back("--sem-copia");
    // Puts the folder in place of each '@': with /tmp/x, '@/outro.fdb' becomes '/tmp/x/outro.fdb'.
    // The search starts over from the beginning each time, which handles the two in the version
    // message and relies on a folder path without an '@' of its own.
    for (std::string* texto : {&caso.linha, &caso.motor})
      for (size_t em; (em = texto->find('@')) != std::string::npos;) texto->replace(em, 1, banco.Pasta());
    banco.Conexao().Desconectar();  // the embedded engine lets one process hold the file
    Conferir(caso, Executar(palavras));
  }
}

// Where a server should be and none answers as one: no test needs the shared server for these.
TEST(MensagensDoBanco, ServidorQueNaoSeAlcanca) {
  // These hold their ports for the whole test: the cases below capture them by reference and are
  // run while they still exist.
  const PortaFechada fechada;
  const ServidorQueRecusa fecha(ServidorQueRecusa::Modo::Fechar), lixo(ServidorQueRecusa::Modo::Lixo);
  // One text for two cases: a server that hangs up and one that answers with something else are
  // reported alike, by the program and by the engine.
  const auto recusa = [](const std::string& host) {
    return "O servidor '" + host +
           "' recusou a conexão: o programa que atende nesse endereço e porta não é um servidor Firebird, ou "
           "não aceita este. Confira o nome e a porta do servidor.";
  };
  const std::vector<Caso> casos = {
      {"nome desconhecido",
       [](BancoDeTeste&) { return std::vector<std::string>{"caldoria.invalid:/ventora.fdb"}; },
       "O servidor 'caldoria.invalid' não foi encontrado na rede. Confira o nome do servidor (o que vem "
       "antes de "
       "':') e a conexão com a rede.",
       "The specified name was not found in the hosts file or Domain Name Services."},
      {"porta fechada",
       [&](BancoDeTeste&) { return std::vector<std::string>{fechada.Host() + ":/ventora.fdb"}; },
       "O servidor '" + fechada.Host() +
           "' não atende: nenhum Firebird escuta nesse endereço e porta, ou um firewall o impede. Confira o "
           "nome "
           "e a porta do servidor e se o Firebird está em execução nele.",
       "Failed to establish a connection."},
      {"servidor que fecha a conexão",
       [&](BancoDeTeste&) { return std::vector<std::string>{fecha.Host() + ":/ventora.fdb"}; },
       recusa(fecha.Host()), "connection rejected by remote interface"},
      {"servidor de outro protocolo",
       [&](BancoDeTeste&) { return std::vector<std::string>{lixo.Host() + ":/ventora.fdb"}; },
       recusa(lixo.Host()), "connection rejected by remote interface"},
  };
  // Only there because preparar takes a database; these cases ignore it, so one serves them all.
  BancoDeTeste semUso;
  for (const Caso& caso : casos) {
    std::vector<std::string> palavras = {"converter", "--planilha", kLista, "--banco"};
    for (const std::string& p : caso.preparar(semUso)) palavras.push_back(p);
    // A password in the environment leaves nothing to prompt for. Its value does not matter, as
    // the runs fail before a server could check it.
    Conferir(caso, Executar(palavras, {"ISC_PASSWORD=nenhuma"}));
  }
}

// A user of the server's own, made by the test and dropped after it, who may not write the products.
TEST(MensagensDoBanco, UsuarioSemDireitoNoServidor) {
  CALDORIA_EXIGIR_SERVIDOR(servidor);
  const std::string pasta = servidor.NovaPasta();
  const std::string nome = servidor.Prefixo() + pasta + "/ventora.fdb";
  CriarBanco(nome, "SYSDBA", servidor.senha, LerTexto(CALDORIA_SOURCE_DIR "/sql/produto.sql"));
  // Users belong to the server and not to one database, so the process id keeps test processes
  // running at the same time from clashing over the name.
  const std::string usuario = "CALDORIA_TESTE_" + std::to_string(getpid());
  const std::string senha = "s" + std::to_string(getpid());
  firebird::Banco sysdba;
  sysdba.DefinirNome(nome);
  sysdba.DefinirSenha(servidor.senha);
  sysdba.Conectar();
  sysdba.Executar("CREATE USER " + usuario + " PASSWORD '" + senha + "'");
  sysdba.Confirmar();
  // Cleans up on the way out, also when a later statement throws. It refers to `sysdba`, so it
  // must be declared after it to be destroyed first. The connection is closed before its folder is
  // removed, and the catch keeps a failed DROP USER from escaping the destructor and lets the
  // folder go all the same.
  struct Apagar {
    firebird::Banco& b;
    std::string u, pasta;
    ~Apagar() {
      try {
        b.Executar("DROP USER " + u);
        b.Confirmar();
        b.Desconectar();
      } catch (...) {
      }
      std::filesystem::remove_all(pasta);
    }
  } apagar{sysdba, usuario, pasta};
  // With SELECT alone the run gets past reading and is refused at DELETE, as in the local case.
  sysdba.Executar("GRANT SELECT ON PRODUTO TO " + usuario);
  sysdba.Confirmar();
  const Caso caso{"usuário do servidor que só lê", nullptr,
                  "O usuário '" + usuario +
                      "' não tem permissão para apagar (DELETE) os registros da tabela PRODUTO do banco de "
                      "dados '" +
                      nome +
                      "'. Peça ao administrador do banco de dados as permissões de que a conversão precisa "
                      "nessa tabela: SELECT, DELETE e INSERT.",
                  "no permission for DELETE access to TABLE PRODUTO"};
  Conferir(caso, Executar({"converter", "--planilha", kLista, "--banco", nome, "--usuario", usuario},
                          {"ISC_PASSWORD=" + senha}));
  // The table was created empty and must still be: a run that got through would have left the
  // sample's 12 products in it.
  EXPECT_EQ(sysdba.Consultar("SELECT COUNT(*) FROM PRODUTO"), std::vector<firebird::Banco::Linha>{{"0"}});
}

}  // namespace
}  // namespace caldoria::test
