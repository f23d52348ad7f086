/*
 * Checks an in-memory table for record order, cutting of long text, unknown fields, changes to
 * posted records, space taken and closing. A table gets its fields first, then Criar opens it; a
 * record goes through Acrescentar, DefinirTexto and Gravar, and reading runs from Primeiro with
 * Proximo until Fim. Fields are reached by name or by an index from 0, and a field left unset
 * reads as empty text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memtable/TabelaMemoria.h"
#include "platform/text/Erro.h"

namespace caldoria {
namespace {

// Names start at "1" but indexes at 0, so the field named "3" has index 2. Each field is given a
// size of 100.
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
    // Odd records leave this field unset: record 4 holds "40" here, while record 3 must read back
    // empty.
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
  // The arguments are record, field and text, both numbers counted from 0. In the first record,
  // field 3 went from "d" to "D" and field 4 from "e" to empty; filling field 2 now gives
  // "a;;c;D;;".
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

// Written as the staging copy writes: fields mostly left to right, some set again or out of order,
// and records posted earlier changed while the next one is being filled; enough of them to fill
// several of the table's blocks. Every record reads back as a plain copy kept beside it says.
TEST(TabelaMemoria, RegistrosEmVariosBlocosEAlteradosDuranteAInclusaoFicamCertos) {
  constexpr int kCampos = 12, kRegistros = 20000;
  TabelaMemoria tabela = TabelaDeColunas(kCampos);
  std::vector<std::vector<std::string>> esperado;
  // A fixed start makes each run draw from the same sequence. It must not be 0, which the shifts
  // and xors would leave at 0.
  uint64_t semente = 88172645463325252ull;
  const auto sorteio = [&](uint64_t n) {
    semente ^= semente << 13, semente ^= semente >> 7, semente ^= semente << 17;
    return static_cast<size_t>(semente % n);
  };
  // About one text in three is empty; the others have 1 to 100 letters, within the field's size,
  // so the copy needs no cutting.
  const auto texto = [&] { return std::string(sorteio(3) == 0 ? 0 : sorteio(100) + 1, "abc"[sorteio(3)]); };
  const auto definir = [&](size_t campo) {
    const std::string t = texto();
    tabela.DefinirTexto(campo, t);
    esperado.back()[campo] = t;
  };
  for (int r = 0; r < kRegistros; ++r) {
    tabela.Acrescentar();
    esperado.emplace_back(kCampos);
    for (size_t c = 0; c < kCampos; ++c)
      if (sorteio(4) != 0) definir(c);
    if (sorteio(8) == 0) definir(sorteio(kCampos));
    // The target is below r, so it is a record already posted. r must be above 0, because
    // sorteio(0) would divide by zero.
    if (r > 0 && sorteio(8) == 0) {
      const size_t alvo = sorteio(r), campo = sorteio(kCampos);
      const std::string t = texto();
      tabela.AlterarTexto(alvo, campo, t);
      esperado[alvo][campo] = t;
    }
    tabela.Gravar();
  }
  EXPECT_GT(tabela.BytesOcupados(), size_t{8} << 20);  // several blocks were filled

  ASSERT_EQ(tabela.QuantidadeRegistros(), kRegistros);
  tabela.Primeiro();
  for (int r = 0; r < kRegistros; ++r, tabela.Proximo())
    for (size_t c = 0; c < kCampos; ++c) ASSERT_EQ(tabela.Texto(c), esperado[r][c]) << r << " " << c;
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
  // 16384 fields by 1048576 records make 17179869184 cells, yet the limit is 20 bytes a record,
  // 20971520 in all, so an empty cell cannot cost even one byte.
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
  // Opens the table again without adding the fields a second time.
  tabela.Criar();
  EXPECT_EQ(tabela.QuantidadeRegistros(), 0);
  EXPECT_EQ(tabela.QuantidadeCampos(), 3u);
  tabela.Primeiro();
  EXPECT_TRUE(tabela.Fim());
}

}  // namespace
}  // namespace caldoria
