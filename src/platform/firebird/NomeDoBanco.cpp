#include "platform/firebird/NomeDoBanco.h"

#include <filesystem>
#include <system_error>

namespace caldoria::firebird {

bool NoServidor(const std::string& nome) {
  const size_t doisPontos = nome.find(':');
  return doisPontos != std::string::npos && doisPontos > 1 && nome[0] != '/';
}

std::string NomeCanonico(const std::string& nome) {
  if (NoServidor(nome)) return nome;
  std::error_code erro;
  const auto caminho = std::filesystem::weakly_canonical(std::filesystem::absolute(nome, erro), erro);
  return erro ? nome : caminho.string();
}

}  // namespace caldoria::firebird
