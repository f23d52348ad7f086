#pragma once

#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace caldoria::cli {

// A command's words: options of the form "--name value" or "--name=value", and positional words;
// after "--" every word is positional. A word that breaks the command's grammar is a usage error
// (exit code 2).
struct ErroDeUso {
  std::string mensagem;  // UTF-8, for the terminal
};

// "--help" (or "-h") and "--version" among a command's options: the command does nothing else.
struct PedidoDeAjuda {
  bool versao = false;
};

class Argumentos {
 public:
  // `sinais` are the options that take no value ("--sem-copia").
  Argumentos(const std::vector<std::string>& palavras, const std::set<std::string>& opcoesAceitas,
             const std::set<std::string>& sinais = {});

  const std::vector<std::string>& Posicionais() const { return posicionais_; }
  std::optional<std::string> Opcao(const std::string& nome) const;
  bool Sinal(const std::string& nome) const { return sinais_.count(nome) > 0; }
  // A whole number from `minimo` to `maximo`; anything else is a usage error.
  std::optional<int32_t> Numero(const std::string& nome, int32_t minimo,
                                int32_t maximo = std::numeric_limits<int32_t>::max()) const;

 private:
  std::vector<std::string> posicionais_;
  std::map<std::string, std::string> opcoes_;
  std::set<std::string> sinais_;
};

}  // namespace caldoria::cli
