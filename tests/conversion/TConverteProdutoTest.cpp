#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "conversion/ScriptSql.h"
#include "conversion/TConverteProduto.h"
#include "platform/text/ConfiguracaoRegional.h"

namespace caldoria {
namespace {

using product::Col;

// The converter sends nothing until Gravar; a script destination stands by for it.
class ProdutoTest : public ::testing::Test {
 protected:
  std::filesystem::path script =
      std::filesystem::temp_directory_path() / ("produto-" + std::to_string(::getpid()) + ".sql");
  ScriptSql destino{script.string()};
  TConverteProduto produto{destino};
};

// The column list and the value list of an INSERT, split at their commas (the values hold no commas).
std::pair<std::vector<std::string>, std::vector<std::string>> Listas(const std::string& sql) {
  const auto dividir = [](std::string lista) {
    std::vector<std::string> itens;
    std::string item;
    for (char c : lista + ",") {
      if (c != ',') {
        item += c;
        continue;
      }
      const auto inicio = item.find_first_not_of(' '), fim = item.find_last_not_of(' ');
      if (inicio != std::string::npos) itens.push_back(item.substr(inicio, fim - inicio + 1));
      item.clear();
    }
    return itens;
  };
  const size_t abre = sql.find('('), fecha = sql.find(')'), valores = sql.find(" Values ( ");
  return {dividir(sql.substr(abre + 1, fecha - abre - 1)),
          dividir(sql.substr(valores + 10, sql.rfind(')') - valores - 10))};
}

TEST_F(ProdutoTest, UmRegistroNovoTemOsPadroes) {
  EXPECT_EQ(produto.Texto(Col::CODPROD), "000000");
  EXPECT_EQ(produto.Texto(Col::UNIDADEENT), "UN");
  EXPECT_EQ(produto.Texto(Col::UNIDADESAIDA), "UN");
  EXPECT_EQ(produto.Texto(Col::ATIVO), "S");
  EXPECT_EQ(produto.Texto(Col::TIPOPROD), "R");
  EXPECT_EQ(produto.Texto(Col::PRODBLOQUEADO), "N");
  EXPECT_EQ(produto.Data(Col::Data_Ult_Ent1), kDataNaoDefinida);
  EXPECT_EQ(produto.Inteiro(Col::grade), 0);
  for (int c = 0; c < product::kQuantidadeColunas; ++c) {
    const auto& coluna = product::kColunas[c];
    if (coluna.tipo == product::Tipo::Numero) {
      EXPECT_EQ(produto.Numero(static_cast<Col>(c)), 0) << coluna.campo;
    }
  }
  EXPECT_EQ(Regional().formatoDataCurta, "dd/mm/yyyy");
}

TEST_F(ProdutoTest, OsSettersAplicamSeusPassos) {
  const struct {
    void (TConverteProduto::*setter)(std::string_view);
    Col campo;
    std::string entrada, esperado;
  } casos[] = {
      {&TConverteProduto::SetCODPROD, Col::CODPROD, "  42 ", "000042"},
      {&TConverteProduto::SetCODPROD, Col::CODPROD, "1234567", "123456"},
      {&TConverteProduto::SetCODPROD, Col::CODPROD, "", "000000"},
      {&TConverteProduto::SetCODPROD, Col::CODPROD, "   ", "000000"},
      {&TConverteProduto::SetCODGRUPO, Col::CODGRUPO, " 7", "007"},
      {&TConverteProduto::SetCODGRUPO, Col::CODGRUPO, "12345", "123"},
      {&TConverteProduto::SetCODGRUPO, Col::CODGRUPO, "   ", ""},
      {&TConverteProduto::SetPRINCIPALFORNEC, Col::PRINCIPALFORNEC, "12", "000012"},
      {&TConverteProduto::SetPRINCIPALFORNEC, Col::PRINCIPALFORNEC, "1234567", "1234567"},
      {&TConverteProduto::SetCODTRIBUT00, Col::CODTRIBUT00, " 5 ", "005"},
      {&TConverteProduto::SetCODTRIBUT00, Col::CODTRIBUT00, "1234", "1234"},
      {&TConverteProduto::SetCODCLASFIS, Col::CODCLASFIS, " 5 ", "005"},
      {&TConverteProduto::SetCodTributDiversos, Col::CodTributDiversos, "", ""},
      {&TConverteProduto::SetCODSUBGRUPO, Col::CODSUBGRUPO, "5", "005"},
      {&TConverteProduto::SetCODSUBGRUPO, Col::CODSUBGRUPO, " 5", "0 5"},
      {&TConverteProduto::SetCODSUBGRUPO, Col::CODSUBGRUPO, "   ", "   "},
      {&TConverteProduto::SetDESCRICAO, Col::DESCRICAO, "  Parafuso  ", "Parafuso"},
      {&TConverteProduto::SetDESCRICAO, Col::DESCRICAO, std::string(49, 'a') + " " + std::string(10, 'b'),
       std::string(49, 'a')},
      {&TConverteProduto::SetDESCRICAO, Col::DESCRICAO, "D'AGUA", "D'AGUA"},
      {&TConverteProduto::SetATIVO, Col::ATIVO, "Sim", "S"},
      {&TConverteProduto::SetTIPOPROD, Col::TIPOPROD, "Revenda", "Revenda"},
      {&TConverteProduto::SetUNIDADEENT, Col::UNIDADEENT, "UNIDADES", "UNIDAD"},
      {&TConverteProduto::SetCodTipoProduto, Col::CodTipoProduto, "00", "00"},
      {&TConverteProduto::SetCodTipoProduto, Col::CodTipoProduto, "123", "12"},
      {&TConverteProduto::SetREFFABRICANTE, Col::REFFABRICANTE, "  " + std::string(25, 'r'),
       std::string(20, 'r')},
      {&TConverteProduto::SetEMBALAGEM, Col::EMBALAGEM, " CX 12 ", "CX 12"},
      {&TConverteProduto::SetCAMPOLIVRE3, Col::CAMPOLIVRE3, std::string(60, 'c'), std::string(50, 'c')},
      {&TConverteProduto::SetDESCRICAO2, Col::DESCRICAO2, "  sem aparar  ", "  sem aparar  "},
      {&TConverteProduto::SetOBSERVACAO, Col::OBSERVACAO, std::string(300, 'o'), std::string(300, 'o')},
  };
  for (const auto& caso : casos) {
    (produto.*caso.setter)(caso.entrada);
    EXPECT_EQ(produto.Texto(caso.campo), caso.esperado)
        << product::kColunas[caso.campo].campo << " '" << caso.entrada << "'";
  }
}

TEST_F(ProdutoTest, LimparDevolveCadaCampoAoPadrao) {
  produto.SetCODPROD("42");
  produto.SetDESCRICAO("x");
  produto.SetUNIDADEENT("CX");
  produto.SetPRECO(9.5);
  produto.Setgrade(-3);
  produto.SetDT_CADASTRO("01.02.2024");
  const std::string padrao = [] {
    ScriptSql outro((std::filesystem::temp_directory_path() / "padrao.sql").string());
    return TConverteProduto(outro).MontarInsert();
  }();
  EXPECT_NE(produto.MontarInsert(), padrao);
  produto.Limpar();
  EXPECT_EQ(produto.MontarInsert(), padrao);
}

// The names of the columns written whatever the record holds, in the statement's order, as the lists
// split them.
std::vector<std::string> SempreEscritas() {
  std::vector<std::string> nomes;
  for (const auto& coluna : product::kColunas)
    if (!product::Opcional(coluna.tipo))
      nomes.push_back(Listas("( " + std::string(coluna.nome) + ")").first[0]);
  return nomes;
}

TEST_F(ProdutoTest, OInsertNosPadroesTemCadaColunaNaoOpcionalEUmValorPorColuna) {
  const std::string sql = produto.MontarInsert();
  EXPECT_EQ(sql.find(" Insert Into Produto ( Produto.CODPROD"), 0u);
  EXPECT_EQ(sql.find('\n'), std::string::npos);
  EXPECT_EQ(sql.substr(sql.size() - 2), ") ");
  const auto [colunas, valores] = Listas(sql);
  ASSERT_EQ(colunas, SempreEscritas());
  ASSERT_EQ(valores.size(), colunas.size());
  EXPECT_EQ(std::vector<std::string>(valores.begin(), valores.begin() + 5),
            (std::vector<std::string>{"'000000'", "'R'", "'S'", "'N'", "''"}));
  for (size_t i = 0; i < colunas.size(); ++i) {
    const std::string nome = colunas[i].substr(colunas[i].find('.') + 1);
    if (nome == "UNIDADEENT" || nome == "UNIDADESAIDA") {
      EXPECT_EQ(valores[i], "'UN'");
    }
    for (const auto& coluna : product::kColunas) {
      if (coluna.campo == nome &&
          (coluna.tipo == product::Tipo::Numero || coluna.tipo == product::Tipo::Inteiro)) {
        EXPECT_EQ(valores[i], coluna.padrao) << nome;
      }
    }
  }
  EXPECT_EQ(sql.find("DT_CADASTRO"), std::string::npos);
  for (const auto& coluna : product::kColunas)
    if (product::Opcional(coluna.tipo)) {
      EXPECT_EQ(sql.find(coluna.campo), std::string::npos) << coluna.campo;
    }
}

TEST_F(ProdutoTest, DtCadastroPreenchidaEntraLogoAposPrecoPromo) {
  produto.SetPrecoPromo(1.5);
  produto.SetDT_CADASTRO("15.01.2024");
  const std::string sql = produto.MontarInsert();
  EXPECT_NE(sql.find("Produto.PrecoPromo, Produto.DT_CADASTRO     , Produto.Fracionado"), std::string::npos)
      << sql;
  EXPECT_NE(sql.find(", 1.5, '15.01.2024','', "), std::string::npos) << sql;
  const auto [colunas, valores] = Listas(sql);
  EXPECT_EQ(colunas.size(), SempreEscritas().size() + 1);
  EXPECT_EQ(valores.size(), colunas.size());
}

TEST_F(ProdutoTest, ValoresSaoEscritosPeloTipo) {
  produto.SetDESCRICAO("D'AGUA");
  produto.SetPRECO(12.5);
  produto.SetPRECO2(1234567890123456);
  produto.SetPESO(0.00001);
  produto.Setgrade(-7);
  Regional().separadorDecimal = ',';  // the statement keeps its '.' whatever the locale
  const std::string sql = produto.MontarInsert();
  EXPECT_NE(sql.find("'D''AGUA'"), std::string::npos);
  const auto [colunas, valores] = Listas(sql);
  const auto valor = [&, &colunas = colunas, &valores = valores](const std::string& coluna) {
    for (size_t i = 0; i < colunas.size(); ++i)
      if (colunas[i] == coluna) return valores[i];
    return std::string("?");
  };
  EXPECT_EQ(valor("Produto.PRECO"), "12.5");
  EXPECT_EQ(valor("Produto.PRECO2"), "1.23456789012346E15");
  EXPECT_EQ(valor("Produto.PESO"), "1E-5");
  EXPECT_EQ(valor("produto.grade"), "-7");
}

// Every column with a setter given a value of its own, made from its name so that another column
// changes none of them: a text that needs quoting, a number, an integer, a date.
template <product::Tipo T, class Setter>
void Preencher(Setter setter, Col c) {
  const std::string_view campo = product::kColunas[c].campo;
  int soma = 0;
  for (const char letra : campo) soma += static_cast<unsigned char>(letra);
  if constexpr (T == product::Tipo::Numero)
    setter(soma * 1.25 + 0.5);
  else if constexpr (T == product::Tipo::Inteiro)
    setter(-soma);
  else if constexpr (T == product::Tipo::Data)
    setter(DataHora{2024, 1 + soma % 12, 1 + soma % 28});
  else
    setter(std::string(campo) + "'x");
}

// The statements' texts, byte for byte as the Ventora system's own statement spells them: with
// literals, with parameters and their values (joined by '|'), for a record at its defaults, one with
// the registration date, and one with every column set.
TEST_F(ProdutoTest, OsTextosDoInsertSaoOsDeSempre) {
  std::vector<std::string> textos;
  const auto anotar = [&] {
    textos.push_back(produto.MontarInsert());
    std::vector<std::string> valores;
    textos.push_back(produto.MontarInsertComParametros(valores));
    std::string juntos;
    for (const auto& valor : valores) (juntos += juntos.empty() ? "" : "|") += valor;
    textos.push_back(juntos);
  };
  anotar();
  produto.SetPrecoPromo(1.5);
  produto.SetDT_CADASTRO("15.01.2024");
  anotar();
  produto.Limpar();
#define CALDORIA_PREENCHER(campo, nome, tipo, ...) \
  Preencher<product::Tipo::tipo>([&](auto valor) { produto.Set##campo(valor); }, Col::campo);
#define CALDORIA_NADA(...)
  CALDORIA_COLUNAS_PRODUTO(CALDORIA_PREENCHER, CALDORIA_NADA)
#undef CALDORIA_PREENCHER
#undef CALDORIA_NADA
  anotar();
  std::ifstream arquivo(CALDORIA_SOURCE_DIR "/tests/conversion/InsertsEsperados.txt", std::ios::binary);
  ASSERT_TRUE(arquivo) << "tests/conversion/InsertsEsperados.txt";
  std::vector<std::string> esperados;
  for (std::string linha; std::getline(arquivo, linha);) esperados.push_back(linha);
  if (textos != esperados) {
    // A change of the table changes the texts: what they are now, to compare and keep.
    const auto obtidos = std::filesystem::absolute("InsertsObtidos.txt");
    std::ofstream saida(obtidos, std::ios::binary);
    for (const auto& texto : textos) saida << texto << '\n';
    ADD_FAILURE() << "The statements' texts differ from tests/conversion/InsertsEsperados.txt; they are in "
                  << obtidos.string();
  }
  ASSERT_EQ(textos.size(), esperados.size());
  for (size_t i = 0; i < textos.size(); ++i) EXPECT_EQ(textos[i], esperados[i]) << "line " << i + 1;
}

}  // namespace
}  // namespace caldoria
