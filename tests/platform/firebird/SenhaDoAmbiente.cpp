// Another program for the tests: connects to the database named on its command line with the
// password ISC_PASSWORD gives, as the tool does, and tells on standard output, one "name=value" a line,
// what is left of that password in the process: in the environment, in the bytes the variable had,
// in /proc/self/environ, and whether the process may dump core while connected, once disconnected and
// once the connection object has gone. It connects twice: the second time the environment has it no
// more.
#include <sys/prctl.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/firebird/Banco.h"
#include "platform/text/Erro.h"

namespace {

int PodeDespejar() {
  return prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
}

bool EnvironTem(const std::string& senha) {
  std::ifstream arquivo("/proc/self/environ", std::ios::binary);
  const std::string ambiente(std::istreambuf_iterator<char>(arquivo), {});
  return ambiente.find(senha) != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
  const char* valor = std::getenv("ISC_PASSWORD");
  if (argc != 2 || valor == nullptr || *valor == '\0') return 2;
  const std::string senha = valor;
  std::printf("despejavel_antes=%d\n", PodeDespejar());
  try {
    {
      caldoria::firebird::Banco banco;
      banco.DefinirNome(argv[1]);
      banco.Conectar();
      std::printf("no_ambiente=%s\n", std::getenv("ISC_PASSWORD") ? "sim" : "nao");
      // The variable's old bytes: the environment this program started with keeps them in place.
      std::printf("bytes_antigos=%s\n",
                  std::string_view(valor, senha.size()) == senha ? "intactos" : "apagados");
      std::printf("proc_environ=%s\n", EnvironTem(senha) ? "com_a_senha" : "sem_a_senha");
      std::printf("despejavel_conectado=%d\n", PodeDespejar());
      banco.Desconectar();
      banco.Conectar();
      std::printf("reconectou=sim\n");
      banco.Desconectar();
      std::printf("despejavel_desconectado=%d\n", PodeDespejar());
    }
    std::printf("despejavel_depois=%d\n", PodeDespejar());
  } catch (const caldoria::Erro& e) {
    std::printf("erro=%s\n", e.what());
    return 1;
  }
  return 0;
}
