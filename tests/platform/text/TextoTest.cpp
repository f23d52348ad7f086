/*
 * Pins down the text helpers of the platform layer: writing and reading numbers, padding,
 * trimming, converting between encodings, filling placeholders and choosing the decimal separator.
 * Most tests compare a call with a literal result, and one compares TextoNumero with Referencia, a
 * slower second implementation kept here, over many generated values. Refusals are checked by the
 * exact message of the Erro thrown. The last test changes the process environment and the regional
 * settings loaded from it, so both stay as its final call left them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/text/ConfiguracaoRegional.h"
#include "platform/text/Erro.h"
#include "platform/text/Numeros.h"
#include "platform/text/Texto.h"
#include "platform/text/Windows1252.h"

namespace caldoria {
namespace {

TEST(TextoNumero, EscreveQuinzeDigitosSignificativosEmNotacaoFixaOuExponencial) {
  // The limits of both notations are here: 0.0001 is still fixed while 0.00001 becomes "1E-5".
  // Rounding to fifteen digits comes before the choice, so 999999999999999.9 turns into "1E15"
  // although the value itself is below 1e15.
  const struct {
    double valor;
    const char* texto;
  } casos[] = {
      {12.5, "12.5"},
      {1234.5, "1234.5"},
      {-3.75, "-3.75"},
      {100, "100"},
      {0.05, "0.05"},
      {0.0001, "0.0001"},
      {0.00001, "1E-5"},
      {1.0 / 3, "0.333333333333333"},
      {123456789012345, "123456789012345"},
      {1e15, "1E15"},
      {1234567890123456, "1.23456789012346E15"},
      {0, "0"},
      {-0.0, "0"},
      {1000, "1000"},
      {12.50000000000001, "12.5"},
      {0.1 + 0.2, "0.3"},
      {-1.5e-7, "-1.5E-7"},
      {2.5e20, "2.5E20"},
      {999999999999999.9, "1E15"},
      {1658.27, "1658.27"},
      {-2203.2, "-2203.2"},
      {0.0005, "0.0005"},
      {0.00015, "0.00015"},
      {99999999999.9999, "99999999999.9999"},
      {123456789012.3456, "123456789012.346"},
      {7890150238463, "7890150238463"},
  };
  for (const auto& caso : casos) EXPECT_EQ(TextoNumero(caso.valor, '.'), caso.texto) << caso.valor;
}

// The rule written out the long way: the digits of "%.14e", trailing zeros dropped, fixed notation
// for exponents from -4 to 14.
std::string Referencia(double valor) {
  // Negative zero compares equal to zero, so it too gives "0" without a sign.
  if (valor == 0) return "0";
  char buffer[40];
  // One digit before the point and fourteen after it make the fifteen, already rounded. The sign
  // is left out so that the loop below collects digits only.
  std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(valor));
  std::string digitos;
  const char* p = buffer;
  for (; *p != 'e'; ++p)
    if (*p != '.') digitos += *p;
  // Adding 1 turns the exponent into the count of digits before the decimal point: 1234.5 prints
  // e+03, so e is 4.
  const int e = std::atoi(p + 1) + 1;
  while (digitos.size() > 1 && digitos.back() == '0') digitos.pop_back();
  std::string saida = valor < 0 ? "-" : "";
  // With that shift, exponents from -4 to 14 are e from -3 to 15: 1e14 has e = 15 and stays fixed,
  // 1e15 has e = 16 and does not.
  if (e > 15 || e < -3) {
    saida += digitos.substr(0, 1) + (digitos.size() > 1 ? "." + digitos.substr(1) : "") + "E" +
             std::to_string(e - 1);
  } else if (e <= 0) {
    // 0.05 has the digit "5" and e = -1, so one zero goes between "0." and the 5.
    saida += "0." + std::string(-e, '0') + digitos;
  } else if (static_cast<int>(digitos.size()) <= e) {
    // The dropped zeros come back here: 1000 has the digit "1" and e = 4, so three are added.
    saida += digitos + std::string(e - digitos.size(), '0');
  } else {
    // 12.5 has the digits "125" and e = 2, which split into "12" and "5".
    saida += digitos.substr(0, e) + "." + digitos.substr(e);
  }
  return saida;
}

TEST(TextoNumero, ConcordaComARegraEmValoresDeTodasAsGrandezas) {
  // A fixed seed makes each run test the same values, so a failure can be repeated.
  uint64_t semente = 88172645463325252ull;
  for (int i = 0; i < 200000; ++i) {
    semente ^= semente << 13, semente ^= semente >> 7, semente ^= semente << 17;
    const double mantissa = static_cast<double>(semente % 100000000000000000ull) / 1e8;
    // The top six bits give 0 to 63, hence powers from -40 to 23, and odd rounds are negative.
    // With a mantissa below 1e9, the values reach both exponential ranges and the fixed one
    // between them.
    const double valor = mantissa * std::pow(10.0, static_cast<int>(semente >> 58) - 40) * (i % 2 ? -1 : 1);
    // ASSERT stops at the first difference; EXPECT could print up to 200000 of them.
    ASSERT_EQ(TextoNumero(valor, '.'), Referencia(valor)) << valor;
  }
  for (const double valor : {0.1, 0.5, 1.5, 12.345, 99.99, 1e-4, 9.99999999999999e-5, 1e14, 123456.789})
    EXPECT_EQ(TextoNumero(valor, '.'), Referencia(valor)) << valor;
}

TEST(TextoNumero, UsaOSeparadorPedido) {
  EXPECT_EQ(TextoNumero(12.5, ','), "12,5");
  EXPECT_EQ(TextoNumero(0.25, ','), "0,25");
  EXPECT_EQ(TextoNumero(1.5e-7, ','), "1,5E-7");
}

TEST(TextoParaDouble, LeNumerosComOSeparadorDoLocal) {
  const struct {
    const char* texto;
    char separador;
    double valor;
  } casos[] = {
      {"12,5", ',', 12.5}, {" 12,5 ", ',', 12.5},  {"-3,75", ',', -3.75}, {"+7", ',', 7},
      {"1E3", ',', 1000},  {"2,5e-2", ',', 0.025}, {",5", ',', 0.5},      {"5,", ',', 5},
      {"12.5", '.', 12.5}, {"0", ',', 0},          {"1e-400", ',', 0},
  };
  // The comparison tolerates four units in the last place. "1e-400" is too small for a double and
  // reads as 0 instead of failing.
  for (const auto& caso : casos)
    EXPECT_DOUBLE_EQ(TextoParaDouble(caso.texto, caso.separador), caso.valor) << caso.texto;
}

TEST(TextoParaDouble, RecusaOQueNaoENumeroComAMensagemDoSistema) {
  // The separator is a comma, so "12.5" is refused here although it is a number under a point.
  // Spaces around a number are accepted, but the tab after "12,5" is not.
  for (const char* texto : {"", " ", "abc", "R$ 5", "1,234,56", "12.5", "1,2,3", "1E", "1e+", "--1", "1 2",
                            "1E400", ",", "12,5\t"}) {
    try {
      TextoParaDouble(texto, ',');
      ADD_FAILURE() << "aceitou '" << texto << "'";
    } catch (const Erro& e) {
      // The message quotes the text untrimmed: a single space gives "' '".
      EXPECT_EQ(std::string(e.what()), std::string("'") + texto + "' is not a valid floating point value");
    }
  }
}

// Fifteen digits of the largest double round past it: a cell holding it reads as a text that is no
// price, as the engine would refuse it too.
TEST(TextoParaDouble, OMaiorDoubleEscritoComQuinzeDigitosNaoENumero) {
  const std::string texto = TextoNumero(-std::numeric_limits<double>::max(), ',');
  EXPECT_EQ(texto, "-1,79769313486232E308");
  EXPECT_THROW(TextoParaDouble(texto, ','), Erro);
  // One digit fewer stays below the largest double, so this value survives the round trip exactly.
  EXPECT_EQ(TextoParaDouble(TextoNumero(1.7976931348623e308, ','), ','), 1.7976931348623e308);
}

// Out of range is too large or too small by the number's size, whatever the exponent's sign says.
TEST(TextoParaDouble, ForaDoAlcanceDecidePelaGrandezaDoNumero) {
  const std::string trezentosDigitos(340, '7');
  // About 7.8E337 remains after the negative exponent, still beyond the largest double, near
  // 1.8E308.
  EXPECT_THROW(TextoParaDouble(trezentosDigitos + ",5E-2", ','), Erro);
  EXPECT_THROW(TextoParaDouble("1E309", ','), Erro);
  // The positive exponent only lifts 1E-401 to 1E-396, which is still too small for a double and
  // gives 0.
  EXPECT_EQ(TextoParaDouble("0," + std::string(400, '0') + "1E+5", ','), 0);
  EXPECT_EQ(TextoParaDouble("-1E-400", ','), 0);
  // This exponent does not fit in 64 bits, so it has to be judged without overflowing.
  EXPECT_EQ(TextoParaDouble("1E-99999999999999999999", ','), 0);
  EXPECT_THROW(TextoParaDouble("1E99999999999999999999", ','), Erro);
}

TEST(TextoParaInteiro, LeInteirosDeTrintaEDoisBits) {
  EXPECT_EQ(TextoParaInteiro("120"), 120);
  EXPECT_EQ(TextoParaInteiro("  7"), 7);
  EXPECT_EQ(TextoParaInteiro("-5"), -5);
  EXPECT_EQ(TextoParaInteiro("2147483647"), 2147483647);
  // Spaces are accepted before the digits but not after them, and 2147483648 is one past the
  // largest 32-bit value.
  for (const char* texto : {"", "abc", "12a", "2147483648", "1.5", "7 ", "+-1"}) {
    try {
      TextoParaInteiro(texto);
      ADD_FAILURE() << "aceitou '" << texto << "'";
    } catch (const Erro& e) {
      EXPECT_EQ(e.what(), Win1252("'") + texto + Win1252("' não é um valor inteiro válido"));
    }
  }
}

TEST(ZerosEsquerda, CompletaComZerosSemNuncaCortar) {
  EXPECT_EQ(ZerosEsquerda("7", 6), "000007");
  EXPECT_EQ(ZerosEsquerda("1234567", 6), "1234567");
  EXPECT_EQ(ZerosEsquerda("", 3), "000");
  // The blank counts towards the width and stays in place; the zeros go before it.
  EXPECT_EQ(ZerosEsquerda(" 12", 5), "00 12");
  EXPECT_EQ(ZerosEsquerda("ABC", 0), "ABC");
  EXPECT_EQ(ZerosEsquerda("ABC", -2), "ABC");
}

TEST(Aparar, TiraBrancosECaracteresDeControleDasPontas) {
  EXPECT_EQ(Aparar("  Parafuso \t\r\n"), "Parafuso");
  EXPECT_EQ(Aparar(" \x01\x1f "), "");
  EXPECT_EQ(Aparar("a  b"), "a  b");
  // Where char is signed this byte is negative, so the test against 32 has to be made on the
  // unsigned value.
  EXPECT_EQ(Aparar("\xA0x\xA0"), "\xA0x\xA0");  // a non-breaking space is above 32
}

TEST(Windows1252, ConverteIdaEVolta) {
  EXPECT_EQ(Win1252("Ação €"), "A\xE7\xE3o \x80");
  // Byte 0x81 has no character in Windows-1252; it maps to U+0081, which lets the loop below get
  // every byte back.
  EXPECT_EQ(Win1252ParaUtf8("A\xE7\xE3o \x80 \x81"), "Ação € \xC2\x81");
  EXPECT_EQ(Utf8ParaWin1252("日本"), "??");
  // The literal is split because "b" is a hexadecimal digit and would otherwise join the escape
  // before it.
  EXPECT_EQ(Utf8ParaWin1252("a\xFF"
                            "b"),
            "a?b");  // a malformed byte
  // The last character takes two UTF-16 units but gives a single "?".
  EXPECT_EQ(Utf16ParaWin1252(u"Çé\u2019\U0001F600"), "\xC7\xE9\x92?");
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(Utf8ParaWin1252(Win1252ParaUtf8(byte)), byte) << b;
  }
  EXPECT_TRUE(Utf8Valido("Ação"));
  EXPECT_FALSE(Utf8Valido("A\xE7\xE3o"));
  EXPECT_FALSE(Utf8Valido("\xED\xA0\x80"));  // a surrogate
}

TEST(Formatar, PreencheOsMarcadoresEmOrdem) {
  EXPECT_EQ(Formatar("Linha %d da planilha.", {"57"}), "Linha 57 da planilha.");
  EXPECT_EQ(Formatar("%s: Field '%s' not found", {"cds", "3"}), "cds: Field '3' not found");
  EXPECT_EQ(Formatar("'%s' não é", {"x"}), "'x' n\xE3o \xE9");
}

TEST(ConfiguracaoRegional, SeparadorDecimalVemDoNomeDoLocal) {
  const struct {
    const char* nome;
    char separador;
  } casos[] = {{"", ','},           {"C", ','},           {"POSIX", ','},
               {"C.UTF-8", ','},    {"pt_BR.UTF-8", ','}, {"pt_PT", ','},
               {"de_DE@euro", ','}, {"fr_FR.UTF-8", ','}, {"en_US.UTF-8", '.'},
               {"en_GB", '.'},      {"ja_JP.eucJP", '.'}, {"de_CH.UTF-8", '.'},
               {"es_MX", '.'},      {"es_ES.UTF-8", ','}};
  for (const auto& caso : casos) EXPECT_EQ(SeparadorDecimalDoLocal(caso.nome), caso.separador) << caso.nome;
}

TEST(ConfiguracaoRegional, LcAllVenceLcNumericQueVenceLang) {
  // A null argument removes the variable, while "" sets it empty; the third check below shows that
  // an empty one is passed over like a missing one.
  const auto comAmbiente = [](const char* lcAll, const char* lcNumeric, const char* lang) {
    for (auto [nome, valor] : {std::pair{"LC_ALL", lcAll}, {"LC_NUMERIC", lcNumeric}, {"LANG", lang}})
      valor ? setenv(nome, valor, 1) : unsetenv(nome);
    // The settings have to be loaded again after the variables change, before Regional() is read.
    CarregarRegionalDoAmbiente();
    return Regional().separadorDecimal;
  };
  EXPECT_EQ(comAmbiente("en_US.UTF-8", "pt_BR.UTF-8", "pt_BR.UTF-8"), '.');
  EXPECT_EQ(comAmbiente(nullptr, "en_US", "pt_BR"), '.');
  EXPECT_EQ(comAmbiente("", "", "en_US.UTF-8"), '.');
  EXPECT_EQ(comAmbiente(nullptr, nullptr, "pt_BR.UTF-8"), ',');
  EXPECT_EQ(comAmbiente(nullptr, nullptr, nullptr), ',');
}

}  // namespace
}  // namespace caldoria
