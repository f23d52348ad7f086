#include "Senha.h"

#include <string.h>
#include <sys/prctl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace caldoria::firebird {

namespace {

// Whether the process may dump core follows the passwords it holds.
class ProtecaoDeSenhas {
 public:
  static void Guardar() {
    Estado& estado = Unico();
    std::lock_guard trava(estado.mutex);
    if (estado.senhas++ == 0) {
      estado.antes = prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
      prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    }
  }
  static void Soltar() {
    Estado& estado = Unico();
    std::lock_guard trava(estado.mutex);
    if (--estado.senhas == 0 && estado.antes == 1) prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
  }

 private:
  struct Estado {
    std::mutex mutex;
    int senhas = 0;
    int antes = 0;  // what PR_GET_DUMPABLE said before the first password
  };
  // Never destroyed: a Banco may go after the static objects have.
  static Estado& Unico() {
    static Estado* estado = new Estado;
    return *estado;
  }
};

// Whether the `tamanho` bytes at `endereco` lie in memory the process may write, as /proc/self/maps
// tells. The text of an environment variable usually does (the environment the process started with,
// or a copy setenv made); one that putenv was given may be a constant.
bool Gravavel(const void* endereco, size_t tamanho) {
  FILE* mapas = std::fopen("/proc/self/maps", "r");
  if (mapas == nullptr) return false;
  const auto inicio = reinterpret_cast<uintptr_t>(endereco), fim = inicio + tamanho;
  bool gravavel = false;
  char linha[512];
  while (std::fgets(linha, sizeof linha, mapas) != nullptr) {
    unsigned long de = 0, ate = 0;
    char permissoes[5] = "";
    if (std::sscanf(linha, "%lx-%lx %4s", &de, &ate, permissoes) == 3 && de <= inicio && fim <= ate) {
      gravavel = permissoes[0] == 'r' && permissoes[1] == 'w';
      break;
    }
  }
  std::fclose(mapas);
  return gravavel;
}

}  // namespace

Senha::Protecao::Protecao() {
  ProtecaoDeSenhas::Guardar();
}

Senha::Protecao::~Protecao() {
  ProtecaoDeSenhas::Soltar();
}

Senha::~Senha() {
  explicit_bzero(texto_.data(), texto_.size());
}

void TomarSenhaDoAmbiente(std::optional<Senha>& destino) {
  char* valor = std::getenv("ISC_PASSWORD");
  if (valor == nullptr) return;
  destino.emplace(valor);
  const size_t tamanho = std::strlen(valor);
  if (Gravavel(valor, tamanho)) explicit_bzero(valor, tamanho);
  unsetenv("ISC_PASSWORD");
}

}  // namespace caldoria::firebird
