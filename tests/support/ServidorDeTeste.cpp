#include "support/ServidorDeTeste.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "support/BancoDeTeste.h"

namespace caldoria::teste {

std::optional<ServidorDeTeste> ServidorDeTeste::Encontrar() {
  const char* host = std::getenv("CALDORIA_FB_SERVIDOR");
  if (host == nullptr || *host == '\0') return std::nullopt;
  // ISC_PASSWORD="..." in the file the Debian package writes.
  std::ifstream arquivo("/etc/firebird/3.0/SYSDBA.password");
  for (std::string linha; std::getline(arquivo, linha);) {
    const std::string chave = "ISC_PASSWORD=";
    if (linha.rfind(chave, 0) != 0) continue;
    std::string senha = linha.substr(chave.size());
    if (senha.size() >= 2 && senha.front() == '"' && senha.back() == '"')
      senha = senha.substr(1, senha.size() - 2);
    return ServidorDeTeste{host, senha};
  }
  return std::nullopt;
}

std::string ServidorDeTeste::NovaPasta() const {
  const std::string pasta = teste::NovaPasta("caldoria-servidor");
  chmod(pasta.c_str(), 0777);
  return pasta;
}

}  // namespace caldoria::teste
