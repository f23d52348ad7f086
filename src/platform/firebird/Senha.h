#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace caldoria::firebird {

// A password held in memory: the process cannot dump core while any exists (a core file would carry
// it), as before once the last one has gone; and its bytes are wiped when it goes.
class Senha {
 public:
  explicit Senha(std::string_view texto) : texto_(texto) {}
  ~Senha();
  Senha(const Senha&) = delete;
  Senha& operator=(const Senha&) = delete;
  const char* c_str() const { return texto_.c_str(); }

 private:
  struct Protecao {
    Protecao();
    ~Protecao();
  } protecao_;  // first in, last out: around every moment the text exists
  std::string texto_;
};

// Takes the password out of ISC_PASSWORD: held from now on by `destino`, the variable gone from the
// environment, and its old bytes overwritten first where they may be written, so that neither
// /proc/<pid>/environ nor a core file shows them any more. Nothing when the variable is not set.
void TomarSenhaDoAmbiente(std::optional<Senha>& destino);

}  // namespace caldoria::firebird
