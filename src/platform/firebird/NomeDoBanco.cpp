#include "platform/firebird/NomeDoBanco.h"

#include <filesystem>
#include <system_error>

namespace caldoria::firebird {

namespace {

// Where the client library sees a host end: at the first colon, when something comes before and
// after it. Firebird 3 reads every name so, a path from the root too, and its engine then refuses the
// name as another machine's.
size_t FimDoHost(const std::string& nome) {
  const size_t doisPontos = nome.find(':');
  return doisPontos != std::string::npos && doisPontos > 0 && doisPontos + 1 < nome.size()
             ? doisPontos
             : std::string::npos;
}

}  // namespace

bool NoServidor(const std::string& nome) {
  return !nome.starts_with('/') && FimDoHost(nome) != std::string::npos;
}

bool LidoComoServidor(const std::string& nome) {
  return FimDoHost(nome) != std::string::npos;
}

std::string Servidor(const std::string& nome) {
  // "inet://host:port/path", and inet4 and inet6 alike: up to the path's slash.
  if (const size_t protocolo = nome.find("://"); nome.starts_with("inet") && protocolo <= 5) {
    const size_t inicio = protocolo + 3;
    return nome.substr(inicio, nome.find('/', inicio) - inicio);
  }
  // "[::1]:path": the colons inside the brackets are the address's.
  const size_t colchete = nome.starts_with('[') ? nome.find(']') : 0;
  return nome.substr(0, nome.find(':', colchete == std::string::npos ? 0 : colchete));
}

std::string NomeCanonico(const std::string& nome) {
  if (NoServidor(nome)) return nome;
  std::error_code erro;
  const auto caminho = std::filesystem::weakly_canonical(std::filesystem::absolute(nome, erro), erro);
  return erro ? nome : caminho.string();
}

}  // namespace caldoria::firebird
