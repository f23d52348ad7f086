// The number and integer text conversions against plain references: the C library's own printf and
// strtod/strtoll, with the grammar written out as a regular expression.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <string_view>

#include "platform/text/Erro.h"
#include "platform/text/Numeros.h"

namespace {

using caldoria::Erro;

[[noreturn]] void Divergiu(const std::string& o_que) {
  std::fprintf(stderr, "%s\n", o_que.c_str());
  std::abort();
}

// "%.15G" is the same number: fifteen significant digits, trailing zeros dropped, fixed from 1E-4
// up to below 1E15. Only its exponent is written "E+05" where the tool writes "E5".
std::string NumeroReferencia(double valor, char separador) {
  if (std::isnan(valor)) return "NAN";
  if (std::isinf(valor)) return valor < 0 ? "-INF" : "INF";
  if (valor == 0) return "0";
  char texto[64];
  std::snprintf(texto, sizeof texto, "%.15G", valor);
  std::string r = texto;
  if (const size_t p = r.find('.'); p != std::string::npos) r[p] = separador;
  if (const size_t e = r.find('E'); e != std::string::npos) {
    const int expoente = std::atoi(r.c_str() + e + 1);
    r = r.substr(0, e + 1) + std::to_string(expoente);
  }
  return r;
}

void ConferirEscrita(double valor) {
  for (const char separador : {',', '.'}) {
    const std::string nosso = caldoria::TextoNumero(valor, separador);
    const std::string referencia = NumeroReferencia(valor, separador);
    if (nosso != referencia) Divergiu("TextoNumero: '" + nosso + "', referência '" + referencia + "'");
    if (nosso.size() > caldoria::kTamanhoTextoNumero) Divergiu("TextoNumero longo demais: " + nosso);
    // What is written reads back as the number it shows; near the largest double, fifteen digits
    // round past it, and such a text is no number, as for the C library.
    if (std::isfinite(valor)) {
      const double mostrado = std::strtod(NumeroReferencia(valor, '.').c_str(), nullptr);
      try {
        if (caldoria::TextoParaDouble(nosso, separador) != mostrado || std::isinf(mostrado))
          Divergiu("TextoParaDouble não relê '" + nosso + "'");
      } catch (const Erro&) {
        if (!std::isinf(mostrado)) Divergiu("TextoParaDouble recusou '" + nosso + "'");
      }
    }
  }
}

void ConferirInteiro(const std::string& texto) {
  static const std::regex gramatica(" *[+-]?[0-9]+");
  bool valido = std::regex_match(texto, gramatica);
  long long esperado = 0;
  if (valido) {
    errno = 0;
    esperado = std::strtoll(texto.c_str(), nullptr, 10);
    valido = errno == 0 && esperado >= INT32_MIN && esperado <= INT32_MAX;
  }
  try {
    const int32_t lido = caldoria::TextoParaInteiro(texto);
    if (!valido || lido != esperado)
      Divergiu("TextoParaInteiro aceitou '" + texto + "' como " + std::to_string(lido));
  } catch (const Erro&) {
    if (valido) Divergiu("TextoParaInteiro recusou '" + texto + "'");
  }
}

void ConferirDouble(const std::string& texto, char separador) {
  const auto gramaticaCom = [](const std::string& s) {
    return std::regex(" *[+-]?([0-9]+(" + s + "[0-9]*)?|" + s + "[0-9]+)([eE][+-]?[0-9]+)? *");
  };
  static const std::regex comPonto = gramaticaCom("\\."), comVirgula = gramaticaCom(",");
  bool valido = std::regex_match(texto, separador == '.' ? comPonto : comVirgula);
  double esperado = 0;
  if (valido) {
    std::string normal = texto;
    for (char& c : normal)
      if (c == separador) c = '.';
    const char* inicio = normal.c_str();
    const bool mantissaNula = normal.find_first_of("123456789") > normal.find_first_of("eE");
    errno = 0;
    esperado = std::strtod(inicio, nullptr);
    // Too large is no number; too small is zero, as a spreadsheet takes it.
    if (std::isinf(esperado))
      valido = false;
    else if (esperado == 0 && !mantissaNula)
      esperado = 0;
  }
  try {
    const double lido = caldoria::TextoParaDouble(texto, separador);
    if (!valido) Divergiu("TextoParaDouble aceitou '" + texto + "'");
    if (lido != esperado)
      Divergiu("TextoParaDouble leu '" + texto + "' como " + caldoria::TextoNumero(lido, '.'));
  } catch (const Erro&) {
    if (valido) Divergiu("TextoParaDouble recusou '" + texto + "'");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
  if (tamanho == 0 || tamanho > 400) return 0;
  const std::string texto(reinterpret_cast<const char*>(dados) + 1, tamanho - 1);
  switch (dados[0] % 4) {
    case 0: {  // the bits of a double
      double valor = 0;
      std::memcpy(&valor, texto.data(), std::min(texto.size(), sizeof valor));
      ConferirEscrita(valor);
      break;
    }
    case 1:
      ConferirInteiro(texto);
      break;
    case 2:
      ConferirDouble(texto, ',');
      break;
    case 3:
      ConferirDouble(texto, '.');
      break;
  }
  return 0;
}
