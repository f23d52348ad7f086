#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "platform/firebird/Banco.h"
#include "platform/text/Erro.h"
#include "platform/text/Windows1252.h"
#include "support/BancoDeTeste.h"
#include "support/ServidorDeTeste.h"

namespace caldoria::firebird {
namespace {

using teste::BancoDeTeste;

std::string Mensagem(const std::function<void()>& acao) {
  try {
    acao();
  } catch (const Erro& e) {
    return e.what();
  }
  return "(nenhum erro)";
}

std::vector<Banco::Linha> Codigos(Banco& banco) {
  auto linhas = banco.Consultar("SELECT CODPROD FROM PRODUTO ORDER BY CODPROD");
  banco.Confirmar();
  return linhas;
}

TEST(Banco, MensagensDoComponenteDeBanco) {
  BancoDeTeste teste;
  Banco banco;
  EXPECT_EQ(Mensagem([&] { banco.IniciarTransacao(); }), "Cannot perform operation -- DB is not open");
  EXPECT_EQ(Mensagem([&] { banco.Executar("DELETE FROM PRODUTO"); }),
            "Cannot perform operation -- DB is not open");
  banco.DefinirNome(teste.Caminho());
  banco.Conectar();
  banco.Conectar();  // connected already: nothing happens
  EXPECT_EQ(Mensagem([&] { banco.DefinirNome(teste.Caminho()); }), "(nenhum erro)");
  EXPECT_EQ(Mensagem([&] { banco.DefinirNome("/tmp/outro.fdb"); }),
            "Cannot perform operation -- DB is currently open");
  EXPECT_EQ(banco.Nome(), teste.Caminho());
  banco.Desconectar();
  EXPECT_FALSE(banco.Conectado());
  banco.DefinirNome("/tmp/outro.fdb");
}

TEST(Banco, ExecutarAbreUmaTransacaoEADeixaAberta) {
  BancoDeTeste teste;
  Banco& banco = teste.Conexao();
  Banco outra;
  outra.DefinirNome(teste.Caminho());
  outra.Conectar();

  EXPECT_FALSE(banco.TransacaoAberta());
  banco.Executar("INSERT INTO PRODUTO (CODPROD) VALUES ('000001')");
  EXPECT_TRUE(banco.TransacaoAberta());
  banco.Executar("INSERT INTO PRODUTO (CODPROD) VALUES ('000002')");
  EXPECT_TRUE(Codigos(outra).empty());  // not committed yet
  banco.Desfazer();
  EXPECT_FALSE(banco.TransacaoAberta());
  EXPECT_TRUE(Codigos(banco).empty());

  banco.IniciarTransacao();
  banco.Executar("INSERT INTO PRODUTO (CODPROD) VALUES ('000003')");
  banco.Confirmar();
  EXPECT_EQ(Codigos(outra), std::vector<Banco::Linha>{{"000003"}});
}

TEST(Banco, TextosViajamComoOsBytesDaPaginaDeCodigo) {
  BancoDeTeste teste;
  Banco& banco = teste.Conexao();
  const std::string descricao = Win1252("D'ÁGUA ção € ‰ «»");
  std::string literal;
  for (char c : descricao) literal += c == '\'' ? std::string("''") : std::string(1, c);
  banco.Executar("INSERT INTO PRODUTO (CODPROD, DESCRICAO, PRECO, GRADE) VALUES ('1', '" + literal +
                 "', 12.5, -3)");
  banco.Confirmar();
  const auto linhas = banco.Consultar("SELECT DESCRICAO, PRECO, GRADE, DT_CADASTRO FROM PRODUTO");
  EXPECT_EQ(linhas, (std::vector<Banco::Linha>{{descricao, "12.5", "-3", std::nullopt}}));
}

TEST(Banco, ErrosTrazemOTextoDaBiblioteca) {
  BancoDeTeste teste;
  Banco& banco = teste.Conexao();
  const std::string tabela = Mensagem([&] { banco.Executar("DELETE FROM NAO_EXISTE"); });
  EXPECT_NE(tabela.find("Table unknown\nNAO_EXISTE"), std::string::npos) << tabela;
  banco.Desfazer();
  banco.Executar("INSERT INTO PRODUTO (CODPROD) VALUES ('000001')");
  const std::string chave =
      Mensagem([&] { banco.Executar("INSERT INTO PRODUTO (CODPROD) VALUES ('000001')"); });
  EXPECT_NE(chave.find("PK_PRODUTO"), std::string::npos) << chave;
  EXPECT_TRUE(banco.TransacaoAberta());  // a failed statement leaves the transaction to the caller
  const std::string longo =
      Mensagem([&] { banco.Executar("INSERT INTO PRODUTO (CODPROD) VALUES ('1234567')"); });
  EXPECT_NE(longo.find("string truncation"), std::string::npos) << longo;

  Banco inexistente;
  inexistente.DefinirNome(teste.Pasta() + "/nao-existe.fdb");
  EXPECT_NE(Mensagem([&] { inexistente.Conectar(); }).find("nao-existe.fdb"), std::string::npos);
  EXPECT_FALSE(inexistente.Conectado());
}

TEST(Banco, ArquivoPresoPorOutroProgramaTemMensagemClara) {
  BancoDeTeste teste;
  teste.Conexao().Desconectar();
  // Another process holds the file with its own embedded engine while we try.
  const std::string comando = "isql-fb -q '" + teste.Caminho() + "' >/dev/null 2>&1";
  FILE* outro = popen(comando.c_str(), "w");
  ASSERT_NE(outro, nullptr);
  std::fputs("SELECT 1 FROM RDB$DATABASE;\n", outro);
  std::fflush(outro);
  std::string mensagem;
  for (int tentativa = 0; tentativa < 50; ++tentativa) {  // until the other program has the file
    Banco banco;
    banco.DefinirNome(teste.Caminho());
    mensagem = Mensagem([&] { banco.Conectar(); });
    if (mensagem != "(nenhum erro)") break;
    banco.Desconectar();
    usleep(100000);
  }
  pclose(outro);
  EXPECT_EQ(
      mensagem.rfind(
          Win1252("O banco de dados '") + teste.Caminho() + Win1252("' está em uso por outro programa."), 0),
      0u)
      << mensagem;
}

TEST(Banco, ServidorEmLoopbackComSenha) {
  CALDORIA_EXIGIR_SERVIDOR(servidor);
  const std::string pasta = servidor.NovaPasta();
  const std::string nome = servidor.host + ":" + pasta + "/servidor.fdb";
  CriarBanco(nome, "SYSDBA", servidor.senha, teste::LerTexto(CALDORIA_SOURCE_DIR "/sql/produto.sql"));

  Banco banco;
  banco.DefinirNome(nome);
  banco.DefinirSenha(servidor.senha);
  banco.Conectar();
  banco.Executar("INSERT INTO PRODUTO (CODPROD) VALUES ('000001')");
  banco.Confirmar();
  EXPECT_EQ(Codigos(banco), std::vector<Banco::Linha>{{"000001"}});
  banco.Desconectar();

  Banco errado;
  errado.DefinirNome(nome);
  errado.DefinirSenha("senha-errada");
  const std::string mensagem = Mensagem([&] { errado.Conectar(); });
  EXPECT_EQ(mensagem.rfind(Win1252("O servidor recusou o usuário 'SYSDBA' ou a senha.\n"), 0), 0u)
      << mensagem;
  EXPECT_EQ(mensagem.find("senha-errada"), std::string::npos);
  EXPECT_FALSE(errado.Conectado());
  std::filesystem::remove_all(pasta);
}

TEST(Banco, SemSenhaOServidorPedeUmaVez) {
  CALDORIA_EXIGIR_SERVIDOR(servidor);
  const std::string pasta = servidor.NovaPasta();
  const std::string nome = servidor.host + ":" + pasta + "/pedido.fdb";
  CriarBanco(nome, "SYSDBA", servidor.senha, "");
  unsetenv("ISC_PASSWORD");
  unsetenv("ISC_USER");
  Banco banco;
  banco.DefinirNome(nome);
  int pedidos = 0;
  banco.DefinirPedidoDeSenha([&]() -> std::optional<std::string> { return ++pedidos, servidor.senha; });
  banco.Conectar();
  EXPECT_EQ(pedidos, 1);
  banco.Desconectar();
  std::filesystem::remove_all(pasta);
}

}  // namespace
}  // namespace caldoria::firebird
