#include "support/ExcelDoTeste.h"

#include <unistd.h>

#include <cstdlib>

namespace caldoria::test {

const std::string& ExcelDoTeste() {
  static const std::string nome = [] {
    std::string proprio = "EXCEL-TESTE-" + std::to_string(getpid()) + ".EXE";
    setenv("CALDORIA_PROCESSO_EXCEL", proprio.c_str(), 1);
    return proprio;
  }();
  return nome;
}

namespace {
// Before main: a run that converts always finds the name in place.
[[maybe_unused]] const std::string& kNomeNoAmbiente = ExcelDoTeste();
}  // namespace

}  // namespace caldoria::test
