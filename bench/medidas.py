"""Processor times for the scripts that compare a C++ benchmark with another program in one run:
what a Google Benchmark program says its benchmarks take, and the median time of a call.
"""

import contextlib
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

RAIZ = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

SEGUNDOS_POR = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def tempos_cpp(programa, nomes):
    """Runs the benchmarks named exactly `nomes` in one run of `programa`: {name: seconds}."""
    filtro = "^(" + "|".join(nomes) + ")$"
    saida = subprocess.run(
        [programa, f"--benchmark_filter={filtro}", "--benchmark_format=json"],
        check=True, capture_output=True, text=True).stdout
    tempos = {medida["name"]: medida["cpu_time"] * SEGUNDOS_POR[medida["time_unit"]]
              for medida in json.loads(saida)["benchmarks"]}
    assert set(tempos) == set(nomes), sorted(tempos)
    return tempos


def tempo_cpp(programa, nome):
    """The one benchmark `nome`, alone."""
    return tempos_cpp(programa, [nome])[nome]


def argumentos(area, nome):
    """The benchmark program (argv[1], else build/bench/AREA/NOME) and the rounds (argv[2], else 5)."""
    programa = sys.argv[1] if len(sys.argv) > 1 else os.path.join(RAIZ, "build", "bench", area, nome)
    rodadas = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    return programa, rodadas


def mediana_de_tempo(funcao, vezes):
    """The median processor time of `vezes` calls of `funcao` (which checks its own result)."""
    tempos = []
    for _ in range(vezes):
        inicio = time.process_time()
        funcao()
        tempos.append(time.process_time() - inicio)
    return statistics.median(tempos)


@contextlib.contextmanager
def arquivo_do_programa(programa, opcao, nome):
    """The path of a file the benchmark program writes when run with OPCAO=PATH (its fixture,
    for the other program to use), in a temporary folder that goes away afterwards."""
    with tempfile.TemporaryDirectory() as pasta:
        caminho = os.path.join(pasta, nome)
        subprocess.run([programa, f"{opcao}={caminho}"], check=True)
        yield caminho
