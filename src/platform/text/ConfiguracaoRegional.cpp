#include "platform/text/ConfiguracaoRegional.h"

#include <array>
#include <cstdlib>

namespace caldoria {
namespace {

// Languages whose numbers are written with a decimal point (CLDR). Everything else takes the comma.
constexpr std::array<std::string_view, 27> kLinguasComPonto = {
    "en", "ja", "zh", "ko", "th", "he",  "hi", "bn", "ta", "te", "mr", "gu", "kn", "ml",
    "pa", "ga", "cy", "mt", "ms", "fil", "tl", "sw", "my", "ne", "si", "am", "yue"};

// Places where a comma language still writes a decimal point.
constexpr std::array<std::string_view, 13> kLocaisComPonto = {"de_CH", "it_CH", "de_LI", "es_MX", "es_US",
                                                              "es_PR", "es_DO", "es_GT", "es_HN", "es_NI",
                                                              "es_PA", "es_SV", "ar_SA"};

}  // namespace

ConfiguracaoRegional& Regional() {
  static ConfiguracaoRegional regional;
  return regional;
}

char SeparadorDecimalDoLocal(std::string_view nome) {
  // "pt_BR.UTF-8@euro": language, territory, then the code set and modifier that do not matter here.
  nome = nome.substr(0, nome.find_first_of(".@"));
  if (nome.empty() || nome == "C" || nome == "POSIX") return ',';
  for (const auto local : kLocaisComPonto)
    if (nome == local) return '.';
  const std::string_view lingua = nome.substr(0, nome.find('_'));
  for (const auto l : kLinguasComPonto)
    if (lingua == l) return '.';
  return ',';
}

void CarregarRegionalDoAmbiente() {
  for (const char* variavel : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* valor = std::getenv(variavel);
    if (valor != nullptr && *valor != '\0') {
      Regional().separadorDecimal = SeparadorDecimalDoLocal(valor);
      return;
    }
  }
  Regional().separadorDecimal = SeparadorDecimalDoLocal("");
}

}  // namespace caldoria
