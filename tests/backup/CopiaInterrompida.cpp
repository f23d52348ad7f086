// Makes a copy of a database's products and dies by SIGKILL at the point named, as a run killed
// there would: "durante" while the rows are being written beside the run, "inteira" once the copy is
// whole but the run has not committed, "mantida" after the run kept it.
//
//   interrupted_copy DB PASTA PONTO

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "backup/CopiaDeProdutos.h"
#include "platform/firebird/Banco.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("uso: interrupted_copy BANCO PASTA durante|inteira|mantida\n", stderr);
    return 2;
  }
  const std::string ponto = argv[3];
  caldoria::firebird::Banco banco;
  banco.DefinirNome(argv[1]);
  banco.DefinirReservaDeEscrita({"PRODUTO"});
  banco.Conectar();
  banco.IniciarTransacao();
  caldoria::CopiaDeProdutos copia(argv[2]);
  if (ponto == "durante") {
    copia.Iniciar(banco);
  } else {
    copia.Gravar(banco);
    if (ponto == "mantida") copia.Manter();
  }
  kill(getpid(), SIGKILL);
  return 1;
}
