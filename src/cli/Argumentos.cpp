#include "cli/Argumentos.h"

#include <charconv>

namespace caldoria::cli {

Argumentos::Argumentos(const std::vector<std::string>& palavras, const std::set<std::string>& aceitas,
                       const std::set<std::string>& sinais) {
  for (size_t i = 0; i < palavras.size(); ++i) {
    const std::string& palavra = palavras[i];
    if (palavra.rfind("--", 0) != 0) {
      posicionais_.push_back(palavra);
      continue;
    }
    const std::string nome = palavra.substr(2);
    if (sinais.count(nome)) {
      if (!sinais_.insert(nome).second) throw ErroDeUso{"opção repetida: " + palavra};
      continue;
    }
    if (!aceitas.count(nome)) throw ErroDeUso{"opção desconhecida: " + palavra};
    if (i + 1 >= palavras.size()) throw ErroDeUso{"falta o valor da opção " + palavra};
    if (opcoes_.count(nome)) throw ErroDeUso{"opção repetida: " + palavra};
    opcoes_[nome] = palavras[++i];
  }
}

std::optional<std::string> Argumentos::Opcao(const std::string& nome) const {
  const auto achada = opcoes_.find(nome);
  if (achada == opcoes_.end()) return std::nullopt;
  return achada->second;
}

std::optional<int32_t> Argumentos::Numero(const std::string& nome, int32_t minimo, int32_t maximo) const {
  const auto texto = Opcao(nome);
  if (!texto) return std::nullopt;
  int32_t valor = 0;
  const auto [fim, erro] = std::from_chars(texto->data(), texto->data() + texto->size(), valor);
  if (erro != std::errc() || fim != texto->data() + texto->size() || valor < minimo || valor > maximo)
    throw ErroDeUso{"--" + nome + " espera um número inteiro " +
                    (maximo == std::numeric_limits<int32_t>::max()
                         ? "a partir de " + std::to_string(minimo)
                         : "de " + std::to_string(minimo) + " a " + std::to_string(maximo)) +
                    ", não '" + *texto + "'"};
  return valor;
}

}  // namespace caldoria::cli
