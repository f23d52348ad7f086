// Another program for the tests: opens the database named on its command line with its own embedded
// engine, says "pronto" on standard output, and holds the file until its standard input closes.
#include <cstdio>

#include "platform/firebird/Banco.h"
#include "platform/text/Erro.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  caldoria::firebird::Banco banco;
  try {
    banco.DefinirNome(argv[1]);
    banco.Conectar();
  } catch (const caldoria::Erro& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::puts("pronto");
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  return 0;
}
