#include <gtest/gtest.h>

#include "conversion/ConverterProdutos.h"
#include "platform/text/Windows1252.h"

namespace caldoria {
namespace {

TEST(PontoParaVirgula, TrocaCadaPontoPorVirgula) {
  const struct {
    std::string entrada, saida;
  } casos[] = {
      {"", "0,00"},
      {"7", "7"},
      {" 7 ", " 7 "},  // without a dot nothing is trimmed
      {" 3.5 ", "3,5"},
      {"12.50", "12,50"},
      {"12,50", "12,50"},
      {"1.2.3", "1,2,3"},
      {"1.234,56", "1,234,56"},
      {"1." + std::string(60, '9'), "1," + std::string(50, '9')},  // at most 50 characters follow a dot
  };
  for (const auto& caso : casos) EXPECT_EQ(PontoParaVirgula(caso.entrada), caso.saida) << caso.entrada;
}

// The mapping's own refusal of a price, past the check: the cell as the sheet has it, not as
// PontoParaVirgula made it, and the check's reason.
TEST(PontoParaVirgula, PrecoRecusadoComoEstaNaPlanilha) {
  for (const std::string preco : {"R$ 12.50", "1.2.3", "dez"}) {
    try {
      LerPreco(preco);
      ADD_FAILURE() << preco;
    } catch (const std::exception& e) {
      EXPECT_EQ(e.what(), "Coluna F, '" + preco + "': " + Win1252(kPrecoNaoENumero) + ".");
    }
  }
  EXPECT_EQ(LerPreco(" 12.50 "), 12.5);
  EXPECT_EQ(LerPreco("  "), std::nullopt);
}

}  // namespace
}  // namespace caldoria
