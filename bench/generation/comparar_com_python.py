#!/usr/bin/python3
"""The slowest press of the generator against the same loop in plain Python, in one run.

The press: 10,000 attempts, 15 numbers, 8 evens, never-drawn filter against the 3,500 draws the
C++ benchmark uses (it writes them out for this script). Rounds alternate between the two, so a
busy machine weighs on both alike; processor time, medians of the rounds.

Usage: comparar_com_python.py [bench_generation] [rounds]
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time
import json

import gerar_python

RAIZ = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PRESSAO = "BM_gerar_jogos/15"
PRESSOES_PYTHON = 7


def tempo_cpp(programa):
    saida = subprocess.run(
        [programa, f"--benchmark_filter=^{PRESSAO}$", "--benchmark_format=json"],
        check=True, capture_output=True, text=True).stdout
    medida = json.loads(saida)["benchmarks"][0]
    assert medida["time_unit"] == "us", medida["time_unit"]
    return medida["cpu_time"] / 1e6


def tempo_python(gerar, sorteios):
    tempos = []
    for _ in range(PRESSOES_PYTHON):
        inicio = time.process_time()
        jogos = gerar(10000, 15, 8, True, sorteios)
        tempos.append(time.process_time() - inicio)
        assert jogos and all(len(j) == 15 for j in jogos)
    return statistics.median(tempos)


def main():
    programa = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        RAIZ, "build", "bench", "generation", "bench_generation")
    rodadas = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    with tempfile.TemporaryDirectory() as pasta:
        arquivo = os.path.join(pasta, "historico.txt")
        subprocess.run([programa, f"--historico={arquivo}"], check=True)
        with open(arquivo, encoding="ascii") as entrada:
            linhas = [[int(d) for d in linha.split()] for linha in entrada]
    assert len(linhas) == 3500 and all(len(set(linha)) == 15 for linha in linhas)
    sorteios = gerar_python.montar_sorteios(linhas)

    cpp, lista, conjunto = [], [], []
    for _ in range(rodadas):
        cpp.append(tempo_cpp(programa))
        lista.append(tempo_python(gerar_python.gerar_jogos, sorteios))
        conjunto.append(tempo_python(gerar_python.gerar_jogos_com_conjunto, sorteios))
    cpp, lista, conjunto = (statistics.median(t) for t in (cpp, lista, conjunto))

    print(f"C++ {PRESSAO}:                          {cpp * 1e6:10.1f} us")
    print(f"Python, duplicates looked up in the list: {lista * 1e6:10.1f} us  "
          f"ratio {lista / cpp:7.0f}x")
    print(f"Python, duplicates looked up in a set:    {conjunto * 1e6:10.1f} us  "
          f"ratio {conjunto / cpp:7.0f}x")


if __name__ == "__main__":
    main()
