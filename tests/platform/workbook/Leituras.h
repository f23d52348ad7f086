#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/text/Erro.h"
#include "platform/text/Windows1252.h"
#include "platform/workbook/Pasta.h"

namespace caldoria::test {

// A cell as a reading handed it over, its text copied.
struct CelulaLida {
  int32_t linha, coluna;
  workbook::Celula::Tipo tipo;
  double numero;
  std::string texto;
  bool operator==(const CelulaLida&) const = default;
};
inline void PrintTo(const CelulaLida& c, std::ostream* os) {
  *os << "(" << c.linha << ", " << c.coluna << ", tipo " << static_cast<int>(c.tipo) << ", " << c.numero
      << ", \"" << c.texto << "\")";
}

// Keeps every cell handed over, and refuses the one after the `maximo`-th.
struct Coletor : workbook::LeitorCelulas {
  explicit Coletor(size_t maximo = SIZE_MAX) : maximo(maximo) {}
  bool Celula(int32_t linha, int32_t coluna, const workbook::Celula& celula) override {
    lidas.push_back({linha, coluna, celula.tipo, celula.numero, std::string(celula.texto)});
    return lidas.size() < maximo;
  }
  size_t maximo;
  std::vector<CelulaLida> lidas;
};

// The message (UTF-8) of the Erro that opening a workbook and reading every sheet of it to its last
// used row ends in; empty if none. Anything else that is thrown goes on, for the test to fail on.
inline std::string ErroAoLerTudo(const std::function<std::unique_ptr<workbook::Pasta>()>& abrir) {
  struct Nenhum : workbook::LeitorCelulas {
    bool Celula(int32_t, int32_t, const workbook::Celula&) override { return true; }
  } nenhum;
  try {
    auto pasta = abrir();
    for (int aba = 1; aba <= static_cast<int>(pasta->Abas().size()); ++aba)
      pasta->Ler(aba, pasta->Ultima(aba).linha, nenhum);
  } catch (const Erro& e) {
    return Win1252ParaUtf8(e.what());
  }
  return {};
}

// What opening a file gives: its worksheets' names, or the error's message.
inline std::string Resultado(const std::function<std::unique_ptr<workbook::Pasta>()>& abrir) {
  try {
    std::string abas = "abas:";
    const auto pasta = abrir();
    for (const auto& aba : pasta->Abas()) abas += " " + aba;
    return abas;
  } catch (const Erro& e) {
    return std::string("erro: ") + e.what();
  }
}

}  // namespace caldoria::test
