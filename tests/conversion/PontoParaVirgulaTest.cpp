#include <gtest/gtest.h>

#include "conversion/ConverterProdutos.h"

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

}  // namespace
}  // namespace caldoria
