/*
 * Checks the small parsers behind the cell reader on their own, with tables of accepted and
 * refused texts: repeat counts, durations, booleans and error codes.
 */
#include "platform/workbook/ods/ValoresOds.h"

#include <gtest/gtest.h>

#include <optional>

namespace caldoria::workbook::ods {
namespace {

// A count never fails: text without a usable number, and values below 1, give 1. Digits before
// other characters still count, so "12abc" is 12, and a number too large stops at 2^31.
TEST(ValoresOds, Repeticoes) {
  const struct {
    const char* texto;
    int64_t repeticoes;
  } casos[] = {{"3", 3},      {" 12 ", 12}, {"+7", 7},
               {"0", 1},      {"", 1},      {"abc", 1},
               {"12abc", 12}, {"-5", 1},    {"999999999999999999999", int64_t{1} << 31}};
  for (const auto& caso : casos) EXPECT_EQ(LerRepeticao(caso.texto), caso.repeticoes) << caso.texto;
}

TEST(ValoresOds, Duracoes) {
  const struct {
    const char* texto;
    // In days, so P1DT6H is 1.25; nothing means that the text must be refused.
    std::optional<double> dias;
  } casos[] = {{"PT10H10M10S", (10 * 3600 + 10 * 60 + 10) / 86400.0},
               {"PT10H10M10.123456S", 36610.123456 / 86400},
               {"PT36H00M00S", 1.5},
               {"P2D", 2},
               {"P1DT6H", 1.25},
               {"-PT6H", -0.25},
               {"PT0,5S", 0.5 / 86400},
               {"PT", std::nullopt},
               {"P", std::nullopt},
               {"P1Y", std::nullopt},
               {"P1M", std::nullopt},
               {"PT1D", std::nullopt},
               {"10:00:00", std::nullopt},
               {"PT1.H", std::nullopt},
               {"PTH", std::nullopt}};
  for (const auto& caso : casos) {
    // No case expects this value, so a parser that reports success without storing a result is
    // caught.
    double dias = -99;
    EXPECT_EQ(DuracaoEmDias(caso.texto, dias), caso.dias.has_value()) << caso.texto;
    if (caso.dias) {
      EXPECT_DOUBLE_EQ(dias, *caso.dias) << caso.texto;
    }
  }
}

TEST(ValoresOds, Logicos) {
  for (const char* verdadeiro : {"true", "1", " true "}) {
    // Starts as the opposite of the expected answer, so the parser has to write it.
    bool valor = false;
    EXPECT_TRUE(LerLogico(verdadeiro, valor) && valor) << verdadeiro;
  }
  for (const char* falso : {"false", "0"}) {
    bool valor = true;
    EXPECT_TRUE(LerLogico(falso, valor) && !valor) << falso;
  }
  bool valor;
  EXPECT_FALSE(LerLogico("TRUE", valor));
  EXPECT_FALSE(LerLogico("sim", valor));
}

TEST(ValoresOds, TextosDeErro) {
  for (const char* erro :
       {"#DIV/0!", "#N/A", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#NULL!", "#SPILL!", "Err:502"})
    EXPECT_TRUE(TextoDeErro(erro)) << erro;
  // Near misses: a missing final mark, lower case, and "Err:" without digits or with a letter
  // among them.
  for (const char* texto : {"", "#", "#DIV/0", "N/A", "Err:", "Err:50a", "#div/0!", "0"})
    EXPECT_FALSE(TextoDeErro(texto)) << texto;
}

}  // namespace
}  // namespace caldoria::workbook::ods
