#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/text/Erro.h"
#include "platform/text/Windows1252.h"
#include "platform/workbook/Pasta.h"

namespace caldoria::teste {

// The message (UTF-8) of the Erro that opening a workbook and reading every sheet of it to its last
// used row ends in; empty if none. Anything else that is thrown goes on, for the test to fail on.
inline std::string ErroAoLerTudo(const std::function<std::unique_ptr<planilha::Pasta>()>& abrir) {
  struct Nenhum : planilha::LeitorCelulas {
    bool Celula(int32_t, int32_t, const planilha::Celula&) override { return true; }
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
inline std::string Resultado(const std::function<std::unique_ptr<planilha::Pasta>()>& abrir) {
  try {
    std::string abas = "abas:";
    const auto pasta = abrir();
    for (const auto& aba : pasta->Abas()) abas += " " + aba;
    return abas;
  } catch (const Erro& e) {
    return std::string("erro: ") + e.what();
  }
}

}  // namespace caldoria::teste
