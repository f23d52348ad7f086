#include "platform/text/Numeros.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/text/Erro.h"
#include "platform/text/Texto.h"

namespace caldoria {

std::string TextoNumero(double valor, char separador) {
  if (std::isnan(valor)) return "NAN";
  if (std::isinf(valor)) return valor < 0 ? "-INF" : "INF";
  if (valor == 0) return "0";

  // Fifteen significant digits without trailing zeros, in fixed notation while the decimal exponent
  // lies between -4 and 14: the shortest general form does exactly that. Only its exponent form
  // differs from ours ("1.5e-07" is written "1.5E-7").
  char buffer[40];
  const char* fim = std::to_chars(buffer, buffer + sizeof buffer, valor, std::chars_format::general, 15).ptr;
  std::string saida(static_cast<const char*>(buffer), fim);
  const size_t e = saida.find('e');
  if (e != std::string::npos) {
    int expoente = 0;
    const char* inicio = buffer + e + 1;
    std::from_chars(inicio + (*inicio == '+' ? 1 : 0), fim, expoente);
    saida.resize(e);
    saida += 'E';
    saida += std::to_string(expoente);
  }
  if (const size_t ponto = saida.find('.'); ponto != std::string::npos) saida[ponto] = separador;
  return saida;
}

int32_t TextoParaInteiro(std::string_view texto) {
  const auto falha = [&] { return Erro(Formatar("'%s' não é um valor inteiro válido", {texto})); };
  size_t i = 0;
  while (i < texto.size() && texto[i] == ' ') ++i;
  std::string_view resto = texto.substr(i);
  if (!resto.empty() && resto[0] == '+') resto.remove_prefix(1);
  if (resto.empty() || resto[0] == '+' || (texto[i] == '+' && resto[0] == '-')) throw falha();
  int64_t valor = 0;
  const auto [fim, erro] = std::from_chars(resto.data(), resto.data() + resto.size(), valor);
  if (erro != std::errc() || fim != resto.data() + resto.size() || valor < INT32_MIN || valor > INT32_MAX)
    throw falha();
  return static_cast<int32_t>(valor);
}

double TextoParaDouble(std::string_view texto, char separador) {
  const auto falha = [&] { return Erro(Formatar("'%s' is not a valid floating point value", {texto})); };
  size_t i = 0, fim = texto.size();
  while (i < fim && texto[i] == ' ') ++i;
  while (fim > i && texto[fim - 1] == ' ') --fim;

  // Rewritten with '.' so that the standard reader, which knows no locale, can take it.
  std::string normal;
  const auto digitos = [&] {
    const size_t antes = normal.size();
    while (i < fim && texto[i] >= '0' && texto[i] <= '9') normal += texto[i++];
    return normal.size() - antes;
  };
  if (i < fim && (texto[i] == '+' || texto[i] == '-')) normal += texto[i++];
  size_t mantissa = digitos();
  if (i < fim && texto[i] == separador) {
    normal += '.';
    ++i;
    mantissa += digitos();
  }
  if (mantissa == 0) throw falha();
  if (i < fim && (texto[i] == 'e' || texto[i] == 'E')) {
    normal += 'e';
    ++i;
    if (i < fim && (texto[i] == '+' || texto[i] == '-')) normal += texto[i++];
    if (digitos() == 0) throw falha();
  }
  if (i != fim) throw falha();

  double valor = 0;
  const char* inicio = normal.data() + (normal[0] == '+' ? 1 : 0);
  const auto [ultimo, erro] = std::from_chars(inicio, normal.data() + normal.size(), valor);
  if (erro == std::errc::result_out_of_range) {
    // Too small rounds to zero, as a spreadsheet does; too large is no number.
    if (normal.find("e-") == std::string::npos) throw falha();
    return 0;
  }
  if (erro != std::errc() || ultimo != normal.data() + normal.size()) throw falha();
  return valor;
}

}  // namespace caldoria
