#pragma once

#include <functional>
#include <string>

#include "platform/text/Erro.h"

namespace caldoria::test {

// The message of the Erro that `acao` throws, or "(nenhum erro)".
inline std::string Mensagem(const std::function<void()>& acao) {
  try {
    acao();
  } catch (const Erro& e) {
    return e.what();
  }
  return "(nenhum erro)";
}

}  // namespace caldoria::test
