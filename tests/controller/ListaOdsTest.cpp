#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <string>
#include <utility>
#include <vector>

#include "controller/ExecucaoConversao.h"
#include "conversion/DestinoFirebird.h"
#include "platform/firebird/Banco.h"
#include "platform/text/Windows1252.h"
#include "platform/workbook/ods/EscritorOds.h"
#include "support/ApresentacaoGravada.h"
#include "support/BancoDeTeste.h"

namespace caldoria {
namespace {

using Produtos = std::vector<std::pair<std::string, std::string>>;  // description and price, UTF-8

// The list as Excel saves it: the same cells, the prices that are numbers as numbers.
std::string GravarXlsx(const std::string& caminho, const Produtos& produtos) {
  lxw_workbook* livro = workbook_new(caminho.c_str());
  lxw_worksheet* aba = workbook_add_worksheet(livro, "Produtos");
  for (lxw_row_t linha = 0; linha < 8; ++linha)
    worksheet_write_string(aba, linha, 0, ("Cabecalho " + std::to_string(linha + 1)).c_str(), nullptr);
  lxw_row_t linha = 8;
  for (const auto& [descricao, preco] : produtos) {
    for (const auto& [coluna, texto] : {std::pair{0, "c1"}, {1, "c2"}, {3, "c4"}, {4, "c5"}})
      worksheet_write_string(aba, linha, coluna, texto, nullptr);
    worksheet_write_string(aba, linha, 2, descricao.c_str(), nullptr);
    const bool numero = !preco.empty() && preco.find_first_not_of("0123456789.") == std::string::npos;
    if (numero) worksheet_write_number(aba, linha, 5, std::stod(preco), nullptr);
    if (!numero && !preco.empty()) worksheet_write_string(aba, linha, 5, preco.c_str(), nullptr);
    ++linha;
  }
  EXPECT_EQ(workbook_close(livro), LXW_NO_ERROR);
  return caminho;
}

std::string GravarOds(const std::string& caminho, const Produtos& produtos) {
  test::GravarOds(caminho, test::TabelaListaDeProdutosOds(produtos));
  return caminho;
}

// A run as the window makes it: the workbook opened, its first worksheet to its last used row.
void Converter(test::BancoDeTeste& banco, const std::string& lista) {
  TDMCotrolaExcel excel;
  excel.AbrirPlanilha(lista);
  excel.ObterAbas();
  excel.LiberarAbas();
  excel.SelecionarAba(1);
  TabelaMemoria tabela("cdsTabelaTemp");
  test::ApresentacaoGravada tela;
  DestinoFirebird destino(banco.Conexao());
  const ResultadoConversao resultado =
      ExecutarRodada(excel, 1, std::to_string(excel.UltimaLinha()), tabela, destino, tela);
  ASSERT_TRUE(resultado.sucesso) << resultado.mensagem;
}

std::vector<firebird::Banco::Linha> Tabela(firebird::Banco& banco) {
  auto linhas = banco.Consultar("SELECT * FROM PRODUTO ORDER BY CODPROD");
  banco.Confirmar();
  return linhas;
}

// The same product list saved by LibreOffice as ods and by Excel as xlsx gives the same PRODUTO,
// every column of it: texts with accents, runs of spaces, tabs, line breaks and characters outside
// the database's code page; prices as numbers, as texts with a comma, or missing.
TEST(ListaOds, GravaAMesmaTabelaQueAMesmaListaEmXlsx) {
  const Produtos produtos = {
      {"Parafuso sextavado 1/4\" x 2\"", "0.35"},
      {"  Água sanitária D'ÁGUA 2L  ", "8.49"},
      {"Mangueira  de   jardim 15m", ""},
      {"Lixa d'água grão 220, uma descrição que passa dos cinquenta caracteres", "1,8"},
      {"Tinta\tacrílica\nbranca fosca", "12"},
      {"Cola & <cia>", "3.5"},
      {"Preço € 10", "10.25"},
      {"日本 produto", "7"},
  };
  test::BancoDeTeste deXlsx, deOds;
  Converter(deXlsx, GravarXlsx(deXlsx.Pasta() + "/lista.xlsx", produtos));
  Converter(deOds, GravarOds(deOds.Pasta() + "/lista.ods", produtos));
  const auto tabela = Tabela(deOds.Conexao());
  EXPECT_EQ(tabela, Tabela(deXlsx.Conexao()));
  ASSERT_EQ(tabela.size(), produtos.size());
  const auto segundo = deOds.Conexao().Consultar(
      "SELECT CODPROD, DESCRICAO, PRECO FROM PRODUTO WHERE CODPROD IN ('000002', '000008') ORDER BY CODPROD");
  EXPECT_EQ(segundo,
            (std::vector<firebird::Banco::Linha>{{"000002", Win1252("Água sanitária D'ÁGUA 2L"), "8.49"},
                                                 {"000008", "?? produto", "7"}}));
}

}  // namespace
}  // namespace caldoria
