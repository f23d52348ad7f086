#include <gtest/gtest.h>

#include "platform/memtable/TabelaMemoria.h"
#include "platform/text/Erro.h"

namespace caldoria {
namespace {

TabelaMemoria TabelaDeColunas(int colunas) {
  TabelaMemoria tabela("cdsTabelaTemp");
  for (int c = 1; c <= colunas; ++c) tabela.AdicionarCampo(std::to_string(c), 100);
  tabela.Criar();
  return tabela;
}

TEST(TabelaMemoria, GuardaOsRegistrosNaOrdemEmQueForamAcrescentados) {
  TabelaMemoria tabela = TabelaDeColunas(12);
  for (int r = 1; r <= 1000; ++r) {
    tabela.Acrescentar();
    tabela.DefinirTexto("3", "produto " + std::to_string(r));
    if (r % 2 == 0) tabela.DefinirTexto("12", std::to_string(r * 10));
    tabela.Gravar();
  }
  ASSERT_EQ(tabela.QuantidadeRegistros(), 1000);
  int r = 0;
  for (tabela.Primeiro(); !tabela.Fim(); tabela.Proximo()) {
    ++r;
    EXPECT_EQ(tabela.Texto("3"), "produto " + std::to_string(r));
    EXPECT_EQ(tabela.Texto("12"), r % 2 == 0 ? std::to_string(r * 10) : "");
    EXPECT_EQ(tabela.Texto("1"), "");
  }
  EXPECT_EQ(r, 1000);
}

TEST(TabelaMemoria, CortaOTextoNoTamanhoDoCampo) {
  TabelaMemoria tabela = TabelaDeColunas(1);
  tabela.Acrescentar();
  tabela.DefinirTexto("1", std::string(150, 'x'));
  tabela.Gravar();
  tabela.Primeiro();
  EXPECT_EQ(tabela.Texto("1"), std::string(100, 'x'));
}

TEST(TabelaMemoria, CampoInexistenteFalhaComONomeDaTabela) {
  TabelaMemoria tabela = TabelaDeColunas(2);
  tabela.Acrescentar();
  tabela.Gravar();
  tabela.Primeiro();
  try {
    tabela.Texto("3");
    FAIL();
  } catch (const Erro& e) {
    EXPECT_STREQ(e.what(), "cdsTabelaTemp: Field '3' not found");
  }
}

TEST(TabelaMemoria, CamposForaDeOrdemERedefinidosFicamCertos) {
  TabelaMemoria tabela = TabelaDeColunas(5);
  tabela.Acrescentar();
  tabela.DefinirTexto(3, "d");
  tabela.DefinirTexto(0, "a");
  tabela.DefinirTexto(3, "D");
  tabela.DefinirTexto(4, "e");
  tabela.DefinirTexto(4, "");
  tabela.Gravar();
  tabela.Acrescentar();
  tabela.DefinirTexto(1, "b2");
  tabela.Gravar();
  tabela.AlterarTexto(0, 2, "c");
  tabela.AlterarTexto(1, 1, "");

  tabela.Primeiro();
  std::string vistos;
  for (size_t c = 0; c < tabela.QuantidadeCampos(); ++c) vistos += std::string(tabela.Texto(c)) + ";";
  EXPECT_EQ(vistos, "a;;c;D;;");
  tabela.Proximo();
  EXPECT_EQ(tabela.Texto("2"), "");
  tabela.Proximo();
  EXPECT_TRUE(tabela.Fim());
}

TEST(TabelaMemoria, CelulasVaziasQuaseNaoOcupamEspaco) {
  TabelaMemoria tabela = TabelaDeColunas(16384);
  constexpr int kLinhas = 1048576;  // a full-height sheet
  for (int r = 0; r < kLinhas; ++r) {
    tabela.Acrescentar();
    tabela.Gravar();
  }
  EXPECT_EQ(tabela.QuantidadeRegistros(), kLinhas);
  EXPECT_LT(tabela.BytesOcupados(), size_t{kLinhas} * 20);
}

TEST(TabelaMemoria, FecharDescartaOsRegistrosEManterOsCampos) {
  TabelaMemoria tabela = TabelaDeColunas(3);
  tabela.Acrescentar();
  tabela.DefinirTexto("1", "x");
  tabela.Gravar();
  tabela.Fechar();
  EXPECT_FALSE(tabela.Aberta());
  EXPECT_THROW(tabela.Acrescentar(), Erro);
  tabela.Criar();
  EXPECT_EQ(tabela.QuantidadeRegistros(), 0);
  EXPECT_EQ(tabela.QuantidadeCampos(), 3u);
  tabela.Primeiro();
  EXPECT_TRUE(tabela.Fim());
}

}  // namespace
}  // namespace caldoria
