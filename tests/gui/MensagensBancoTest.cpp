#include <QRegularExpression>
#include <functional>

#include "gui/JanelaDeTeste.h"
#include "support/CriarBanco.h"
#include "support/PortasDeTeste.h"
#include "support/Retransmissor.h"
#include "support/ServidorDeTeste.h"

namespace caldoria::test {
namespace {

using Tipo = window::Dialogos::Tipo;

QStringList LinhasDaCaixa(const QString& texto) {
  return texto.split(QRegularExpression(QStringLiteral("[\r\n]")));
}

class MensagensBancoTest : public JanelaTest {
 protected:
  // The database chosen through its dialog is refused: one error box, the operator's line first
  // and the engine's last, and the tool left disconnected, so a run writes nothing.
  void EscolherERecusar(const std::string& nome, const std::string& linha, const std::string& motor) {
    const size_t antes = dialogos.caixas.size();
    EscolherBanco(nome);
    ASSERT_EQ(dialogos.caixas.size(), antes + 1);
    EXPECT_EQ(dialogos.caixas.back().tipo, Tipo::Erro);
    const QStringList linhas = LinhasDaCaixa(dialogos.caixas.back().texto);
    EXPECT_EQ(linhas.front(), Q(linha.c_str())) << dialogos.caixas.back().texto.toStdString();
    EXPECT_EQ(linhas.back(), Q(motor.c_str())) << dialogos.caixas.back().texto.toStdString();
  }
};

// Each database a run cannot write, chosen in the window as the operator does.
TEST_F(MensagensBancoTest, BancoQueUmaConversaoNaoGravaEhRecusadoAoEscolher) {
  banco.Conexao().Executar("INSERT INTO PRODUTO (CODPROD, DESCRICAO) VALUES ('900000', 'antigo')");
  banco.Conexao().Confirmar();
  EscolherPlanilha(Lista({{"Novo", "1"}}));
  const std::string pasta = banco.Pasta();
  const std::string semProduto = pasta + "/outro.fdb";
  CriarBanco(semProduto, "SYSDBA", "", "CREATE TABLE CLIENTE (NOME VARCHAR(10))");
  const std::string versao4 = pasta + "/versao4.fdb";
  CriarBanco(versao4, "SYSDBA", "", "");
  MudarEstruturaEmDisco(versao4, 13, 0);
  const PortaFechada fechada;
  const ServidorQueRecusa recusa(ServidorQueRecusa::Modo::Fechar);
  struct Caso {
    std::string nome, banco, usuario, linha, motor;
  };
  const std::vector<Caso> casos = {
      {"sem a tabela PRODUTO", semProduto, "",
       "O banco de dados '" + semProduto +
           "' não tem a tabela PRODUTO: é um banco do Firebird, mas não o do Ventora. Escolha o banco de "
           "dados "
           "do Ventora.",
       "At line 1, column 23"},
      {"usuário sem direito", banco.Caminho(), "CALDORIA_SEM_DIREITO",
       "O usuário 'CALDORIA_SEM_DIREITO' não tem permissão para ler (SELECT) os registros da tabela PRODUTO "
       "do "
       "banco de dados '" +
           banco.Caminho() +
           "'. Peça ao administrador do banco de dados as permissões de que a conversão precisa nessa "
           "tabela: "
           "SELECT, DELETE e INSERT.",
       "no permission for SELECT access to TABLE PRODUTO"},
      {"de outra versão do Firebird", versao4, "",
       "O banco de dados '" + versao4 +
           "' foi criado pelo Firebird 4.0 (estrutura em disco 13.0), e o Firebird 3.0 deste programa não o "
           "abre. Um servidor Firebird 4.0 o abre: escolha-o nesse servidor, como servidor:caminho "
           "(localhost:" +
           versao4 + ", se o servidor for esta máquina).",
       "unsupported on-disk structure for file " + versao4 + "; found 13.0, support 12.2"},
      {"servidor desconhecido", "caldoria.invalid:/ventora.fdb", "",
       "O servidor 'caldoria.invalid' não foi encontrado na rede. Confira o nome do servidor (o que vem "
       "antes de "
       "':') e a conexão com a rede.",
       "The specified name was not found in the hosts file or Domain Name Services."},
      {"porta fechada", fechada.Host() + ":/ventora.fdb", "",
       "O servidor '" + fechada.Host() +
           "' não atende: nenhum Firebird escuta nesse endereço e porta, ou um firewall o impede. Confira o "
           "nome e "
           "a porta do servidor e se o Firebird está em execução nele.",
       "Failed to establish a connection."},
      {"servidor que recusa", recusa.Host() + ":/ventora.fdb", "",
       "O servidor '" + recusa.Host() +
           "' recusou a conexão: o programa que atende nesse endereço e porta não é um servidor Firebird, ou "
           "não "
           "aceita este. Confira o nome e a porta do servidor.",
       "connection rejected by remote interface"},
  };
  BancoDeTeste bom;                      // connected to before each: a refusal leaves it too
  setenv("ISC_PASSWORD", "nenhuma", 1);  // the servers are asked nothing
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    EscolherBanco(bom.Caminho());
    ASSERT_EQ(dialogos.caixas.size(), 0u) << dialogos.caixas.front().texto.toStdString();
    if (!caso.usuario.empty()) configuracoes.setValue("banco/usuario", QString::fromStdString(caso.usuario));
    EscolherERecusar(caso.banco, caso.linha, caso.motor);
    configuracoes.remove("banco/usuario");
    Converter();
    // Refused, the database is not connected: the run asks for one before it reads anything.
    ASSERT_EQ(dialogos.caixas.size(), 2u);
    EXPECT_EQ(dialogos.caixas.back(),
              (DialogosRespondidos::Caixa{Tipo::Alerta,
                                          QStringLiteral("Favor escolher o banco de dados do Ventora!")}));
    dialogos.caixas.clear();
  }
  unsetenv("ISC_PASSWORD");
  EXPECT_EQ(Produtos(banco.Conexao()), (std::vector<firebird::Banco::Linha>{{"900000", "antigo"}}));
  EXPECT_TRUE(Produtos(bom.Conexao()).empty());

  // Read-only mode is set by Firebird's own tool, which needs the file to itself.
  banco.Conexao().Desconectar();
  janela.reset();
  PorSomenteLeitura(banco.Caminho());
  AbrirJanela();
  EscolherERecusar(banco.Caminho(),
                   "O banco de dados '" + banco.Caminho() +
                       "' está no modo somente leitura: nada pode ser gravado nele. Peça ao administrador do "
                       "banco de dados que o ponha de volta em leitura e escrita (gfix -mode read_write).",
                   "attempted update on read-only database");
}

// A server connection lost after the database was chosen is opened again by the next run; lost
// during the run, it fails the run with the lost connection's line, the engine's text last.
TEST_F(MensagensBancoTest, ConexaoQueCaiAntesDaConversao) {
  CALDORIA_EXIGIR_SERVIDOR(servidor);
  const BancoNoServidor loja(servidor, "janela.fdb");
  Retransmissor retransmissor(servidor.host);
  setenv("ISC_PASSWORD", servidor.senha.c_str(), 1);
  EscolherBanco(retransmissor.Host() + ":" + loja.Caminho());
  unsetenv("ISC_PASSWORD");
  EscolherPlanilha(Lista({{"Novo", "1"}}));
  ASSERT_TRUE(dialogos.caixas.empty()) << dialogos.caixas.front().texto.toStdString();
  // Cut before the run: the run opens the connection again and converts.
  retransmissor.Cortar();
  Converter();
  ASSERT_EQ(dialogos.caixas.size(), 1u);
  EXPECT_EQ(dialogos.caixas[0].tipo, Tipo::Informacao) << dialogos.caixas[0].texto.toStdString();
  dialogos.caixas.clear();
  // Cut while the operator reads the confirmation, once every row is checked: the run fails with the
  // lost connection's line, and nothing is written.
  dialogos.aoPerguntar = [&](const DialogosRespondidos::Pergunta&) { retransmissor.Cortar(); };
  EscolherPlanilha(Lista({{"Outro", "2"}, {"Mais um", "3"}}));
  Converter();
  dialogos.aoPerguntar = nullptr;
  ASSERT_EQ(dialogos.caixas.size(), 1u);
  EXPECT_EQ(dialogos.caixas[0].tipo, Tipo::Erro);
  const QStringList linhas = LinhasDaCaixa(dialogos.caixas[0].texto);
  ASSERT_GE(linhas.size(), 3);
  EXPECT_EQ(linhas[0], Q("Houve um erro ao realizar a conversão. Motivo: "));
  EXPECT_EQ(linhas[1],
            Q(("A conexão com o servidor '" + retransmissor.Host() +
               "' caiu: o servidor a encerrou ou a rede falhou. Confira a rede e o servidor e tente de "
               "novo.")
                  .c_str()));
  EXPECT_EQ(linhas.back(), Q("Error reading data from the connection."));
  janela.reset();
  firebird::Banco direto;
  direto.DefinirNome(loja.Nome());
  direto.DefinirSenha(servidor.senha);
  direto.Conectar();
  EXPECT_EQ(Produtos(direto), (std::vector<firebird::Banco::Linha>{{"000001", "Novo"}}));
  direto.Desconectar();
}

}  // namespace
}  // namespace caldoria::test
