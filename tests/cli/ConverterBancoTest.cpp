#include <gtest/gtest.h>

#include <filesystem>

#include "cli/Processo.h"
#include "platform/firebird/Banco.h"
#include "platform/text/Windows1252.h"
#include "support/BancoDeTeste.h"
#include "support/ServidorDeTeste.h"

namespace caldoria::teste {
namespace {

const std::string kLista = CALDORIA_SOURCE_DIR "/samples/produtos.csv";

std::vector<firebird::Banco::Linha> Tabela(firebird::Banco& banco) {
  auto linhas = banco.Consultar("SELECT * FROM PRODUTO ORDER BY CODPROD");
  banco.Confirmar();
  return linhas;
}

// The embedded engine lets one process hold a file: the test lets go of it while the program runs.
Saida ConverterEm(BancoDeTeste& banco, std::vector<std::string> mais = {}) {
  banco.Conexao().Desconectar();
  std::vector<std::string> palavras = {"converter", "--planilha", kLista, "--banco", banco.Caminho()};
  palavras.insert(palavras.end(), mais.begin(), mais.end());
  Saida saida = Executar(palavras);
  banco.Conexao().Conectar();
  return saida;
}

TEST(ConverterBanco, GravaAListaDeExemploNumBancoReal) {
  BancoDeTeste banco;
  banco.Conexao().Executar("INSERT INTO PRODUTO (CODPROD, DESCRICAO) VALUES ('900000', 'antigo')");
  banco.Conexao().Confirmar();
  const Saida saida = ConverterEm(banco);
  ASSERT_EQ(saida.codigo, 0) << saida.err;
  EXPECT_EQ(saida.out, "Conversão concluída com sucesso!\nProdutos gravados: 12\n");
  const auto linhas = banco.Conexao().Consultar(
      "SELECT CODPROD, DESCRICAO, PRECO FROM PRODUTO WHERE CODPROD IN ('000001', '000006', '000007', "
      "'000012') "
      "ORDER BY CODPROD");
  EXPECT_EQ(linhas,
            (std::vector<firebird::Banco::Linha>{{"000001", "Parafuso sextavado 1/4\" x 2\"", "0.35"},
                                                 {"000006", Win1252("Água sanitária D'ÁGUA 2L"), "8.49"},
                                                 {"000007", "Mangueira de jardim 15m", "0"},
                                                 {"000012", Win1252("Lixa d'água grão 220"), "1.8"}}));
  EXPECT_EQ(Tabela(banco.Conexao()).size(), 12u);
}

TEST(ConverterBanco, OScriptDaOpcaoSqlDaAMesmaTabelaQueUmaRodadaDireta) {
  BancoDeTeste direto, porScript;
  ASSERT_EQ(ConverterEm(direto).codigo, 0);

  const std::string script = porScript.Pasta() + "/rodada.sql";
  const Saida gerado = Executar({"converter", "--planilha", kLista, "--sql", script});
  ASSERT_EQ(gerado.codigo, 0) << gerado.err;
  // The script goes through the client library by Firebird's own tool.
  porScript.Conexao().Desconectar();
  const std::string comando = "isql-fb -q -bail -i '" + script + "' '" + porScript.Caminho() + "' 2>&1";
  FILE* isql = popen(comando.c_str(), "r");
  std::string respostas;
  for (char bloco[512]; std::fgets(bloco, sizeof bloco, isql);) respostas += bloco;
  ASSERT_EQ(pclose(isql), 0) << respostas;
  porScript.Conexao().Conectar();

  const auto esperado = Tabela(direto.Conexao());
  EXPECT_EQ(esperado.size(), 12u);
  EXPECT_EQ(Tabela(porScript.Conexao()), esperado);
}

TEST(ConverterBanco, UmaPastaXlsxDaOsMesmosProdutosQueOCsvDaMesmaLista) {
  BancoDeTeste doCsv;
  ASSERT_EQ(ConverterEm(doCsv).codigo, 0);
  // Number cells read with the locale's separator, and the prices come out the same under any.
  for (const char* local : {"LC_ALL=pt_BR.UTF-8", "LC_ALL=en_US.UTF-8", "LC_ALL=C"}) {
    BancoDeTeste doXlsx;
    doXlsx.Conexao().Desconectar();
    const Saida saida =
        Executar({"converter", "--planilha", CALDORIA_AMOSTRA_XLSX, "--banco", doXlsx.Caminho()}, {local});
    ASSERT_EQ(saida.codigo, 0) << local << saida.err;
    doXlsx.Conexao().Conectar();
    EXPECT_EQ(Tabela(doXlsx.Conexao()), Tabela(doCsv.Conexao())) << local;
  }
}

TEST(ConverterBanco, ServidorEmLoopbackComSenhaCertaEErrada) {
  CALDORIA_EXIGIR_SERVIDOR(servidor);
  const std::string pasta = servidor.NovaPasta();
  const std::string nome = servidor.host + ":" + pasta + "/loja.fdb";
  firebird::CriarBanco(nome, "SYSDBA", servidor.senha, LerTexto(CALDORIA_SOURCE_DIR "/sql/produto.sql"));
  const std::vector<std::string> palavras = {"converter", "--planilha", kLista, "--banco", nome};

  const Saida errada = Executar(palavras, {"ISC_PASSWORD=nao-e-esta"});
  EXPECT_EQ(errada.codigo, 1);
  EXPECT_EQ(errada.err.rfind("Houve um erro ao realizar a conversão. Motivo: \n"
                             "O servidor recusou o usuário 'SYSDBA' ou a senha.\n",
                             0),
            0u)
      << errada.err;
  EXPECT_EQ(errada.err.find("nao-e-esta"), std::string::npos);

  const Saida certa = Executar(palavras, {"ISC_PASSWORD=" + servidor.senha});
  EXPECT_EQ(certa.codigo, 0) << certa.err;
  EXPECT_EQ(certa.out, "Conversão concluída com sucesso!\nProdutos gravados: 12\n");
  {
    firebird::Banco banco;
    banco.DefinirNome(nome);
    banco.DefinirSenha(servidor.senha);
    banco.Conectar();
    EXPECT_EQ(Tabela(banco).size(), 12u);
  }
  std::filesystem::remove_all(pasta);
}

}  // namespace
}  // namespace caldoria::teste
