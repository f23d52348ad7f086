#!/usr/bin/env python3
"""Times whole commands side by side: every round runs each command once, in a shuffled order, so
that the load of whatever else the machine runs falls on all of them alike. Prints the median, the
spread and the peak memory of each, its time as a multiple of the reference's, and the goals.

  medir.py [--rodadas N] --nosso NOME 'COMANDO'... --rival NOME 'COMANDO'... [--piso NOME 'COMANDO']

The first --nosso is the reference. A command runs under `bash -c`, which execs a lone command, so
the peak memory is the command's own."""
import argparse
import os
import random
import statistics
import subprocess
import sys
import time


def rodar(comando):
    inicio = time.perf_counter()
    processo = subprocess.Popen(["bash", "-c", comando], stdin=subprocess.DEVNULL)
    _, estado, uso = os.wait4(processo.pid, 0)
    segundos = time.perf_counter() - inicio
    codigo = os.waitstatus_to_exitcode(estado)
    if codigo != 0:
        sys.exit(f"failed ({codigo}): {comando}")
    return segundos, uso.ru_maxrss / 1024  # KiB to MiB


def main():
    args = argparse.ArgumentParser()
    args.add_argument("--rodadas", type=int, default=7)
    par = {"nargs": 2, "metavar": ("NOME", "COMANDO")}
    args.add_argument("--nosso", action="append", required=True, **par)
    args.add_argument("--rival", action="append", default=[], **par)
    args.add_argument("--piso", **par)
    opcoes = args.parse_args()
    nossos, rivais = dict(opcoes.nosso), dict(opcoes.rival)
    piso = dict([opcoes.piso]) if opcoes.piso else {}
    todos = {**nossos, **rivais, **piso}
    referencia = opcoes.nosso[0][0]

    # One round unmeasured: the files into the page cache, each program's first start behind it.
    for comando in todos.values():
        rodar(comando)
    tempos = {nome: [] for nome in todos}
    picos = {nome: 0.0 for nome in todos}
    carga = os.getloadavg()[0]
    for rodada in range(opcoes.rodadas):
        ordem = list(todos)
        random.shuffle(ordem)
        for nome in ordem:
            segundos, pico = rodar(todos[nome])
            tempos[nome].append(segundos)
            picos[nome] = max(picos[nome], pico)
        carga = max(carga, os.getloadavg()[0])
        print(f"  round {rodada + 1}/{opcoes.rodadas} done", file=sys.stderr)

    mediana = {nome: statistics.median(v) for nome, v in tempos.items()}
    print(f"{'reader':<40} {'median s':>8} {'min s':>7} {'max s':>7} {'spread':>6} {'peak MiB':>8} "
          f"{'/ ' + referencia:>{max(14, len(referencia) + 2)}}")
    for nome in sorted(todos, key=mediana.get):
        v = tempos[nome]
        print(f"{nome:<40} {mediana[nome]:8.3f} {min(v):7.3f} {max(v):7.3f} "
              f"{(max(v) - min(v)) / mediana[nome]:6.0%} {picos[nome]:8.0f} "
              f"{mediana[nome] / mediana[referencia]:{max(14, len(referencia) + 2)}.2f}")
    print(f"median of {opcoes.rodadas} interleaved rounds after one unmeasured; spread = (max - min) / "
          f"median; load average up to {carga:.1f} on {os.cpu_count()} cores")

    rival = min(rivais, key=mediana.get) if rivais else None
    for nome in nossos:
        partes = []
        if rival:
            vezes = mediana[rival] / mediana[nome]
            partes.append(f"{vezes:.2f}x faster than {rival} (goal >= 3: {'met' if vezes >= 3 else 'MISSED'})")
        if piso:
            (chao,) = piso
            vezes = mediana[nome] / mediana[chao]
            partes.append(f"{vezes:.2f}x the floor (goal <= 3: {'met' if vezes <= 3 else 'MISSED'})")
        print(f"{nome}: " + "; ".join(partes))


if __name__ == "__main__":
    main()
