// What `run` beside this file needs besides the command itself:
//
//   bench_network lista FILE PRODUCTS      writes the product list the benchmarks use (as bench_conversion's)
//   bench_network piso FILE DB PRODUCTS    the floor: the first PRODUCTS products of the list's run, each
//                                       through the one prepared INSERT, in one transaction, into DB
//                                       (password from ISC_PASSWORD); prints the seconds it took
//
// The floor's values are those the run sends, kept first through the run's own sequence; only their
// sending and the commit are timed.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../Gravador.h"
#include "../ListaProdutos.h"
#include "../SemTela.h"
#include "platform/firebird/Banco.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "lista") {
    EscreverLista(args[1], std::atoi(args[2].c_str()));
    return 0;
  }
  if (args.size() != 4 || args[0] != "piso") {
    std::fprintf(stderr,
                 "uso: bench_network lista ARQUIVO PRODUTOS | bench_network piso ARQUIVO BANCO PRODUTOS\n");
    return 2;
  }
  SemTela tela;
  Gravador gravador(true);
  Gravar(args[1], gravador, tela);
  const size_t produtos = std::min<size_t>(std::atoi(args[3].c_str()), gravador.inicioLinha.size());
  caldoria::firebird::Banco banco;
  banco.DefinirNome(args[2]);
  banco.Conectar();
  std::vector<std::string> valores;
  const auto inicio = std::chrono::steady_clock::now();
  banco.IniciarTransacao();
  for (size_t i = 0; i < produtos; ++i) {
    gravador.Valores(i, valores);
    banco.ExecutarComParametros(gravador.comando, valores);
  }
  banco.Confirmar();
  std::printf("%.6f\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count());
  return 0;
}
