#!/usr/bin/python3
"""The whole read of the official workbook against pandas' read_excel, in one run.

The workbook: 3,500 draws by 32 columns, as bench_history builds it (it writes it out for this
script). pandas reads it with openpyxl, its engine for .xlsx, into a DataFrame; Quinzola's reader
from the bytes to the finished table (BM_ler_planilha_oficial). Rounds alternate between the two,
so a busy machine weighs on both alike; processor time, medians of the rounds.

Needs python3-pandas and python3-openpyxl (scripts/bench installs them).
Usage: comparar_com_pandas.py [bench_history] [rounds]
"""

import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

import pandas

RAIZ = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LEITURA = "BM_ler_planilha_oficial"
LEITURAS_PANDAS = 3


def tempo_cpp(programa):
    saida = subprocess.run(
        [programa, f"--benchmark_filter=^{LEITURA}$", "--benchmark_format=json"],
        check=True, capture_output=True, text=True).stdout
    medida = json.loads(saida)["benchmarks"][0]
    assert medida["time_unit"] == "ms", medida["time_unit"]
    return medida["cpu_time"] / 1e3


def tempo_pandas(caminho):
    tempos = []
    for _ in range(LEITURAS_PANDAS):
        inicio = time.process_time()
        tabela = pandas.read_excel(caminho)
        tempos.append(time.process_time() - inicio)
        assert tabela.shape == (3500, 32), tabela.shape
    return statistics.median(tempos)


def main():
    programa = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        RAIZ, "build", "bench", "history", "bench_history")
    rodadas = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    with tempfile.TemporaryDirectory() as pasta:
        caminho = os.path.join(pasta, "oficial_3500.xlsx")
        subprocess.run([programa, f"--planilha={caminho}"], check=True)
        cpp, py = [], []
        for _ in range(rodadas):
            cpp.append(tempo_cpp(programa))
            py.append(tempo_pandas(caminho))
    cpp, py = statistics.median(cpp), statistics.median(py)

    print(f"C++ {LEITURA}:          {cpp * 1e3:8.2f} ms")
    print(f"pandas.read_excel (openpyxl): {py * 1e3:8.2f} ms  ratio {py / cpp:6.1f}x")


if __name__ == "__main__":
    main()
