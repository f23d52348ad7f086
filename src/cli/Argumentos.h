#pragma once

#include <limits>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/Opcoes.h"

namespace caldoria::cli {

// A word that breaks the command's grammar (exit code 2). Its message is UTF-8, for the terminal: it
// quotes the words as they were typed.
class ErroDeUso : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A command's words, read by what the command declares (Opcoes.h): options of the form "--name value"
// or "--name=value", and positional words; after "--" every word is positional. "--help" (or "-h")
// and "--version" end the reading: the command does nothing else.
class Argumentos {
 public:
  // The text a word asked for instead of the command's work.
  enum class Texto { nenhum, ajuda, versao };

  Argumentos(const std::vector<std::string>& palavras, const DescricaoComando& comando);

  Texto TextoPedido() const { return pedido_; }
  const std::vector<std::string>& Posicionais() const { return posicionais_; }
  std::optional<std::string> Opcao(const std::string& nome) const;
  bool Sinal(const std::string& nome) const;
  // A whole number from `minimo` to `maximo`; anything else is a usage error.
  std::optional<int32_t> Numero(const std::string& nome, int32_t minimo,
                                int32_t maximo = std::numeric_limits<int32_t>::max()) const;

 private:
  // The command's option of that name: asking for one it does not declare is the program's mistake.
  const cli::Opcao& Declarada(const std::string& nome) const;

  const DescricaoComando& comando_;
  Texto pedido_ = Texto::nenhum;
  std::vector<std::string> posicionais_;
  std::map<std::string, std::string> opcoes_;
  std::set<std::string> sinais_;
};

}  // namespace caldoria::cli
