/*
 * Converts small product lists into a real Firebird database and compares the PRODUTO table, the
 * returned result and what the recorded screen was shown. A typical test seeds and commits old
 * products, reads them as a snapshot, runs the conversion and reads the table again. RodadaTest
 * calls ExecutarRodada directly with a sheet reader and a destination, while RodadaComCopiaTest
 * goes through Controlador, which also keeps copies of the replaced products. The lists have eight
 * heading rows, so product n stands on row n + 8 and gets n in six digits as its code: the 50th is
 * on row 58 with code 000050.
 */
#include <gtest/gtest.h>
#include <xlsxwriter.h>
#include <algorithm>

#include <filesystem>
#include <fstream>

#include "controller/Controlador.h"
#include "controller/ExecucaoConversao.h"
#include "conversion/DestinoFirebird.h"
#include "conversion/TConverteProduto.h"
#include "platform/firebird/Banco.h"
#include "platform/text/Windows1252.h"
#include "support/ApresentacaoGravada.h"
#include "support/BancoDeTeste.h"
#include "support/ListaDeProdutos.h"

namespace caldoria {
namespace {

using test::ApresentacaoGravada;
using test::BancoDeTeste;

// GoogleTest builds the fixture anew for each test, so no test sees another's products, table or
// recorded messages.
class RodadaTest : public ::testing::Test {
 protected:
  // Each call writes to the same path, so a list has to be converted before the next one is made.
  std::string Lista(const std::vector<std::pair<std::string, std::string>>& produtos) {
    return test::GravarListaDeProdutos(banco.Pasta() + "/lista.csv", produtos);
  }

  // Reads up to the sheet's last used row, passed on as text: a list of four products ends at
  // "12".
  ResultadoConversao Rodar(const std::string& lista) {
    TDMCotrolaExcel excel;
    excel.AbrirPlanilha(lista);
    excel.ObterAbas();
    excel.LiberarAbas();
    excel.SelecionarAba(1);
    DestinoFirebird destino(banco.Conexao());
    return ExecutarRodada(excel, 1, std::to_string(excel.UltimaLinha()), tabela, destino, tela);
  }

  // CODPROD, DESCRICAO and PRECO of every product, in code order.
  std::vector<firebird::Banco::Linha> Produtos(firebird::Banco& conexao) {
    auto linhas = conexao.Consultar("SELECT CODPROD, DESCRICAO, PRECO FROM PRODUTO ORDER BY CODPROD");
    // Ends the transaction the query ran in, so that the next call starts a new one and can see
    // what another connection has committed since.
    conexao.Confirmar();
    return linhas;
  }

  // The codes are pasted into the statement as they are, so they must hold no quote. The commit
  // keeps these rows out of the run's own transaction: a rollback there cannot take them along.
  void Semear(const std::vector<std::string>& codigos) {
    for (const auto& c : codigos)
      banco.Conexao().Executar("INSERT INTO PRODUTO (CODPROD, DESCRICAO, PRECO) VALUES ('" + c +
                               "', 'antigo', 1)");
    banco.Conexao().Confirmar();
  }

  BancoDeTeste banco;
  TabelaMemoria tabela{"cdsTabelaTemp"};
  ApresentacaoGravada tela;
};

// Values compare as text, so a price is written the way the database gives it back: 12.50 in the
// list is "12.5" here.
firebird::Banco::Linha L(std::string cod, std::string desc, std::string preco) {
  return {std::move(cod), std::move(desc), std::move(preco)};
}

// Of the two old codes, 999999 has to vanish and 000001 is used again, which works only if the old
// rows are deleted before the new ones are inserted. The list also covers a trimmed description,
// one of 60 characters cut to 50, a decimal comma, a blank price that becomes 0 and a price with
// spaces around it.
TEST_F(RodadaTest, GravaExatamenteOsProdutosDaLista) {
  Semear({"999999", "000001"});
  const auto resultado = Rodar(Lista({{"  Parafuso  ", "12.50"},
                                      {Win1252("Água D'ÁGUA"), "1,5"},
                                      {std::string(60, 'x'), ""},
                                      {"Prego", " 3.5 "}}));
  ASSERT_TRUE(resultado.sucesso) << resultado.mensagem;
  EXPECT_EQ(resultado.produtos, 4);
  EXPECT_EQ(tela.caixas,
            std::vector<std::string>{"Informacao: " +
                                     Win1252("Conversão concluída com sucesso!\r4 produtos gravados.")});
  EXPECT_EQ(Produtos(banco.Conexao()),
            (std::vector<firebird::Banco::Linha>{
                L("000001", "Parafuso", "12.5"), L("000002", Win1252("Água D'ÁGUA"), "1.5"),
                L("000003", std::string(50, 'x'), "0"), L("000004", "Prego", "3.5")}));
  // Every column the mapping does not set holds the record's default.
  const auto linhas = banco.Conexao().Consultar(
      "SELECT TIPOPROD, ATIVO, PRODBLOQUEADO, UNIDADEENT, UNIDADESAIDA, CODTIPOPRODUTO, CONTROLESERIE, "
      "PRECO2, GRADE, DT_CADASTRO, DATA_ULT_ENT1, FRACIONADO, MULTDIVIDE FROM PRODUTO WHERE CODPROD = "
      "'000002'");
  // NULL and empty text are told apart here: the two dates come back as nullopt, but
  // CONTROLESERIE, FRACIONADO and MULTDIVIDE as empty strings.
  EXPECT_EQ(linhas, (std::vector<firebird::Banco::Linha>{{"R", "S", "N", "UN", "UN", "00", "", "0", "0",
                                                          std::nullopt, std::nullopt, "", ""}}));
  // The progress ends cleared.
  EXPECT_EQ(tela.fase, "");
  EXPECT_EQ(tela.status, "");
  EXPECT_EQ(tela.posicao, 0);
  // The last count shown is the last product's; the steps after it clear it.
  const auto ultimo = std::find_if(tela.statusVistos.rbegin(), tela.statusVistos.rend(),
                                   [](const std::string& s) { return !s.empty(); });
  // Stops the test when no count was shown, since the end iterator must not be dereferenced below.
  ASSERT_NE(ultimo, tela.statusVistos.rend());
  // The count is of products but the total is the last row read: 4 products, 8 + 4 = 12 rows.
  EXPECT_EQ(*ultimo, "Processando Registro 4 de 12");
}

// The bad price is in the first product and the good one after it must not be written either. With
// a single refusal the message takes its singular form.
TEST_F(RodadaTest, PrecoInvalidoNoPrimeiroProdutoDeixaATabelaComoEstava) {
  Semear({"000007", "000008"});
  const auto antes = Produtos(banco.Conexao());
  const auto resultado = Rodar(Lista({{"A", "R$ 5"}, {"B", "1"}}));
  EXPECT_FALSE(resultado.sucesso);
  EXPECT_EQ(
      resultado.mensagem,
      Win1252("Houve um erro ao realizar a conversão. Motivo: \rA planilha tem 1 valor que não pode ser "
              "gravado; nenhum produto foi apagado. Corrija-o na planilha e converta de novo:\n"
              "Linha 9, coluna F, 'R$ 5': o preço não é um número (escreva-o como 12,50)."));
  EXPECT_EQ(tela.caixas, std::vector<std::string>{"Erro: " + resultado.mensagem});
  EXPECT_EQ(Produtos(banco.Conexao()), antes);
  EXPECT_FALSE(banco.Conexao().TransacaoAberta());
  EXPECT_EQ(tela.fase, "");
  EXPECT_EQ(tela.posicao, 0);
}

// The files a folder holds, however deep; none when it is not there.
size_t ArquivosEm(const std::string& pasta) {
  // The iterator's constructor throws for a folder that does not exist.
  if (!std::filesystem::exists(pasta)) return 0;
  size_t n = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(pasta)) n += !e.is_directory();
  return n;
}

// The run as the window and the command line make it, with the copy of the replaced products.
class RodadaComCopiaTest : public RodadaTest {
 protected:
  // The database and the list must both be set before Converter. The fixture's connection stays
  // open beside the controller, which sees the seeded products because Semear has committed them.
  // No confirmation is set, so the run goes ahead without a question.
  ResultadoConversao Converter(const std::string& lista) {
    Controlador controlador(tela);
    controlador.DefinirDiretorioDeCopias(copias);
    controlador.AbrirBanco(banco.Caminho());
    controlador.ListarPlanilhas(lista);
    return controlador.Converter(1, std::nullopt);
  }
  // The base class is built first, so banco already has its folder when this path is made.
  const std::string copias = banco.Pasta() + "/copias";
};

// Every value the mapping or its statement refuses is found in one run, row by row and in sheet
// order, before anything is deleted: the table keeps its products exactly and no copy is kept. What
// the record takes (a blank price, one that rounds to zero, a NUL its steps cut or trim away) passes.
TEST_F(RodadaComCopiaTest, TodasAsRecusasNumaRodadaENadaApagado) {
  Semear({"000007", "000008", "123456"});
  const auto antes = Produtos(banco.Conexao());
  // The length is given because a plain literal would end at the NUL and leave just "a".
  const std::string nul("a\0b", 3);
  // The nine products stand on rows 9 to 17. Rows 10, 12, 14 and 16 give one refusal each and row
  // 17 gives two, its description in column C before its price in column F, which makes six.
  const auto resultado = Converter(Lista({{"ok", "1,5"},
                                          {"A", "abc"},
                                          {"ok", ""},
                                          {"B", "1.234,50"},
                                          {std::string(55, 'x') + '\0', "1e-999"},
                                          {nul, "2"},
                                          {std::string("fim\0", 4), " 3.5 "},
                                          {"C\\D", "R$\t5"},
                                          {nul, "1e999"}}));
  EXPECT_FALSE(resultado.sucesso);
  EXPECT_EQ(resultado.mensagem,
            Win1252("Houve um erro ao realizar a conversão. Motivo: \rA planilha tem 6 valores que não podem "
                    "ser gravados; nenhum produto foi apagado. Corrija-os na planilha e converta de novo:\n"
                    "Linha 10, coluna F, 'abc': o preço não é um número (escreva-o como 12,50).\n"
                    "Linha 12, coluna F, '1.234,50': o preço não é um número (escreva-o como 12,50).\n"
                    "Linha 14, coluna C, 'a\\0b': o texto tem o caractere nulo (código 0), que o banco de "
                    "dados não grava.\n"
                    "Linha 16, coluna F, 'R$\\t5': o preço não é um número (escreva-o como 12,50).\n"
                    "Linha 17, coluna C, 'a\\0b': o texto tem o caractere nulo (código 0), que o banco de "
                    "dados não grava.\n"
                    "Linha 17, coluna F, '1e999': o preço não é um número (escreva-o como 12,50)."));
  EXPECT_EQ(tela.caixas, std::vector<std::string>{"Erro: " + resultado.mensagem});
  EXPECT_EQ(Produtos(banco.Conexao()), antes);
  EXPECT_EQ(ArquivosEm(copias), 0u);
  EXPECT_EQ(tela.fase, "");
  EXPECT_EQ(tela.posicao, 0);

  // The same list without the refused rows goes through, with the values the check let pass.
  const auto aceita = Converter(Lista({{"ok", "1,5"},
                                       {"ok", ""},
                                       {std::string(55, 'x') + '\0', "1e-999"},
                                       {std::string("fim\0", 4), " 3.5 "}}));
  ASSERT_TRUE(aceita.sucesso) << aceita.mensagem;
  EXPECT_EQ(Produtos(banco.Conexao()),
            (std::vector<firebird::Banco::Linha>{L("000001", "ok", "1.5"), L("000002", "ok", "0"),
                                                 L("000003", std::string(50, 'x'), "0"),
                                                 L("000004", "fim", "3.5")}));
  // The refused run left no copy, so this one comes from the accepted run.
  EXPECT_EQ(ArquivosEm(copias), 1u);
}

// However many rows are refused, the first hundred are listed and the rest counted.
TEST_F(RodadaComCopiaTest, AsCemPrimeirasRecusasListadasEAsOutrasContadas) {
  Semear({"000001"});
  const auto antes = Produtos(banco.Conexao());
  // The cases stand around the limit of one hundred: 150 leaves 50 to count in the plural, 101
  // leaves one in the singular, and 100 leaves none, so the closing line is absent.
  const struct {
    int recusas;
    const char* cabecalho;
    std::optional<std::string> fim;  // the last line, after the hundredth refusal
  } casos[] = {{150, "A planilha tem 150 valores que não podem ser gravados", "e mais 50 valores recusados."},
               {101, "A planilha tem 101 valores que não podem ser gravados", "e mais 1 valor recusado."},
               {100, "A planilha tem 100 valores que não podem ser gravados", std::nullopt}};
  for (const auto& caso : casos) {
    // Every 16th product has a good price.
    std::vector<std::pair<std::string, std::string>> lista;
    // Adds products until the wanted number of bad prices is reached. The good ones between them
    // make the refusal's number and the product's number drift apart: 100 refusals take 106
    // products, 150 take 159.
    for (int i = 1, ruins = 0; ruins < caso.recusas; ++i) {
      const bool bom = i % 16 == 0;
      ruins += !bom;
      lista.push_back({"P" + std::to_string(i), bom ? "1" : "x" + std::to_string(i)});
    }
    const auto resultado = Converter(Lista(lista));
    EXPECT_FALSE(resultado.sucesso);
    std::vector<std::string> linhas;
    // Splits the message into lines, starting after the carriage return that ends its opening. If
    // there is none, npos + 1 wraps to 0 and the loop does not start. On the last line fim is
    // npos, so substr takes all that is left, and the break comes before fim + 1 could wrap.
    for (size_t inicio = resultado.mensagem.find('\r') + 1, fim; inicio != 0; inicio = fim + 1) {
      fim = resultado.mensagem.find('\n', inicio);
      linhas.push_back(resultado.mensagem.substr(inicio, fim - inicio));
      if (fim == std::string::npos) break;
    }
    // One heading and a hundred refusals make 101 lines, and the closing count makes 102. The test
    // must stop here on a mismatch, as fixed indexes are read below.
    ASSERT_EQ(linhas.size(), caso.fim ? 102u : 101u) << caso.recusas;
    // Compares up to the semicolon, the part that holds the number of refusals.
    EXPECT_EQ(linhas[0].substr(0, linhas[0].find(';')), Win1252(caso.cabecalho));
    EXPECT_EQ(linhas[1], Win1252("Linha 9, coluna F, 'x1': o preço não é um número (escreva-o como 12,50)."));
    // The 100th refusal is the 106th product: 6 of the first 106 have a good price.
    EXPECT_EQ(linhas[100],
              Win1252("Linha 114, coluna F, 'x106': o preço não é um número (escreva-o como 12,50)."));
    if (caso.fim) {
      EXPECT_EQ(linhas[101], *caso.fim);
    }
    EXPECT_EQ(Produtos(banco.Conexao()), antes);
    EXPECT_EQ(ArquivosEm(copias), 0u);
  }
}

// The preliminary check cannot know of this constraint, so the failure comes from the engine after
// the deletion and has to be undone by a rollback.
TEST_F(RodadaTest, ErroDoBancoNumProdutoPosteriorDesfazTudo) {
  Semear({"000001"});
  // The shop's database refuses what this one would take: a constraint on the description.
  banco.Conexao().Executar("ALTER TABLE PRODUTO ADD CONSTRAINT SEM_X CHECK (DESCRICAO <> 'proibido')");
  // Firebird puts the constraint into force at the commit. The seeded row passes it, its
  // description being 'antigo'.
  banco.Conexao().Confirmar();
  const auto antes = Produtos(banco.Conexao());
  std::vector<std::pair<std::string, std::string>> lista(60, {"ok", "1"});
  // Index 49 is the 50th product, on row 58, with good rows before and after it.
  lista[49] = {"proibido", "2"};
  const auto resultado = Rodar(Lista(lista));
  EXPECT_FALSE(resultado.sucesso);
  EXPECT_NE(resultado.mensagem.find("SEM_X"), std::string::npos) << resultado.mensagem;
  EXPECT_NE(resultado.mensagem.find("\nLinha 58 da planilha."), std::string::npos) << resultado.mensagem;
  EXPECT_EQ(Produtos(banco.Conexao()), antes);
}

// A second connection is needed because the run's own connection would see its uncommitted
// changes.
TEST_F(RodadaTest, OutraConexaoVeOsProdutosAntigosAteOCommit) {
  Semear({"000100", "000200"});
  firebird::Banco outra;
  outra.DefinirNome(banco.Caminho());
  outra.Conectar();
  const auto antes = Produtos(outra);

  // Watch from the other connection while the run is between its last insert and its commit.
  struct Espiao : DestinoFirebird {
    using DestinoFirebird::DestinoFirebird;
    // Looks at the table at the last moment before the commit, then hands over to the real one.
    // Without the call to the base class the run would leave its changes uncommitted.
    void Confirmar() override {
      visto = espiar();
      DestinoFirebird::Confirmar();
    }
    // Set after construction, since the inherited constructors take no such argument.
    std::function<std::vector<firebird::Banco::Linha>()> espiar;
    std::vector<firebird::Banco::Linha> visto;
  } destino(banco.Conexao());
  destino.espiar = [&] { return Produtos(outra); };

  TDMCotrolaExcel excel;
  excel.AbrirPlanilha(Lista({{"novo", "1"}}));
  excel.ObterAbas();
  const auto resultado = ExecutarRodada(excel, 1, "9", tabela, destino, tela);
  ASSERT_TRUE(resultado.sucesso) << resultado.mensagem;
  // By then the old rows are deleted and the new one inserted, yet the other connection still
  // reads the old ones.
  EXPECT_EQ(destino.visto, antes);
  EXPECT_EQ(Produtos(outra), std::vector<firebird::Banco::Linha>{L("000001", "novo", "1")});
}

// Pasted into a statement, the first text would close its literal and start a DELETE. Finding all
// three rows with their descriptions unchanged shows that they were taken as values.
TEST_F(RodadaTest, TextoComAspasESqlEGravadoComoEscrito) {
  Semear({"000050"});
  const std::string perigosos[] = {"'); DELETE FROM PRODUTO; --", "O'Brien \"aspas\" ''", "a;b -- c /* d */"};
  const auto resultado = Rodar(Lista({{perigosos[0], "1"}, {perigosos[1], "2"}, {perigosos[2], "3"}}));
  ASSERT_TRUE(resultado.sucesso) << resultado.mensagem;
  EXPECT_EQ(Produtos(banco.Conexao()), (std::vector<firebird::Banco::Linha>{L("000001", perigosos[0], "1"),
                                                                            L("000002", perigosos[1], "2"),
                                                                            L("000003", perigosos[2], "3")}));
}

// The sheet is good and the database was not connected. The failure comes back in the result, with
// the component's own text after the usual opening, and does not escape as an exception.
TEST_F(RodadaTest, SemConexaoAMensagemEDoComponente) {
  firebird::Banco desconectado;
  DestinoFirebird destino(desconectado);
  TDMCotrolaExcel excel;
  excel.AbrirPlanilha(Lista({{"A", "1"}}));
  excel.ObterAbas();
  const auto resultado = ExecutarRodada(excel, 1, "9", tabela, destino, tela);
  EXPECT_FALSE(resultado.sucesso);
  EXPECT_EQ(
      resultado.mensagem,
      Win1252("Houve um erro ao realizar a conversão. Motivo: \rCannot perform operation -- DB is not open"));
}

// The list has a product on row 9, but the last row given, 1 or 8, ends within the headings. The
// run still succeeds and deletes the old products. The seeding is done once, so the second round
// starts from an empty table.
TEST_F(RodadaTest, PlanilhaSoDeCabecalhosApagaENaoGravaNada) {
  Semear({"000001", "000002"});
  for (const char* linhas : {"1", "8"}) {
    TDMCotrolaExcel excel;
    excel.AbrirPlanilha(Lista({{"A", "1"}}));
    excel.ObterAbas();
    DestinoFirebird destino(banco.Conexao());
    const auto resultado = ExecutarRodada(excel, 1, linhas, tabela, destino, tela);
    EXPECT_TRUE(resultado.sucesso) << linhas << resultado.mensagem;
    EXPECT_EQ(resultado.produtos, 0);
    EXPECT_TRUE(Produtos(banco.Conexao()).empty());
  }
}

// Without a last row the copy counts rows without a total, from the first to the last, also past the
// last stored cell (a formatted empty row ends this sheet).
TEST_F(RodadaTest, SemUltimaLinhaACopiaContaSemTotalAteOFim) {
  const std::string caminho = banco.Pasta() + "/formatada.xlsx";
  lxw_workbook* livro = workbook_new(caminho.c_str());
  lxw_worksheet* aba = workbook_add_worksheet(livro, "Lista");
  // libxlsxwriter counts from zero: rows 0 to 9 are the sheet's rows 1 to 10, and columns 2 and 5
  // are C and F.
  for (int linha = 0; linha < 10; ++linha) {
    worksheet_write_string(aba, linha, 2, "Produto", nullptr);
    worksheet_write_number(aba, linha, 5, 1.5, nullptr);
  }
  lxw_format* negrito = workbook_add_format(livro);
  format_set_bold(negrito);
  // Without a format the library ignores a blank cell, so the bold is what makes row 14 exist in
  // the file.
  worksheet_write_blank(aba, 13, 2, negrito);
  // The file is written at this call, so it has to come before the sheet is opened.
  workbook_close(livro);

  TDMCotrolaExcel excel;
  excel.AbrirPlanilha(caminho);
  excel.ObterAbas();
  DestinoFirebird destino(banco.Conexao());
  const auto resultado = ExecutarRodada(excel, 1, std::nullopt, tabela, destino, tela);
  ASSERT_TRUE(resultado.sucesso) << resultado.mensagem;
  // Rows 9 to 14 give six products: two with text and a price, and four blank ones.
  EXPECT_EQ(resultado.produtos, 6);
  // The first 14 counts come from copying the sheet's rows, headings included.
  std::vector<std::string> copia(tela.statusVistos.begin(), tela.statusVistos.begin() + 14), esperada;
  for (int i = 1; i <= 14; ++i) esperada.push_back("Processando Registro " + std::to_string(i));
  EXPECT_EQ(copia, esperada);
  // The next step starts again at 1, and now has a total because the copy has found the last row.
  EXPECT_EQ(tela.statusVistos[14], "Processando Registro 1 de 14");
}

}  // namespace
}  // namespace caldoria
