#include "platform/text/Numeros.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/text/Erro.h"
#include "platform/text/Texto.h"

namespace caldoria {

namespace {

// Numbers of the form m / 10^k with k at most 4 and m below 10^15: whole numbers, prices,
// quantities, most of what a sheet holds. Such a number is the double nearest to a decimal of at
// most 15 significant digits between 1E-4 and 1E15, and rounding it to 15 digits gives back that
// decimal, in fixed notation; so it is written from the whole number m, much faster than by a
// general conversion. Returns nullptr, having written nothing, for any other number.
char* EscreverDecimalCurto(char* destino, double valor, char separador) {
  // Below 2^52, adding and taking away 2^52 rounds to the nearest whole number as nearbyint does
  // in the default rounding mode, without a call into the maths library.
  constexpr double kArredondar = 0x1p52;
  const double absoluto = std::fabs(valor);
  if (!(absoluto < 1e15)) return nullptr;
  const auto sinal = [&] {
    if (valor < 0) *destino++ = '-';
  };
  if ((absoluto + kArredondar) - kArredondar == absoluto) {  // a whole number
    sinal();
    return std::to_chars(destino, destino + kTamanhoTextoNumero, static_cast<uint64_t>(absoluto)).ptr;
  }
  // Up to four decimals.
  constexpr uint64_t kEscala = 10000;
  const double escalado = absoluto * kEscala;
  const double inteiro = (escalado + kArredondar) - kArredondar;
  if (!(inteiro < 1e15) || inteiro / kEscala != absoluto) return nullptr;
  const auto m = static_cast<uint64_t>(inteiro);
  sinal();
  destino = std::to_chars(destino, destino + kTamanhoTextoNumero, m / kEscala).ptr;
  uint64_t fracao = m % kEscala;  // not 0: the number is not whole
  int casas = 4;
  for (; fracao % 10 == 0; fracao /= 10) --casas;
  *destino++ = separador;
  for (int i = casas - 1; i >= 0; --i, fracao /= 10) destino[i] = static_cast<char>('0' + fracao % 10);
  return destino + casas;
}

// Fifteen significant digits without trailing zeros, in fixed notation while the decimal exponent
// lies between -4 and 14: the general form with that precision does exactly that. Only its exponent
// form differs from ours ("1.5e-07" is written "1.5E-7").
char* EscreverGeral(char* destino, double valor, char separador) {
  char* fim =
      std::to_chars(destino, destino + kTamanhoTextoNumero, valor, std::chars_format::general, 15).ptr;
  if (char* ponto = std::find(destino, fim, '.'); ponto != fim) *ponto = separador;
  char* e = std::find(destino, fim, 'e');
  if (e == fim) return fim;
  int expoente = 0;
  std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), fim, expoente);
  *e = 'E';
  return std::to_chars(e + 1, fim, expoente).ptr;  // never longer than the exponent it replaces
}

char* EscreverLiteral(char* destino, std::string_view texto) {
  return std::copy(texto.begin(), texto.end(), destino);
}

// The power of ten of the first significant digit of a number written as [sign]digits[.digits][e[sign]digits]
// ("123" gives 2, "0.05" gives -2, "5e-3" gives -3), however many digits the exponent has.
int64_t OrdemDeGrandeza(std::string_view numero) {
  size_t i = numero.find_first_of("0123456789.");
  const size_t fimMantissa = std::min(numero.find('e'), numero.size());
  int64_t ordem = -1, posicao = 0;  // posicao: the power of ten of the digit at i
  const size_t ponto = numero.find('.');
  const size_t fimInteira = std::min(ponto, fimMantissa);
  posicao = static_cast<int64_t>(fimInteira - i) - 1;
  for (; i < fimMantissa; ++i) {
    if (numero[i] == '.') continue;
    if (numero[i] != '0') {
      ordem = posicao;
      break;
    }
    --posicao;
  }
  int64_t expoente = 0;
  if (fimMantissa < numero.size()) {
    size_t k = fimMantissa + 1;
    const bool negativo = k < numero.size() && numero[k] == '-';
    if (k < numero.size() && (numero[k] == '-' || numero[k] == '+')) ++k;
    for (; k < numero.size(); ++k)
      expoente = std::min<int64_t>(expoente * 10 + (numero[k] - '0'), 1'000'000'000);
    if (negativo) expoente = -expoente;
  }
  return ordem + expoente;
}

}  // namespace

char* EscreverNumero(char* destino, double valor, char separador) {
  if (std::isnan(valor)) return EscreverLiteral(destino, "NAN");
  if (std::isinf(valor)) return EscreverLiteral(destino, valor < 0 ? "-INF" : "INF");
  if (valor == 0) return EscreverLiteral(destino, "0");
  if (char* fim = EscreverDecimalCurto(destino, valor, separador)) return fim;
  return EscreverGeral(destino, valor, separador);
}

std::string TextoNumero(double valor, char separador) {
  char texto[kTamanhoTextoNumero];
  return std::string(texto, EscreverNumero(texto, valor, separador));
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
    if (OrdemDeGrandeza(normal) >= 0) throw falha();
    return 0;
  }
  if (erro != std::errc() || ultimo != normal.data() + normal.size()) throw falha();
  return valor;
}

}  // namespace caldoria
