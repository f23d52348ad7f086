/*
 * Parses the texts by which OpenDocument cells state repeats, durations and booleans, and
 * recognises the error values formulas show. The public functions keep no state and don't call one
 * another. A duration or boolean that can't be read returns false and leaves the output untouched,
 * while a repeat count falls back to 1.
 */
#include "platform/workbook/ods/ValoresOds.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/workbook/xml/ValoresXml.h"

namespace caldoria::workbook::ods {
namespace {

constexpr int64_t kMaxRepeticao = int64_t{1} << 31;

bool Digito(char c) {
  return c >= '0' && c <= '9';
}

// Digits with an optional fraction ("10", "10.123456") at texto[i]; false when there is no digit.
bool LerQuantidade(std::string_view texto, size_t& i, double& valor) {
  // On false, i and valor may already have changed, so the caller must give up rather than go on
  // from there.
  const size_t inicio = i;
  valor = 0;
  for (; i < texto.size() && Digito(texto[i]); ++i) valor = valor * 10 + (texto[i] - '0');
  if (i < texto.size() && (texto[i] == '.' || texto[i] == ',')) {
    const size_t virgula = i++;
    double peso = 0.1;
    for (; i < texto.size() && Digito(texto[i]); ++i, peso /= 10) valor += (texto[i] - '0') * peso;
    // A separator needs a digit after it: "10." is refused, while "10.5" gives 10 + 5 * 0.1.
    if (i == virgula + 1) return false;
  }
  return i > inicio && std::isfinite(valor);
}

}  // namespace

int64_t LerRepeticao(std::string_view texto) {
  texto = xml::Aparado(texto);
  if (!texto.empty() && texto.front() == '+') texto.remove_prefix(1);
  int64_t n = 0;
  // Stopping once n reaches the cap prevents overflow: n is below 2^31 before each step, so n * 10
  // + 9 fits in 64 bits however many digits follow.
  for (size_t i = 0; i < texto.size() && Digito(texto[i]) && n < kMaxRepeticao; ++i)
    n = n * 10 + (texto[i] - '0');
  return n < 1 ? 1 : std::min(n, kMaxRepeticao);
}

bool DuracaoEmDias(std::string_view texto, double& dias) {
  texto = xml::Aparado(texto);
  size_t i = 0;
  const bool negativa = i < texto.size() && texto[i] == '-';
  if (negativa) ++i;
  if (i >= texto.size() || texto[i] != 'P') return false;
  ++i;
  bool tempo = false, algum = false;
  double segundos = 0;
  while (i < texto.size()) {
    // A second T falls through to LerQuantidade, which refuses it for want of a digit.
    if (texto[i] == 'T' && !tempo) {
      tempo = true;
      ++i;
      continue;
    }
    double quantidade;
    if (!LerQuantidade(texto, i, quantidade) || i >= texto.size()) return false;
    const char unidade = texto[i++];
    if (!tempo && unidade == 'D') {
      segundos += quantidade * 86400;
    } else if (tempo && unidade == 'H') {
      segundos += quantidade * 3600;
    } else if (tempo && unidade == 'M') {
      segundos += quantidade * 60;
    } else if (tempo && unidade == 'S') {
      segundos += quantidade;
    } else {
      return false;  // years, months, weeks, or a unit out of its place
    }
    algum = true;
  }
  if (!algum || !std::isfinite(segundos)) return false;
  // "PT10H10M10.5S" sums to 36000 + 600 + 10.5 = 36610.5 seconds, about 0.4237 days; "-P1DT2H"
  // gives -93600 / 86400, about -1.0833.
  dias = (negativa ? -segundos : segundos) / 86400;
  return true;
}

bool LerLogico(std::string_view texto, bool& valor) {
  texto = xml::Aparado(texto);
  if (texto == "true" || texto == "1") return valor = true, true;
  if (texto == "false" || texto == "0") return valor = false, true;
  return false;
}

bool TextoDeErro(std::string_view texto) {
  static constexpr std::array<std::string_view, 17> kErros = {
      "#NULL!",    "#DIV/0!",       "#VALUE!",   "#REF!",      "#NAME?",  "#NUM!",
      "#N/A",      "#GETTING_DATA", "#SPILL!",   "#CALC!",     "#FIELD!", "#BLOCKED!",
      "#CONNECT!", "#BUSY!",        "#UNKNOWN!", "#EXTERNAL!", "#PYTHON!"};
  for (const std::string_view erro : kErros)
    if (texto == erro) return true;
  // LibreOffice's own codes: "Err:502".
  if (texto.size() < 5 || !texto.starts_with("Err:")) return false;
  for (const char c : texto.substr(4))
    if (!Digito(c)) return false;
  return true;
}

}  // namespace caldoria::workbook::ods
