#include "platform/workbook/xml/ValoresXml.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

namespace caldoria::workbook::xml {
namespace {

// What the general reading of a number gives, white space and a leading '+' allowed: the
// reference for every short form read faster.
bool Referencia(std::string_view texto, double& valor) {
  texto = Aparado(texto);
  if (!texto.empty() && texto.front() == '+') texto.remove_prefix(1);
  if (texto.empty() || texto.front() == '+' || (texto.front() == '-' && texto.size() > 1 && texto[1] == '+'))
    return false;
  const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
  return erro == std::errc() && fim == texto.data() + texto.size() && std::isfinite(valor);
}

uint64_t Bits(double valor) {
  uint64_t bits;
  std::memcpy(&bits, &valor, sizeof bits);
  return bits;
}

// Numbers as sheets store them, near the limits of the short form (15 digits, a point, a sign) and
// past them, give the very double of the general reading, the sign of zero included.
TEST(ValoresXml, NumerosCurtosComoALeituraGeral) {
  std::vector<std::string> casos = {"0",
                                    "-0",
                                    "007",
                                    "5.",
                                    ".5",
                                    "-.5",
                                    "1658.27",
                                    "0.1",
                                    "0.3",
                                    "-2.675",
                                    "123456789012345",
                                    "1234567890123456",
                                    "0.000000000000001",
                                    "99999999999999.9",
                                    "9007199254740993",
                                    "1e5",
                                    "1E-3",
                                    "-",
                                    ".",
                                    "1.2.3",
                                    "--1",
                                    "1-",
                                    "0x10",
                                    "12 3",
                                    "+1",
                                    "inf",
                                    "nan",
                                    ""};
  std::mt19937 gerador(20261221);
  const std::string simbolos = "0123456789.-";
  for (int i = 0; i < 200000; ++i) {
    std::string texto;
    if (gerador() % 4 == 0) texto += '-';
    const size_t tamanho = 1 + gerador() % 18;
    for (size_t k = 0; k < tamanho; ++k)
      texto += gerador() % 12 == 0 ? '.' : static_cast<char>('0' + gerador() % 10);
    casos.push_back(texto);
    casos.push_back(std::string(1, simbolos[gerador() % simbolos.size()]) + texto);
  }
  for (const std::string& caso : casos) {
    double esperado = 0, lido = 0;
    const bool valido = Referencia(caso, esperado);
    ASSERT_EQ(LerNumero(caso, lido), valido) << caso;
    if (valido) {
      ASSERT_EQ(Bits(lido), Bits(esperado)) << caso;
    }
  }
}

}  // namespace
}  // namespace caldoria::workbook::xml
