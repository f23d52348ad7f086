#pragma once

#include <string>
#include <string_view>

namespace caldoria {

// The process-wide regional settings: what the original read from the user's Windows settings.
// The decimal separator renders cell numbers and reads price texts; the short date format is the
// one the product converter sets. Read and written on one thread only.
struct ConfiguracaoRegional {
  char separadorDecimal = ',';
  std::string formatoDataCurta = "dd/mm/yyyy";
};

ConfiguracaoRegional& Regional();

// The decimal separator a locale name uses ("pt_BR.UTF-8" gives ',', "en_US" gives '.'). No name,
// "C" and "POSIX" give the tool's home convention, the comma.
char SeparadorDecimalDoLocal(std::string_view nomeLocal);

// Takes the locale name from LC_ALL, LC_NUMERIC or LANG, the first one set and not empty.
void CarregarRegionalDoAmbiente();

}  // namespace caldoria
