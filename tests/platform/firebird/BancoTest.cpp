/*
 * Exercises a live Firebird connection and pins the exact behaviour callers depend on: messages,
 * transaction state, text bytes, cancelling, timeouts and password handling. Failures are captured
 * as text by one helper, so a test can compare the Portuguese line, the library's own text under
 * it and the connection's state afterwards. The plain tests use the embedded engine on scratch
 * files, often with a second connection to see what was really committed. The fixture tests repeat
 * the cases that need a login against a loopback server. Child processes stand in where one
 * process is not enough, for a file held elsewhere or a password taken from the environment.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "platform/firebird/Banco.h"
#include "platform/text/Erro.h"
#include "platform/text/Windows1252.h"
#include "support/BancoDeTeste.h"
#include "support/CriarBanco.h"
#include "support/ServidorDeTeste.h"

extern char** environ;

namespace caldoria::firebird {
namespace {

using test::BancoDeTeste;
using test::CriarBanco;

// What Mensagem gives when nothing was thrown. Comparing with it asserts success, and if the call
// did fail the test output shows the real error text in its place.
const std::string kSemErro = "(nenhum erro)";

// Runs `acao` at once on the calling thread and turns an Erro into its text. Another exception
// type is not caught here: on the test's own thread it reaches the test framework, which fails the
// test.
std::string Mensagem(const std::function<void()>& acao) {
  try {
    acao();
  } catch (const Erro& e) {
    return e.what();
  }
  return kSemErro;
}

bool Comeca(const std::string& texto, const std::string& inicio) {
  // With a starting position of 0, rfind can match only at index 0, so this tests the prefix
  // without searching the rest of a long message.
  return texto.rfind(inicio, 0) == 0;
}

// The products as another connection sees them, in a transaction of its own.
std::vector<Banco::Linha> Codigos(Banco& banco) {
  // The commit ends the read's transaction, so the next call sees what others have committed
  // since. It would also commit work pending on `banco`, so call this only on a connection with
  // none to keep.
  auto linhas = banco.Consultar("SELECT CODPROD FROM PRODUTO ORDER BY CODPROD");
  banco.Confirmar();
  return linhas;
}

// A text as an SQL literal: quotes doubled, every other byte as it is.
std::string Literal(const std::string& texto) {
  // Only the quote byte needs care: D'ÁGUA becomes 'D''ÁGUA'. The text is taken byte by byte, so
  // Windows-1252 input reaches the statement in the same bytes.
  std::string literal = "'";
  for (char c : texto) literal += c == '\'' ? std::string("''") : std::string(1, c);
  return literal + "'";
}

TEST(Banco, MensagensDoComponenteDeBanco) {
  BancoDeTeste teste;
  Banco banco;
  // Before a connection exists, both starting a transaction and executing a statement must fail
  // with the same text, rather than connect on their own.
  EXPECT_EQ(Mensagem([&] { banco.IniciarTransacao(); }), "Cannot perform operation -- DB is not open");
  EXPECT_EQ(Mensagem([&] { banco.Executar("DELETE FROM PRODUTO"); }),
            "Cannot perform operation -- DB is not open");
  banco.DefinirNome(teste.Caminho());
  banco.Conectar();
  banco.Conectar();  // connected already: nothing happens
  // Setting the name it already has is accepted while connected; only a different name is refused,
  // and the refusal leaves the old name and the connection in place, as the next checks show.
  EXPECT_EQ(Mensagem([&] { banco.DefinirNome(teste.Caminho()); }), kSemErro);
  EXPECT_EQ(Mensagem([&] { banco.DefinirNome(teste.Pasta() + "/outro.fdb"); }),
            "Cannot perform operation -- DB is currently open");
  EXPECT_EQ(banco.Nome(), teste.Caminho());
  EXPECT_TRUE(banco.Conectado());
  banco.Desconectar();
  EXPECT_FALSE(banco.Conectado());
  EXPECT_EQ(Mensagem([&] { banco.DefinirNome(teste.Pasta() + "/outro.fdb"); }), kSemErro);
}

TEST(Banco, ExecutarAbreUmaTransacaoEADeixaAberta) {
  BancoDeTeste teste;
  Banco& banco = teste.Conexao();
  Banco outra;  // the same process: the embedded engine shares the file between both
  outra.DefinirNome(teste.Caminho());
  outra.Conectar();

  // A fresh connection has no transaction. The first Executar starts one, and the second joins it,
  // which is why a single Desfazer below removes both rows.
  EXPECT_FALSE(banco.TransacaoAberta());
  banco.Executar("INSERT INTO PRODUTO (CODPROD) VALUES ('000001')");
  EXPECT_TRUE(banco.TransacaoAberta());
  banco.Executar("INSERT INTO PRODUTO (CODPROD) VALUES ('000002')");
  EXPECT_TRUE(Codigos(outra).empty());  // not committed yet
  // The writing connection sees its own two uncommitted rows while `outra` sees none. The count
  // comes back as the text "2", since Consultar gives its columns as text.
  EXPECT_EQ(banco.Consultar("SELECT COUNT(*) FROM PRODUTO"), std::vector<Banco::Linha>{{"2"}});
  banco.Desfazer();
  EXPECT_FALSE(banco.TransacaoAberta());
  EXPECT_TRUE(Codigos(banco).empty());

  banco.IniciarTransacao();
  // Starting a transaction explicitly is refused while one is open. The open one survives the
  // refusal: the insert that follows runs in it and is committed.
  EXPECT_EQ(Mensagem([&] { banco.IniciarTransacao(); }), "Transaction is active");
  banco.Executar("INSERT INTO PRODUTO (CODPROD) VALUES ('000003')");
  banco.Confirmar();
  EXPECT_FALSE(banco.TransacaoAberta());
  EXPECT_EQ(Codigos(outra), std::vector<Banco::Linha>{{"000003"}});

  {
    Banco esquecida;  // goes away with its work uncommitted: rolled back, never thrown
    esquecida.DefinirNome(teste.Caminho());
    esquecida.Conectar();
    // The block ends with this insert uncommitted, so the destructor has to deal with an open
    // transaction.
    esquecida.Executar("INSERT INTO PRODUTO (CODPROD) VALUES ('000004')");
  }
  banco.Executar("INSERT INTO PRODUTO (CODPROD) VALUES ('000005')");
  banco.Desconectar();  // rolls back too
  // Rows 1 and 2 were rolled back by hand, 4 by the destructor and 5 by Desconectar, so 3 is the
  // only code ever committed.
  EXPECT_EQ(Codigos(outra), std::vector<Banco::Linha>{{"000003"}});
}

// A statement kept for ExecutarComParametros stays prepared on the connection until its caller gives
// it back; sent again, it is prepared anew. Giving back a text never sent is nothing.
TEST(Banco, PreparadoLargadoDeixaAConexao) {
  BancoDeTeste teste;
  Banco& banco = teste.Conexao();
  // The monitoring tables' snapshot is the transaction's: each count in one of its own.
  const auto preparados = [&] {
    // The filter on the statement's first words keeps this counting query, which starts with
    // SELECT, out of its own count. Matching CURRENT_CONNECTION leaves out statements of other
    // connections.
    const auto linhas = banco.Consultar(
        "SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION "
        "AND MON$SQL_TEXT STARTING WITH 'INSERT INTO PRODUTO'");
    banco.Confirmar();
    return linhas.at(0).at(0).value_or("");
  };
  const std::string sql = "INSERT INTO PRODUTO (CODPROD) VALUES (?)";
  banco.ExecutarComParametros(sql, std::vector<std::string>{"000001"});
  banco.Confirmar();
  EXPECT_EQ(preparados(), "1");
  // This text differs from the one sent above, so there is nothing to release under it, and the
  // statement that is prepared must stay: the count remains 1.
  banco.LargarPreparado("INSERT INTO PRODUTO (CODPROD, ATIVO) VALUES (?, 'S')");
  EXPECT_EQ(preparados(), "1");
  banco.LargarPreparado(sql);
  EXPECT_EQ(preparados(), "0");
  // Using the same text after it was released must work without any step by the caller; the count
  // going from 0 back to 1 shows it was prepared and kept again.
  banco.ExecutarComParametros(sql, std::vector<std::string>{"000002"});
  banco.Confirmar();
  EXPECT_EQ(preparados(), "1");
  EXPECT_EQ(Codigos(banco), (std::vector<Banco::Linha>{{"000001"}, {"000002"}}));
}

TEST(Banco, ConfirmacaoRecusadaDeixaATransacaoAberta) {
  BancoDeTeste teste;
  Banco& banco = teste.Conexao();
  // The database itself refuses the commit of a transaction that wrote the product 'RUIM'.
  banco.Executar("CREATE EXCEPTION RECUSADA 'commit recusado'");
  // A commit trigger runs inside the transaction being committed, so its query sees that
  // transaction's own 'RUIM' row before anyone else can.
  banco.Executar(
      "CREATE TRIGGER RECUSAR ON TRANSACTION COMMIT AS BEGIN "
      "IF (EXISTS(SELECT 1 FROM PRODUTO WHERE CODPROD = 'RUIM')) THEN EXCEPTION RECUSADA; END");
  // Commits the exception and the trigger themselves, so that they are in force for the next
  // transaction. No 'RUIM' row exists yet, so nothing is refused here.
  banco.Confirmar();

  banco.Executar("INSERT INTO PRODUTO (CODPROD) VALUES ('RUIM')");
  const std::string mensagem = Mensagem([&] { banco.Confirmar(); });
  EXPECT_NE(mensagem.find("commit recusado"), std::string::npos) << mensagem;
  // The rest of the test works in the transaction whose commit was refused, so it stops here if
  // that transaction is gone.
  ASSERT_TRUE(banco.TransacaoAberta());
  EXPECT_EQ(banco.Consultar("SELECT CODPROD FROM PRODUTO"), std::vector<Banco::Linha>{{"RUIM"}});
  // Removing the offending row makes the condition of the trigger false. The same transaction can
  // then commit without a rollback, and only 'BOM' is left.
  banco.Executar("DELETE FROM PRODUTO");
  banco.Executar("INSERT INTO PRODUTO (CODPROD) VALUES ('BOM')");
  banco.Confirmar();  // the same transaction, mended, commits
  EXPECT_EQ(Codigos(banco), std::vector<Banco::Linha>{{"BOM"}});
}

TEST(Banco, TextosViajamComoOsBytesDaPaginaDeCodigo) {
  BancoDeTeste teste;
  Banco& banco = teste.Conexao();
  std::string todos;  // every byte a text may hold, the quote among them
  // Bytes 32 to 255 make 224 in all. The loop below sends them as four pieces of 50 and a last one
  // of 24; the quote, byte 39, falls at index 7 of the first piece, where Literal doubles it.
  for (int c = 32; c < 256; ++c) todos += static_cast<char>(c);
  for (const std::string& texto : {Win1252("D'ÁGUA ção € ‰ «»"), todos.substr(0, 50), todos.substr(50, 50),
                                   todos.substr(100, 50), todos.substr(150, 50), todos.substr(200)}) {
    // Emptying the table each time keeps one row per round and frees the key '1' for the next
    // insert.
    banco.Executar("DELETE FROM PRODUTO");
    banco.Executar("INSERT INTO PRODUTO (CODPROD, DESCRICAO) VALUES ('1', " + Literal(texto) + ")");
    banco.Confirmar();
    EXPECT_EQ(banco.Consultar("SELECT DESCRICAO FROM PRODUTO"), std::vector<Banco::Linha>{{texto}});
  }
}

TEST(Banco, ConsultarDaCadaTipoComoTexto) {
  BancoDeTeste teste;
  Banco& banco = teste.Conexao();
  // Each pair is an SQL expression and the text expected for it, with nullopt for NULL so that it
  // stays distinct from the empty string. Exact numerics keep their declared scale (1234.5 with
  // three decimals gives 1234.500), while floating values carry no padding zeros, and CHAR keeps
  // its trailing blanks.
  const std::vector<std::pair<std::string, std::optional<std::string>>> casos = {
      {"CAST(NULL AS INTEGER)", std::nullopt},
      {"CAST(-3 AS INTEGER)", "-3"},
      {"CAST(12 AS SMALLINT)", "12"},
      {"CAST(-0.05 AS NUMERIC(9,2))", "-0.05"},
      {"CAST(1234.5 AS NUMERIC(9,3))", "1234.500"},
      {"CAST(0.1 AS DOUBLE PRECISION)", "0.1"},
      {"CAST(1234567.891 AS DOUBLE PRECISION)", "1234567.891"},
      {"CAST(0.5 AS FLOAT)", "0.5"},
      {"CAST(0.1 AS FLOAT)", "0.10000000149011612"},  // a float as the double it is
      {"CAST(-12345678901 AS NUMERIC(18,0))", "-12345678901"},
      {"1 = 1", "TRUE"},
      {"1 = 0", "FALSE"},
      {"CAST('2024-03-05' AS DATE)", "2024-03-05 00:00:00"},  // in dialect 1 a date is a timestamp
      {"CAST('2024-03-05 13:04:59' AS TIMESTAMP)", "2024-03-05 13:04:59"},
      {"CAST('ab' AS CHAR(4))", "ab  "},
      {"CAST('' AS VARCHAR(4))", ""},
  };
  for (const auto& [expressao, esperado] : casos) {
    // RDB$DATABASE holds exactly one row, so selecting an expression from it gives one row with
    // one column.
    EXPECT_EQ(banco.Consultar("SELECT " + expressao + " FROM RDB$DATABASE"),
              std::vector<Banco::Linha>{{esperado}})
        << expressao;
  }
  // A BLOB is no text here: the column is named, with the engine's type.
  EXPECT_EQ(
      Mensagem([&] { banco.Consultar("SELECT CAST('x' AS BLOB SUB_TYPE TEXT) AS B FROM RDB$DATABASE"); }),
      Win1252("A consulta não lê a coluna B: tipo 520."));
}

// An exact value is the number its text says: Infinity and NaN, which the C library reads too, are
// no column's value, and stored no copy could write them again.
TEST(Banco, ExecutarExatoRecusaNumeroSemLiteral) {
  BancoDeTeste teste;
  Banco& banco = teste.Conexao();
  const std::string insert = "INSERT INTO PRODUTO (CODPROD, PRECO) VALUES ('1', ?)";
  // The words are spellings the C library's number parser accepts. 1e999 looks like an ordinary
  // number but is beyond a double's range and would turn into infinity, so it has to be refused as
  // well.
  for (const char* numero : {"inf", "-infinity", "nan", "NAN(1)", "1e999"}) {
    EXPECT_THROW(banco.ExecutarExato(insert, std::vector<std::optional<std::string>>{numero}), Erro)
        << numero;
    // The refusal may come before or after a transaction is opened, and the test accepts either.
    // Rolling back only when one is open starts every round clean.
    if (banco.TransacaoAberta()) banco.Desfazer();
  }
  // An exponent is a valid way to write a number: -1.5e3 is -1500. This also shows that the same
  // statement still works after the refusals.
  banco.ExecutarExato(insert, std::vector<std::optional<std::string>>{"-1.5e3"});
  EXPECT_EQ(banco.Consultar("SELECT PRECO FROM PRODUTO"), std::vector<Banco::Linha>{{"-1500"}});
}

TEST(Banco, ErrosTrazemOTextoDaBiblioteca) {
  BancoDeTeste teste;
  Banco& banco = teste.Conexao();
  const std::string tabela = Mensagem([&] { banco.Executar("DELETE FROM NAO_EXISTE"); });
  EXPECT_NE(tabela.find("Table unknown\nNAO_EXISTE"), std::string::npos) << tabela;
  EXPECT_TRUE(banco.TransacaoAberta());  // a failed statement leaves the transaction to the caller
  // Ends the transaction left open by the failed DELETE, so the key and length checks below run in
  // one of their own.
  banco.Desfazer();
  banco.Executar("INSERT INTO PRODUTO (CODPROD) VALUES ('000001')");
  // The same key twice in one transaction: the engine's text names the constraint, which is what
  // the check looks for.
  const std::string chave =
      Mensagem([&] { banco.Executar("INSERT INTO PRODUTO (CODPROD) VALUES ('000001')"); });
  EXPECT_NE(chave.find("violation of PRIMARY or UNIQUE KEY constraint \"PK_PRODUTO\""), std::string::npos)
      << chave;
  // A code of seven characters does not fit the column, and the engine must refuse it rather than
  // store a shortened code.
  const std::string longo =
      Mensagem([&] { banco.Executar("INSERT INTO PRODUTO (CODPROD) VALUES ('1234567')"); });
  EXPECT_NE(longo.find("string truncation"), std::string::npos) << longo;
  // Both failed inserts undid only themselves. The first row is still uncommitted and still
  // visible, so the transaction survived two errors.
  EXPECT_EQ(banco.Consultar("SELECT CODPROD FROM PRODUTO"), std::vector<Banco::Linha>{{"000001"}});

  Banco inexistente;
  inexistente.DefinirNome(teste.Pasta() + "/nao-existe.fdb");
  const std::string arquivo = Mensagem([&] { inexistente.Conectar(); });
  EXPECT_NE(
      arquivo.find("I/O error during \"open\" operation for file \"" + teste.Pasta() + "/nao-existe.fdb\""),
      std::string::npos)
      << arquivo;
  EXPECT_FALSE(inexistente.Conectado());
}

TEST(Banco, CriarBancoSeparaOsComandosForaDeTextosEComentarios) {
  const std::string pasta = test::NovaPasta("caldoria-criar");
  const std::string nome = pasta + "/criado.fdb";
  // The script hides semicolons in a block comment, a single-quoted text, a double-quoted text and
  // a line comment, and adds empty commands between real ones. Splitting at a wrong semicolon
  // would send the engine a broken command, and sending an empty one would fail too.
  CriarBanco(nome, "SYSDBA", "",
             "/* a; b */ CREATE TABLE T (A VARCHAR(10) DEFAULT 'x;y', B VARCHAR(10) DEFAULT \"z;w\");\n"
             "-- fim; de verdade\n"
             "CREATE TABLE U (C INTEGER) ;; /* só comentário; */ ;\n  \n");
  Banco banco;
  banco.DefinirNome(nome);
  banco.Conectar();
  banco.Executar("INSERT INTO T (A) VALUES ('1')");
  banco.Executar("INSERT INTO U (C) VALUES (1)");
  // B was not given, so it takes its default. Getting "z;w" back whole shows that the semicolon
  // inside double quotes did not cut the command, and that dialect 1 reads double quotes as a
  // text.
  EXPECT_EQ(banco.Consultar("SELECT A, B FROM T"), (std::vector<Banco::Linha>{{"1", "z;w"}}));
  EXPECT_EQ(banco.Consultar("SELECT MON$SQL_DIALECT, MON$PAGE_SIZE FROM MON$DATABASE"),
            (std::vector<Banco::Linha>{{"1", "8192"}}));
  EXPECT_EQ(banco.Consultar("SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE"),
            std::vector<Banco::Linha>{{"NONE"}});
  // Disconnects before the same file name is tried again and before the folder is removed, so
  // neither step meets this connection's open file.
  banco.Desconectar();

  // Creating over an existing database must fail at the file system, with the file already there,
  // and not replace it.
  const std::string repetido = Mensagem([&] { CriarBanco(nome, "SYSDBA", "", ""); });
  EXPECT_NE(repetido.find("I/O error during \"open O_CREAT\" operation"), std::string::npos) << repetido;
  std::filesystem::remove_all(pasta);
}

// Writes `conteudo` to `caminho` and gives the path back.
std::string Gravar(const std::string& caminho, const std::string& conteudo) {
  // The stream is a temporary, so it is flushed and closed at the end of this statement: the file
  // is complete before its path is returned. Binary mode writes the bytes as given.
  std::ofstream(caminho, std::ios::binary | std::ios::trunc) << conteudo;
  return caminho;
}

TEST(Banco, ErrosComunsTemUmaLinhaEmPortugues) {
  const std::string pasta = test::NovaPasta("caldoria-erros");
  std::filesystem::create_directory(pasta + "/pasta.fdb");
  const std::string arquivo = Gravar(pasta + "/arquivo", "x");
  const std::string vazio = Gravar(pasta + "/vazio.fdb", "");
  const std::string curto = Gravar(pasta + "/curto.fdb", "isto não é um banco\n");
  // At 20,000 bytes this file is long enough to pass the size check that the short and empty ones
  // fail, so it reaches the check of its contents and gets a different message.
  const std::string texto = Gravar(pasta + "/texto.fdb", std::string(20000, 'a'));
  // Links that lead to each other and never to a file.
  std::filesystem::create_symlink("laco-b", pasta + "/laco-a");
  // The targets are relative, so they resolve inside the folder: laco-a leads to laco-b and back.
  // The first link could be made before its target existed because a symbolic link is not checked
  // when created.
  std::filesystem::create_symlink("laco-a", pasta + "/laco-b");
  const std::string laco = pasta + "/laco-a";
  // The file really exists, so the failure expected for it can come only from the colon in its
  // name.
  const std::string doisPontos = Gravar(pasta + "/loja:b.fdb", "x");
  const std::string latin1 = Gravar(pasta + "/\xc1rea.fdb", "x");  // "Área" in Latin-1: no UTF-8
  // Gives back an action to be run later, in the loop over the cases. The name is captured by
  // value because the parameter is gone by then. Every failed connection must also leave the
  // object disconnected.
  const auto conectar = [](const std::string& nome) {
    return [nome] {
      Banco banco;
      banco.DefinirNome(nome);
      const std::string mensagem = Mensagem([&] { banco.Conectar(); });
      EXPECT_FALSE(banco.Conectado());
      return mensagem;
    };
  };
  const auto criar = [](const std::string& nome) {
    return [nome] { return Mensagem([&] { CriarBanco(nome, "SYSDBA", "", ""); }); };
  };
  // One failure to provoke and the message it must give. `nome` only labels the case in the test's
  // output.
  struct Caso {
    std::string nome;
    std::function<std::string()> acao;
    std::string linha;       // the Portuguese line, UTF-8
    std::string biblioteca;  // a piece of the library's own text below it; none when it had no say
  };
  const std::vector<Caso> casos = {
      {"não existe", conectar(pasta + "/nao-existe.fdb"),
       "O banco de dados '" + pasta + "/nao-existe.fdb' não existe. Confira o nome e a pasta.",
       "I/O error during \"open\" operation"},
      {"pasta que não existe", conectar(pasta + "/nao/existe.fdb"),
       "O banco de dados '" + pasta + "/nao/existe.fdb' não existe. Confira o nome e a pasta.",
       "No such file or directory"},
      {"vazio", conectar(vazio),
       "O arquivo '" + vazio + "' está vazio ou incompleto: não é um banco de dados do Firebird.",
       "File size is less than expected"},
      {"texto curto", conectar(curto),
       "O arquivo '" + curto + "' está vazio ou incompleto: não é um banco de dados do Firebird.",
       "File size is less than expected"},
      {"texto", conectar(texto), "O arquivo '" + texto + "' não é um banco de dados do Firebird.",
       "is not a valid database"},
      {"uma pasta", conectar(pasta + "/pasta.fdb"),
       "Não foi possível ler o arquivo '" + pasta + "/pasta.fdb': é uma pasta, não um arquivo.",
       "Is a directory"},
      {"criar numa pasta que não existe", criar(pasta + "/nao/novo.fdb"),
       "Não foi possível criar o arquivo '" + pasta + "/nao/novo.fdb': a pasta não existe.",
       "No such file or directory"},
      {"criar dentro de um arquivo", criar(arquivo + "/novo.fdb"),
       "Não foi possível criar o arquivo '" + arquivo + "/novo.fdb': uma parte do caminho não é uma pasta.",
       "Not a directory"},
      {"criar por cima de outro", criar(texto),
       "Não foi possível criar o arquivo '" + texto + "': o arquivo já existe.", "File exists"},
      {"laço de links", conectar(laco),
       "O caminho '" + laco +
           "' dá voltas em links simbólicos e não chega a arquivo nenhum. Confira os "
           "links desse caminho.",
       "Too many levels of symbolic links"},
      {"pasta num laço de links", conectar(laco + "/loja.fdb"),
       "O caminho '" + laco +
           "/loja.fdb' dá voltas em links simbólicos e não chega a arquivo nenhum. "
           "Confira os links desse caminho.",
       "Too many levels of symbolic links"},
      {"criar num laço de links", criar(laco + "/novo.fdb"),
       "O caminho '" + laco +
           "/novo.fdb' dá voltas em links simbólicos e não chega a arquivo nenhum. "
           "Confira os links desse caminho.",
       "Too many levels of symbolic links"},
      {"nome que não é UTF-8", conectar(latin1),
       "O nome '" + pasta +
           "/?rea.fdb' não é texto em UTF-8, e o Firebird só lê nomes em UTF-8. Renomeie "
           "o arquivo ou a pasta.",
       "Cannot transliterate character between character sets"},
      {"dois pontos no caminho", conectar(doisPontos),
       "O Firebird não abre um banco de dados local com ':' no caminho ('" + doisPontos +
           "'): lê o que vem antes como o nome de um servidor. Renomeie o arquivo ou a pasta sem ':'.",
       ""},
      {"criar com dois pontos no caminho", criar(pasta + "/a:b/novo.fdb"),
       "O Firebird não abre um banco de dados local com ':' no caminho ('" + pasta +
           "/a:b/novo.fdb'): lê o que vem antes como o nome de um servidor. Renomeie o arquivo ou a pasta "
           "sem ':'.",
       ""},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const std::string mensagem = caso.acao();
    // With no library text expected, the message must be the Portuguese line and nothing more,
    // since the name is refused before the library is asked. In the other cases that line comes
    // first, then a line break and the library's text.
    if (caso.biblioteca.empty()) {
      EXPECT_EQ(mensagem, Win1252(caso.linha));
      continue;
    }
    EXPECT_TRUE(Comeca(mensagem, Win1252(caso.linha) + "\n")) << mensagem;
    EXPECT_NE(mensagem.find(caso.biblioteca), std::string::npos) << mensagem;
  }
  // Two cases aimed at files already there, one to create over it and one to open it. Their
  // contents must be untouched after the refusals.
  EXPECT_EQ(test::LerTexto(texto), std::string(20000, 'a'));  // nothing written over it
  EXPECT_EQ(test::LerTexto(doisPontos), "x");
  std::filesystem::remove_all(pasta);
}

// Names are UTF-8, as the window and the command line hand them over, whatever the process's locale:
// this one never sets its character type, and the library is not left to read it.
TEST(Banco, NomesComAcentosAbremSemLocaleAlgum) {
  // A precondition for everything below: a program starts in the "C" locale, and if another test
  // in the same process had changed the character type, this one would no longer prove anything.
  ASSERT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
  const std::string pasta = test::NovaPasta("caldoria-acentos");
  std::filesystem::create_directory(pasta + "/Área de Trabalho");
  const std::string nome = pasta + "/Área de Trabalho/lojão.fdb";
  CriarBanco(nome, "SYSDBA", "", test::LerTexto(CALDORIA_SOURCE_DIR "/sql/produto.sql"));
  {
    Banco banco;
    banco.DefinirNome(nome);
    banco.Conectar();
    banco.Executar("INSERT INTO PRODUTO (CODPROD, DESCRICAO) VALUES ('000001', 'um')");
    banco.Confirmar();
    EXPECT_EQ(Codigos(banco), (std::vector<Banco::Linha>{{"000001"}}));
  }
  // Checks the path through the file system and not through Firebird: the file must be on disk
  // under exactly these UTF-8 bytes, not under some converted name that the library alone would
  // find again.
  EXPECT_TRUE(std::filesystem::is_regular_file(nome));
  EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");  // the process's own is left as it was
  std::filesystem::remove_all(pasta);
}

// Rolls `banco` back from a thread of its own unless Terminar comes first, within a generous bound:
// a wait that would never end by itself ends, and the test fails instead of hanging.
class DesfazerSeDemorar {
 public:
  // The watching thread starts during construction and keeps a reference to `banco`, which must
  // therefore outlive this object. Declaring the guard after the connection gives that order.
  explicit DesfazerSeDemorar(Banco& banco)
      : vigia_([this, &banco] {
          std::unique_lock trava(mutex_);
          // Returns false only when 60 seconds pass with `terminado_` still false. A spurious
          // wake-up does not end the wait, and a Terminar called before the thread got here is not
          // missed, because the flag is looked at first.
          if (!fim_.wait_for(trava, std::chrono::seconds(60), [this] { return terminado_; })) {
            try {
              // Rolling back releases the rows that the blocked statement waits for. An Erro is
              // swallowed here because an exception leaving a thread's function would end the
              // whole program.
              banco.Desfazer();
            } catch (const Erro&) {
            }
          }
        }) {}
  ~DesfazerSeDemorar() { Terminar(); }
  // Sets the flag under the mutex, wakes the thread and joins it. Once it returns, no other thread
  // touches the connection. Calling it again, as the destructor does after an explicit call, does
  // nothing more because the thread is no longer joinable.
  void Terminar() {
    {
      std::lock_guard trava(mutex_);
      terminado_ = true;
    }
    fim_.notify_all();
    if (vigia_.joinable()) vigia_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable fim_;
  bool terminado_ = false;
  // Must stay the last member: members are built in the order they are declared, and the thread
  // uses the mutex, the condition and the flag as soon as it starts.
  std::thread vigia_;
};

// Two runs on one database: the first has deleted the products and written its own, uncommitted,
// when the second deletes them too. The second waits its bounded while and fails saying what
// happens; the first goes on and commits.
void SegundaConversaoNoMesmoBanco(const std::string& nome, const std::string& senha) {
  Banco primeira, segunda;
  for (Banco* banco : {&primeira, &segunda}) {
    banco->DefinirNome(nome);
    // An empty password means the embedded engine, where none is set; the server test passes a
    // real one.
    if (!senha.empty()) banco->DefinirSenha(senha);
    banco->Conectar();
  }
  primeira.Executar("INSERT INTO PRODUTO (CODPROD) VALUES ('000001')");
  primeira.Executar("INSERT INTO PRODUTO (CODPROD) VALUES ('000002')");
  // Commits the two starting products, so that both connections see them and the deletes below
  // compete for the same rows.
  primeira.Confirmar();
  primeira.Executar("Delete from PRODUTO");
  primeira.Executar("INSERT INTO PRODUTO (CODPROD, DESCRICAO) VALUES ('000001', 'novo')");

  // Bounds the second connection's wait to one second, far below the guard's 60. In a normal run
  // the second gives up by itself and the guard never acts.
  segunda.DefinirEsperaPorBloqueio(std::chrono::seconds(1));
  DesfazerSeDemorar vigia(primeira);
  const std::string mensagem = Mensagem([&] { segunda.Executar("Delete from PRODUTO"); });
  // Stops the guard before the first connection is used again, so that the two threads never work
  // on it together.
  vigia.Terminar();
  EXPECT_TRUE(
      Comeca(mensagem, Win1252("Outra conversão, ou outro programa, está gravando no banco de dados '") +
                           nome + Win1252("'. Espere que termine e tente de novo.\n")))
      << mensagem;
  EXPECT_NE(mensagem.find("update conflicts with concurrent update"), std::string::npos) << mensagem;
  // Ends the second connection's failed transaction. Its next query then starts a new one, which
  // can see what the first commits in between.
  segunda.Desfazer();
  ASSERT_TRUE(primeira.TransacaoAberta());  // the first was still at work when the second gave up
  primeira.Confirmar();
  // One row is left: the first run deleted both old products and wrote a new '000001', and the
  // second deleted nothing.
  EXPECT_EQ(segunda.Consultar("SELECT CODPROD, DESCRICAO FROM PRODUTO"),
            (std::vector<Banco::Linha>{{"000001", "novo"}}));
}

TEST(Banco, SegundaConversaoNoMesmoBancoDizQueOutraEstaGravando) {
  BancoDeTeste teste;
  SegundaConversaoNoMesmoBanco(teste.Caminho(), "");
}

// The password as the tool takes it from ISC_PASSWORD, in a program of its own started with it in its
// environment: what SENHA_DO_AMBIENTE tells, one "name=value" a line.
std::map<std::string, std::string> SenhaDoAmbiente(const std::string& nome, const std::string& senha) {
  // Builds the child's whole environment: the password first, then this process's variables
  // without any ISC_PASSWORD of their own. The test process's environment is not changed.
  std::vector<std::string> ambiente = {"ISC_PASSWORD=" + senha};
  for (char** variavel = environ; *variavel != nullptr; ++variavel)
    if (!Comeca(*variavel, "ISC_PASSWORD=")) ambiente.push_back(*variavel);
  std::vector<char*> envp;
  // These pointers go into the strings of `ambiente`, so they are taken only after its last
  // push_back; growing the vector later could move the strings and leave them dangling.
  for (std::string& variavel : ambiente) envp.push_back(variavel.data());
  envp.push_back(nullptr);
  int saida[2];
  // Without a pipe there is no report, and the empty map fails the caller's comparison.
  if (pipe(saida) != 0) return {};
  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  // The pipe's writing end becomes the child's standard output. Both original descriptors are then
  // closed in the child, so that its output is the only copy it holds.
  posix_spawn_file_actions_adddup2(&acoes, saida[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&acoes, saida[0]);
  posix_spawn_file_actions_addclose(&acoes, saida[1]);
  char* argumentos[] = {const_cast<char*>(SENHA_DO_AMBIENTE), const_cast<char*>(nome.c_str()), nullptr};
  pid_t pid = -1;
  const bool iniciou = posix_spawn(&pid, SENHA_DO_AMBIENTE, &acoes, nullptr, argumentos, envp.data()) == 0;
  posix_spawn_file_actions_destroy(&acoes);
  // The parent must drop its own writing end, or the read loop below would never see the end of
  // the output. If the child did not start, no writer is left and the loop ends at once.
  close(saida[1]);
  std::string texto;
  char bloco[512];
  // Collects everything before waiting for the child. Waiting first could hang both sides if the
  // report ever filled the pipe.
  for (ssize_t lidos; (lidos = read(saida[0], bloco, sizeof bloco)) > 0;) texto.append(bloco, lidos);
  close(saida[0]);
  if (iniciou) waitpid(pid, nullptr, 0);
  std::map<std::string, std::string> relato;
  // Takes one line per line break, so a last line without one is ignored. A line such as
  // "reconectou=sim" is split at its first '='; a line with no '=' becomes a name with an empty
  // value, which shows up in the comparison.
  for (size_t inicio = 0, fim; (fim = texto.find('\n', inicio)) != std::string::npos; inicio = fim + 1) {
    const std::string linha = texto.substr(inicio, fim - inicio);
    const size_t igual = linha.find('=');
    relato[linha.substr(0, igual)] = igual == std::string::npos ? "" : linha.substr(igual + 1);
  }
  return relato;
}

// Read once, the password leaves the environment and its bytes; while it is held the process cannot
// dump core, and can again once the connection object has gone.
const std::map<std::string, std::string> kSenhaTomadaDoAmbiente = {
    {"despejavel_antes", "1"},        {"no_ambiente", "nao"},        {"bytes_antigos", "apagados"},
    {"proc_environ", "sem_a_senha"},  {"despejavel_conectado", "0"}, {"reconectou", "sim"},
    {"despejavel_desconectado", "0"}, {"despejavel_depois", "1"},
};

TEST(Banco, SenhaDoAmbienteSaiDoAmbienteEDaMemoriaDespejavel) {
  BancoDeTeste teste;
  // The embedded engine locks the file for the process that has it open, so this one lets go
  // before the child connects to it.
  teste.Conexao().Desconectar();
  EXPECT_EQ(SenhaDoAmbiente(teste.Caminho(), "segredo-de-teste-8Jq2"), kSenhaTomadaDoAmbiente);
}

// A statement that runs for a minute unless cancelled.
const std::string kMinutoOcupado =
    "EXECUTE BLOCK AS DECLARE FIM TIMESTAMP; BEGIN FIM = CAST('NOW' AS TIMESTAMP) + 60.0 / 86400; "
    "WHILE (CAST('NOW' AS TIMESTAMP) < FIM) DO FIM = FIM; END";

TEST(Banco, CancelarOperacaoInterrompeOComandoEAConexaoSegue) {
  BancoDeTeste teste;
  Banco& banco = teste.Conexao();
  // Read before the thread starts, because afterwards the connection is busy and could not be
  // asked for its own id.
  const std::string id = *banco.Consultar("SELECT CURRENT_CONNECTION FROM RDB$DATABASE").at(0).at(0);
  // Uncommitted work from before the cancelled statement, used below to show that cancelling
  // undoes neither this row nor its transaction.
  banco.Executar("INSERT INTO PRODUTO (CODPROD) VALUES ('000001')");
  std::string mensagem;
  // Read by the polling loop while the thread runs, hence atomic. `mensagem` needs no such care
  // because it is read only after the join.
  std::atomic<bool> terminou = false;
  std::thread ocupada([&] {
    mensagem = Mensagem([&] { banco.Executar(kMinutoOcupado); });
    terminou = true;
  });
  // Cancels once another connection sees the statement running.
  Banco monitor;
  monitor.DefinirNome(teste.Caminho());
  monitor.Conectar();
  const std::string rodando =
      "SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND MON$ATTACHMENT_ID = " + id;
  // Stops when the statement is seen running, or when the thread has already finished: if the
  // statement fails early, the loop still ends and the checks on the message report it.
  while (!terminou) {
    const auto linhas = monitor.Consultar(rodando);
    // The monitoring tables keep one snapshot per transaction, so without ending it here each
    // round would read the first answer again.
    monitor.Desfazer();
    if (linhas == std::vector<Banco::Linha>{{"1"}}) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Called from this thread while the other is blocked inside Executar on the same connection.
  // Cancelling is of use only if it can be called that way.
  banco.CancelarOperacao();
  ocupada.join();
  EXPECT_TRUE(Comeca(mensagem, Win1252("A operação foi cancelada.\n"))) << mensagem;
  EXPECT_NE(mensagem.find("operation was cancelled"), std::string::npos) << mensagem;
  ASSERT_TRUE(banco.TransacaoAberta());
  // The row inserted before the cancelled statement is still there, on the same connection and in
  // the same transaction; then the caller's own rollback removes it.
  EXPECT_EQ(banco.Consultar("SELECT CODPROD FROM PRODUTO"), std::vector<Banco::Linha>{{"000001"}});
  banco.Desfazer();
  EXPECT_EQ(banco.Consultar("SELECT COUNT(*) FROM PRODUTO"), std::vector<Banco::Linha>{{"0"}});
  banco.CancelarOperacao();  // nothing running: the next call is not cancelled
  EXPECT_EQ(banco.Consultar("SELECT 1 FROM RDB$DATABASE"), std::vector<Banco::Linha>{{"1"}});
  Banco desconectado;
  desconectado.CancelarOperacao();  // nothing to cancel
}

// A server that accepts connections and never answers: a socket listening on loopback that accepts
// nobody; the system completes the connections and they wait in its queue, never read.
class ServidorMudo {
 public:
  ServidorMudo() {
    soquete_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t tamanho = sizeof endereco;
    // The port in the zeroed address is 0, so bind lets the system pick a free one and getsockname
    // reads back which. The checks run in this order and stop at the first failure. A constructor
    // cannot use the framework's fatal assertions, so the failure is only recorded.
    if (soquete_ < 0 || bind(soquete_, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0 ||
        listen(soquete_, 8) != 0 ||
        getsockname(soquete_, reinterpret_cast<sockaddr*>(&endereco), &tamanho) != 0)
      ADD_FAILURE() << "no listening socket on loopback";
    porta_ = ntohs(endereco.sin_port);
  }
  ~ServidorMudo() {
    if (soquete_ >= 0) close(soquete_);
  }
  // Firebird's classic form puts the port after a slash, and the path follows after a colon.
  std::string Host() const { return "127.0.0.1/" + std::to_string(porta_); }
  std::string Url() const { return "127.0.0.1:" + std::to_string(porta_); }  // as inet:// names it

 private:
  int soquete_ = -1;
  int porta_ = 0;
};

TEST(Banco, ServidorQueNaoRespondeEsgotaOTempoLimite) {
  ServidorMudo mudo;
  struct Caso {
    int segundos;
    std::string nome, linha;
  };
  // One second and two seconds cover the singular and the plural of the message. The third case
  // names the server in the URL form. In each, the message must repeat the server exactly as that
  // form wrote it, with '/' or ':' before the port.
  for (const Caso& caso : {Caso{1, mudo.Host() + ":/tmp/caldoria.fdb",
                                "O servidor '" + mudo.Host() + "' não respondeu em 1 segundo."},
                           Caso{2, mudo.Host() + ":/tmp/caldoria.fdb",
                                "O servidor '" + mudo.Host() + "' não respondeu em 2 segundos."},
                           Caso{1, "inet://" + mudo.Url() + "//tmp/caldoria.fdb",
                                "O servidor '" + mudo.Url() + "' não respondeu em 1 segundo."}}) {
    Banco banco;
    banco.DefinirNome(caso.nome);
    banco.DefinirSenha("qualquer");
    banco.DefinirTempoLimiteConexao(std::chrono::seconds(caso.segundos));
    const std::string mensagem = Mensagem([&] { banco.Conectar(); });
    EXPECT_TRUE(Comeca(mensagem, Win1252(caso.linha) + "\n")) << mensagem;
    EXPECT_FALSE(banco.Conectado());
  }
}

// Another program holding a database with its own embedded engine, until this object goes.
class OutroPrograma {
 public:
  explicit OutroPrograma(const std::string& caminho) {
    int entrada[2], saida[2];
    // Leaving here keeps the members at their defaults, so Pronto gives false and the destructor
    // has nothing to close or wait for.
    if (pipe(entrada) != 0 || pipe(saida) != 0) return;
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_adddup2(&acoes, entrada[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&acoes, saida[1], STDOUT_FILENO);
    // All four original ends are closed in the child. The one that matters most is the writing end
    // of its own input: if the child kept it, its input would never end and it would never let go.
    for (int fd : {entrada[0], entrada[1], saida[0], saida[1]}) posix_spawn_file_actions_addclose(&acoes, fd);
    char* argumentos[] = {const_cast<char*>(SEGURAR_BANCO), const_cast<char*>(caminho.c_str()), nullptr};
    const bool iniciou = posix_spawn(&pid_, SEGURAR_BANCO, &acoes, nullptr, argumentos, environ) == 0;
    posix_spawn_file_actions_destroy(&acoes);
    // The parent keeps only the ends it uses. With the child's output end closed here, the read
    // below ends when the child exits without a word, instead of blocking.
    close(entrada[0]);
    close(saida[1]);
    entrada_ = entrada[1];
    FILE* resposta = fdopen(saida[0], "r");
    char linha[32] = "";
    // Blocks until the child's first line or the end of its output. Only an exact "pronto" line
    // counts, so a test that asserts Pronto goes on only after the child has reported.
    pronto_ =
        iniciou && std::fgets(linha, sizeof linha, resposta) != nullptr && std::string(linha) == "pronto\n";
    std::fclose(resposta);
    if (!iniciou) pid_ = -1;
  }
  ~OutroPrograma() {
    // Must come before waitpid: the child exits when its input ends, so waiting first would never
    // return.
    if (entrada_ >= 0) close(entrada_);  // its input ends: it lets go of the file and exits
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  bool Pronto() const { return pronto_; }

 private:
  pid_t pid_ = -1;
  int entrada_ = -1;
  bool pronto_ = false;
};

TEST(Banco, ArquivoPresoPorOutroProgramaTemMensagemClara) {
  BancoDeTeste teste;
  // The test's own connection would hold the file just as well, so it is closed to let the other
  // program take it.
  teste.Conexao().Desconectar();
  Banco banco;
  banco.DefinirNome(teste.Caminho());
  {
    OutroPrograma outro(teste.Caminho());
    ASSERT_TRUE(outro.Pronto());
    const std::string mensagem = Mensagem([&] { banco.Conectar(); });
    EXPECT_TRUE(Comeca(mensagem, Win1252("O banco de dados '") + teste.Caminho() +
                                     Win1252("' está em uso por outro programa. Feche esse programa e tente "
                                             "de novo.\nI/O error during \"lock\" operation")))
        << mensagem;
    EXPECT_NE(mensagem.find("Database already opened with engine instance"), std::string::npos) << mensagem;
    EXPECT_FALSE(banco.Conectado());
  }
  banco.Conectar();  // the other program has gone
  EXPECT_TRUE(banco.Conectado());
}

// A database of the product schema on the loopback server; its folder goes when the test ends.
class NoServidor : public ::testing::Test {
 protected:
  void SetUp() override {
    CALDORIA_EXIGIR_SERVIDOR(encontrado);
    // Copied into a member so that the tests and TearDown can use the server found in SetUp.
    servidor_ = encontrado;
    pasta_ = servidor_.NovaPasta();
    nome_ = servidor_.Prefixo() + pasta_ + "/servidor.fdb";
    CriarBanco(nome_, "SYSDBA", servidor_.senha, test::LerTexto(CALDORIA_SOURCE_DIR "/sql/produto.sql"));
  }
  void TearDown() override {
    // Given an error code, remove_all reports a failure there instead of throwing, and the cleanup
    // does not change the test's result. An empty `pasta_` means SetUp ended before making a
    // folder.
    std::error_code ignorado;
    if (!pasta_.empty()) std::filesystem::remove_all(pasta_, ignorado);
  }

  test::ServidorDeTeste servidor_;
  std::string pasta_, nome_;
};

TEST_F(NoServidor, ComASenhaGravaEConfirma) {
  const std::string descricao = Win1252("D'ÁGUA ção € ‰");
  Banco banco;
  banco.DefinirNome(nome_);
  banco.DefinirSenha(servidor_.senha);
  banco.Conectar();
  banco.Executar("INSERT INTO PRODUTO (CODPROD, DESCRICAO) VALUES ('000001', " + Literal(descricao) + ")");
  Banco outra;
  outra.DefinirNome(nome_);
  outra.DefinirSenha(servidor_.senha);
  outra.Conectar();
  // Between the insert and the commit, a second login must see nothing. Codigos ends its own
  // transaction, so the query after the commit starts a new one and sees the row.
  EXPECT_TRUE(Codigos(outra).empty());
  banco.Confirmar();
  EXPECT_EQ(outra.Consultar("SELECT CODPROD, DESCRICAO FROM PRODUTO"),
            (std::vector<Banco::Linha>{{"000001", descricao}}));
}

// Restores ISC_PASSWORD when the test ends.
class AmbienteDeSenha {
 public:
  AmbienteDeSenha() {
    // Copies the text at once, because the pointer from getenv may stop being valid when the
    // variable is changed. An unset variable stays nullopt, which is not the same as an empty one.
    if (const char* valor = std::getenv("ISC_PASSWORD")) antes_ = valor;
  }
  ~AmbienteDeSenha() { Definir(antes_); }
  static void Definir(const std::optional<std::string>& senha) {
    // With nullopt the variable is removed, not emptied, so a case can run with no password in the
    // environment at all.
    if (senha)
      setenv("ISC_PASSWORD", senha->c_str(), 1);
    else
      unsetenv("ISC_PASSWORD");
  }

 private:
  std::optional<std::string> antes_;
};

TEST_F(NoServidor, ASenhaVemDoProgramaDoAmbienteOuDoPedido) {
  AmbienteDeSenha restaurar;
  const std::string certa = servidor_.senha, errada = "senha-errada";
  const std::string recusa = Win1252("O servidor recusou o usuário 'SYSDBA' ou a senha.\n");
  // `definida` is set by the program, `ambiente` goes into ISC_PASSWORD and `resposta` is what the
  // request gives back, each nullopt when absent. `pedidos` is how many times the request must be
  // called.
  struct Caso {
    std::string nome;
    std::optional<std::string> definida, ambiente;
    bool comPedido;
    std::optional<std::string> resposta;
    bool conecta;
    int pedidos;
  };
  // The cases fix the order of the sources: the password set by the program, then the environment,
  // then the request. A wrong password from one source is not followed by a try of the next, and a
  // wrong answer is not asked for again.
  const std::vector<Caso> casos = {
      {"definida", certa, std::nullopt, true, errada, true, 0},
      {"definida vence o ambiente", certa, errada, false, std::nullopt, true, 0},
      {"do ambiente", std::nullopt, certa, true, errada, true, 0},
      {"pedida uma vez", std::nullopt, std::nullopt, true, certa, true, 1},
      {"pedido sem resposta", std::nullopt, std::nullopt, true, std::nullopt, false, 1},
      {"resposta errada: pede uma vez só", std::nullopt, std::nullopt, true, errada, false, 1},
      {"sem pedido", std::nullopt, std::nullopt, false, std::nullopt, false, 0},
      {"errada definida: nada a pedir", errada, std::nullopt, true, certa, false, 0},
      {"errada no ambiente: nada a pedir", std::nullopt, errada, true, certa, false, 0},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // Set anew in every round, because taking the password also removes it from the environment,
    // and a case must not inherit what the one before left.
    AmbienteDeSenha::Definir(caso.ambiente);
    Banco banco;
    banco.DefinirNome(nome_);
    if (caso.definida) banco.DefinirSenha(*caso.definida);
    int pedidos = 0;
    // The comma counts the call and then gives the answer. An answer of nullopt stands for a user
    // who gave none, and the connection is then refused like one with a wrong password.
    if (caso.comPedido) banco.DefinirPedidoDeSenha([&] { return ++pedidos, caso.resposta; });
    const std::string mensagem = Mensagem([&] { banco.Conectar(); });
    EXPECT_EQ(banco.Conectado(), caso.conecta);
    EXPECT_EQ(pedidos, caso.pedidos);
    if (caso.conecta) {
      EXPECT_EQ(mensagem, kSemErro);
    } else {
      EXPECT_TRUE(Comeca(mensagem, recusa)) << mensagem;
      EXPECT_NE(mensagem.find("Your user name and password are not defined"), std::string::npos) << mensagem;
      // Neither the password tried nor the right one may appear in the text, which is shown to the
      // user.
      EXPECT_EQ(mensagem.find(errada), std::string::npos) << mensagem;
      EXPECT_EQ(mensagem.find(certa), std::string::npos);
    }
  }
}

TEST_F(NoServidor, ErrosComunsTemUmaLinhaEmPortugues) {
  std::filesystem::create_directory(pasta_ + "/fechada");
  chmod((pasta_ + "/fechada").c_str(), 0700);  // the server's own user may not enter it
  // A database the server may read but not write: made here, by the embedded engine.
  const std::string soLeitura = pasta_ + "/so-leitura.fdb";
  // A local path with no server prefix, so the embedded engine creates the file and this process's
  // user owns it. Mode 0644 then lets the server's user read it but not write it.
  CriarBanco(soLeitura, "SYSDBA", "", "");
  chmod(soLeitura.c_str(), 0644);
  const auto conectar = [this](const std::string& caminho) {
    return [this, caminho] {
      Banco banco;
      // The name carries the server's prefix, but the messages expected below quote only the path,
      // as the server sees it.
      banco.DefinirNome(servidor_.Prefixo() + caminho);
      banco.DefinirSenha(servidor_.senha);
      const std::string mensagem = Mensagem([&] { banco.Conectar(); });
      EXPECT_FALSE(banco.Conectado());
      return mensagem;
    };
  };
  struct Caso {
    std::string nome;
    std::function<std::string()> acao;
    std::string linha, biblioteca;
  };
  const std::vector<Caso> casos = {
      {"não existe", conectar(pasta_ + "/nao-existe.fdb"),
       "O banco de dados '" + pasta_ + "/nao-existe.fdb' não existe. Confira o nome e a pasta.",
       "No such file or directory"},
      {"criar sem permissão",
       [&] {
         return Mensagem([&] {
           // The folder belongs to this user with mode 0700, so the server can see that it exists
           // but cannot create a file in it.
           CriarBanco(servidor_.Prefixo() + pasta_ + "/fechada/novo.fdb", "SYSDBA", servidor_.senha, "");
         });
       },
       "Não foi possível criar o arquivo '" + pasta_ + "/fechada/novo.fdb': sem permissão de acesso.",
       "Permission denied"},
      {"gravar sem permissão", conectar(soLeitura),
       "Não foi possível gravar no banco de dados '" + soLeitura + "': sem permissão de escrita no arquivo.",
       "no permission for read-write access"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const std::string mensagem = caso.acao();
    if (caso.biblioteca.empty()) {
      EXPECT_EQ(mensagem, Win1252(caso.linha));
      continue;
    }
    EXPECT_TRUE(Comeca(mensagem, Win1252(caso.linha) + "\n")) << mensagem;
    EXPECT_NE(mensagem.find(caso.biblioteca), std::string::npos) << mensagem;
    EXPECT_EQ(mensagem.find(servidor_.senha), std::string::npos);
  }
}

TEST_F(NoServidor, SegundaConversaoNoMesmoBancoDizQueOutraEstaGravando) {
  SegundaConversaoNoMesmoBanco(nome_, servidor_.senha);
}

TEST_F(NoServidor, SenhaDoAmbienteSaiDoAmbienteEDaMemoriaDespejavel) {
  // The password connects to the server both times: it was read, and kept for the second.
  EXPECT_EQ(SenhaDoAmbiente(nome_, servidor_.senha), kSenhaTomadaDoAmbiente);
}

// The connection's id, and its end at the server's hands: another connection deletes it from
// MON$ATTACHMENTS, as an administrator would, or a server going down.
std::string IdDaConexao(Banco& banco) {
  // CURRENT_CONNECTION is never NULL, so the optional can be read directly. The id stays text
  // because the caller appends it to a statement.
  return *banco.Consultar("SELECT CURRENT_CONNECTION FROM RDB$DATABASE").at(0).at(0);
}

TEST_F(NoServidor, ConexaoPerdidaDesconectaEOutroBancoPodeSerEscolhido) {
  const std::string outro = servidor_.Prefixo() + pasta_ + "/outro.fdb";
  CriarBanco(outro, "SYSDBA", servidor_.senha, test::LerTexto(CALDORIA_SOURCE_DIR "/sql/produto.sql"));
  Banco administrador;
  administrador.DefinirNome(nome_);
  administrador.DefinirSenha(servidor_.senha);
  administrador.Conectar();
  const auto derrubar = [&](Banco& banco) {
    // The id has to be read first, while the connection can still answer. The insert then leaves a
    // transaction open, so the connection is lost with work pending.
    const std::string id = IdDaConexao(banco);
    banco.Executar("INSERT INTO PRODUTO (CODPROD) VALUES ('000001')");  // work in an open transaction
    administrador.Executar("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = " + id);
    administrador.Confirmar();
  };

  Banco banco;
  banco.DefinirNome(nome_);
  banco.DefinirSenha(servidor_.senha);
  banco.Conectar();
  derrubar(banco);
  // Whether Desconectar reports the loss or stays silent is left open. What counts is the state
  // afterwards: no connection and no transaction.
  const std::string mensagem = Mensagem([&] { banco.Desconectar(); });  // may tell of the lost connection
  EXPECT_FALSE(banco.Conectado()) << mensagem;
  EXPECT_FALSE(banco.TransacaoAberta());
  // A different name is refused while connected, so its being accepted here shows that the object
  // really let go of the dead connection.
  EXPECT_EQ(Mensagem([&] { banco.DefinirNome(outro); }), kSemErro);
  banco.Conectar();
  // Zero rows in the second database: the object works again, and nothing of the lost transaction
  // was carried over to the new connection.
  EXPECT_EQ(banco.Consultar("SELECT COUNT(*) FROM PRODUTO"), std::vector<Banco::Linha>{{"0"}});
  banco.Desconectar();
  banco.DefinirNome(nome_);  // and back to the first: its lost work was never written
  banco.Conectar();
  EXPECT_EQ(Codigos(banco), std::vector<Banco::Linha>{});

  {
    Banco esquecida;  // a lost connection going away: nothing thrown
    esquecida.DefinirNome(nome_);
    esquecida.DefinirSenha(servidor_.senha);
    esquecida.Conectar();
    derrubar(esquecida);
  }
  // The destructor ran on a connection already cut by the server. The open connection still reads
  // an empty table, so that insert was not written either.
  EXPECT_EQ(Codigos(banco), std::vector<Banco::Linha>{});
}

}  // namespace
}  // namespace caldoria::firebird
