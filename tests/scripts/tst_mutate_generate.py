#!/usr/bin/python3
"""The mutants' generator on a small fixture: what it mutates, what it leaves alone.

Usage: tst_mutate_generate.py GENERATOR

The fixture (amostra.cpp, amostra.h) goes into a throwaway git repository whose first commit lacks
the lines ending in "// nova", so those are the change; a compile_commands.json made here stands
for the build.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

AQUI = os.path.dirname(os.path.abspath(__file__))
GERADOR = None


def git(repo, *args):
    subprocess.run(["git", "-C", repo, "-c", "user.name=teste", "-c", "user.email=teste@localhost",
                    "-c", "commit.gpgsign=false", *args], check=True, capture_output=True)


def ler_mutantes(caminho):
    """The list's blocks as dicts."""
    blocos, atual = [], {}
    with open(caminho, encoding="utf-8") as f:
        for linha in f.read().splitlines() + [""]:
            if not linha.strip():
                if atual:
                    blocos.append(atual)
                atual = {}
            elif not linha.startswith("#"):
                chave, valor = re.match(r"([a-z]+):\s*(.*)$", linha).groups()
                atual[chave] = valor
    return blocos


class Repositorio:
    """A git repository holding the fixture under common/, changed since its first commit."""

    def __init__(self, pasta):
        self.pasta = pasta
        self.fonte = os.path.join(pasta, "common", "amostra.cpp")
        os.makedirs(os.path.dirname(self.fonte))
        git(pasta, "init", "-q")
        for nome in ("amostra.cpp", "amostra.h"):
            with open(os.path.join(AQUI, nome), encoding="utf-8") as f:
                texto = f.read()
            with open(os.path.join(pasta, "common", nome), "w", encoding="utf-8") as f:
                f.write("".join(l for l in texto.splitlines(True)
                                if not l.rstrip().endswith("// nova")))
        git(pasta, "add", ".")
        git(pasta, "commit", "-q", "-m", "base")
        for nome in ("amostra.cpp", "amostra.h"):
            shutil.copy(os.path.join(AQUI, nome), os.path.join(pasta, "common", nome))
        with open(os.path.join(pasta, "compile_commands.json"), "w", encoding="utf-8") as f:
            json.dump([{"directory": pasta, "file": self.fonte,
                        "command": f"c++ -std=c++20 -Wall -I{pasta} -c {self.fonte} -o amostra.o"}],
                      f)

    def gerar(self, *opcoes):
        """(mutants, summary) of a run of the generator."""
        saida = os.path.join(self.pasta, "gerados.txt")
        r = subprocess.run([sys.executable, GERADOR, "--base", "HEAD", "--repo", self.pasta,
                            "--build", self.pasta, "--output", saida, *opcoes],
                           capture_output=True, text=True)
        if r.returncode != 0:
            raise AssertionError(f"generator failed: {r.stderr}")
        return ler_mutantes(saida), json.loads(r.stdout.splitlines()[-1])

    def linha(self, texto, arquivo="amostra.cpp"):
        """The number of the fixture's line that holds texto."""
        with open(os.path.join(self.pasta, "common", arquivo), encoding="utf-8") as f:
            numeros = [n for n, l in enumerate(f.read().splitlines(), 1) if texto in l]
        assert len(numeros) == 1, f"{texto!r} is on {len(numeros)} lines of the fixture"
        return numeros[0]


def junto(texto):
    """Runs of blanks as one: the fixture's trailing comments are aligned by clang-format."""
    return re.sub(r"\s+", " ", texto)


def pors(mutantes, trocar):
    """What the line trocar becomes in the mutants, blanks collapsed."""
    return {junto(m["por"]) for m in mutantes if junto(m["trocar"]) == trocar}


class Geracao(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pasta = tempfile.mkdtemp(prefix="mutate-generate-")
        cls.repo = Repositorio(cls.pasta)
        cls.todos, cls.resumo = cls.repo.gerar("--per-line", "100")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.pasta)

    def exige(self, trocar, esperados, ausentes=()):
        achados = pors(self.todos, trocar)
        for por in esperados:
            self.assertIn(por, achados, f"{trocar!r} should become {por!r}")
        for por in ausentes:
            self.assertNotIn(por, achados, f"{trocar!r} should not become {por!r}")

    def test_operadores(self):
        # The fixture parses whole with the flags given: nothing below hides behind an error.
        self.assertEqual(self.resumo["parse-errors"], 0)
        self.exige("return a < b; // nova", {"return a <= b; // nova", "return !(a < b); // nova"})
        # An overloaded == (std::string's) is swapped too.
        self.exige("return a == b; // nova", {"return a != b; // nova"})
        self.exige("return a + b; // nova", {"return a - b; // nova"})
        self.exige("if (pronto && !aceito) { // nova", {
            "if (pronto || !aceito) { // nova", "if (pronto && aceito) { // nova",
            "if (true) { // nova", "if (false) { // nova", "if (!(pronto && !aceito)) { // nova"})
        self.exige("return n >= 10 ? 1 : 2; // nova", {
            "return n > 10 ? 1 : 2; // nova", "return n >= 11 ? 1 : 2; // nova",
            "return n >= 9 ? 1 : 2; // nova", "return true ? 1 : 2; // nova",
            "return false ? 1 : 2; // nova", "// nova"})
        self.exige("registrar(n); // nova", {"// nova"})
        self.exige("break; // nova", {"// nova"})
        self.exige('throw std::runtime_error("negativo"); // nova', {"// nova"})
        self.exige("return true; // nova", {"return false; // nova"})
        # A loop made endless would only show as a time-out.
        self.exige("while (n > 0) { // nova",
                   {"while (n >= 0) { // nova", "while (false) { // nova"},
                   {"while (true) { // nova"})
        # The function's last return is its only way out: deleting it is no fault but undefined.
        self.assertEqual(pors(self.todos, "return n; // nova"), set())

    def test_cabecalho_com_as_opcoes_do_vizinho(self):
        self.exige("return x > 0; // nova", {"return x >= 0; // nova"})
        self.assertIn("common/amostra.h", {m["arquivo"] for m in self.todos})

    def test_menor_que_de_modelo_e_de_texto_fica(self):
        self.assertEqual(
            pors(self.todos, "std::vector<std::map<int, std::less<int>>> mapas; // nova"), set())
        self.assertEqual(pors(self.todos, 'const char* texto = "a < b && c >= d"; // nova'), set())
        self.exige("std::array<int, 4> quatro{}; // nova",
                   {"std::array<int, 5> quatro{}; // nova", "std::array<int, 3> quatro{}; // nova"})
        self.assertEqual(len(pors(self.todos, "std::array<int, 4> quatro{}; // nova")), 2)
        convertida = pors(self.todos, "return quatro.size() + mapas.size() + "
                                      "static_cast<std::size_t>(texto[0]); // nova")
        self.assertTrue(convertida)
        self.assertFalse([p for p in convertida if "<=" in p or ">=" in p], convertida)
        # The template's brackets come first on the line; the comparison is the one swapped.
        self.exige("return static_cast<int>(a) < b; // nova",
                   {"return static_cast<int>(a) <= b; // nova"})
        self.assertFalse([p for p in pors(self.todos, "return static_cast<int>(a) < b; // nova")
                          if "static_cast<int>(a) <" not in p and "(a) <= b" not in p])
        # The < of a macro's body is not on the line that uses the macro.
        self.assertFalse([p for p in pors(self.todos, "if (MENOR(x, 7)) { // nova") if "<" in p])

    def test_linhas_aridas(self):
        for trocar in ('static_assert(sizeof(int) >= 2, "int too small"); // nova',
                       "assert(x < 100); // nova",
                       "std::cerr << \"x=\" << (x < 1) << '\\n'; // nova",
                       "// x < 1 && x > 2 // nova"):
            self.assertEqual(pors(self.todos, trocar), set(), trocar)
        self.assertEqual(self.resumo["arid-by-rule"],
                         {"static_assert": 1, "assert": 1, "logging": 1, "comment": 1})

    def test_so_as_linhas_mudadas(self):
        self.assertEqual(pors(self.todos, "if (x < y) {"), set())
        self.assertTrue(self.todos)
        for m in self.todos:
            arquivo = os.path.basename(m["arquivo"])
            self.assertEqual(int(m["linha"]), self.repo.linha(m["trocar"], arquivo), m)
            self.assertTrue(m["trocar"].endswith("// nova"), m)

    def test_texto_unico_numa_linha(self):
        # "return 5;" is twice in the fixture: no text could name one of them alone.
        self.assertEqual(pors(self.todos, "return 5; // nova"), set())
        self.assertGreater(self.resumo["ambiguous"], 0)
        for m in self.todos:
            with open(os.path.join(self.pasta, m["arquivo"]), encoding="utf-8") as f:
                texto = f.read()
            self.assertEqual(texto.count(m["trocar"]), 1, m)
            self.assertNotIn("\n", m["trocar"] + m["por"])
            self.assertFalse(m["por"].startswith((" ", "\t")), m)
            self.assertTrue(m["porque"] and m["testes"], m)

    def test_fonte_de_outro_sistema(self):
        with tempfile.TemporaryDirectory() as pasta:
            repo = Repositorio(pasta)
            outra = os.path.join(pasta, "common", "amostra_windows.cpp")
            shutil.copy(repo.fonte, outra)
            mutantes, resumo = repo.gerar()
            self.assertNotIn("common/amostra_windows.cpp", {m["arquivo"] for m in mutantes})
            with open(outra, encoding="utf-8") as f:
                self.assertEqual(resumo["not-built"], len(f.read().splitlines()))


class Sorteio(unittest.TestCase):
    def test_mesma_semente_mesmos_mutantes(self):
        with tempfile.TemporaryDirectory() as pasta:
            repo = Repositorio(pasta)
            primeiro, _ = repo.gerar()
            segundo, _ = repo.gerar()
            outro, _ = repo.gerar("--seed", "7")
            um_so, _ = repo.gerar("--per-line", "1")
        self.assertEqual(primeiro, segundo)
        self.assertNotEqual(primeiro, outro)
        por_linha = {}
        for m in primeiro:
            por_linha[m["linha"]] = por_linha.get(m["linha"], 0) + 1
        self.assertLessEqual(max(por_linha.values()), 2)
        self.assertGreater(max(por_linha.values()), 1)
        self.assertEqual(len(um_so), len({m["linha"] for m in um_so}))

    def test_linha_que_muda_de_lugar_guarda_os_seus(self):
        with tempfile.TemporaryDirectory() as pasta:
            repo = Repositorio(pasta)
            antes, _ = repo.gerar()
            with open(repo.fonte, encoding="utf-8") as f:
                texto = f.read()
            with open(repo.fonte, "w", encoding="utf-8") as f:
                f.write("// one more line above\n" + texto)
            depois, _ = repo.gerar()
        par = lambda ms: sorted((m["trocar"], m["por"]) for m in ms)
        self.assertEqual(par(antes), par(depois))
        self.assertEqual({int(m["linha"]) + 1 for m in antes if m["arquivo"].endswith(".cpp")},
                         {int(m["linha"]) for m in depois if m["arquivo"].endswith(".cpp")})

    def test_os_da_lista_ficam_de_fora(self):
        with tempfile.TemporaryDirectory() as pasta:
            repo = Repositorio(pasta)
            lista = os.path.join(pasta, "lista.txt")
            with open(lista, "w", encoding="utf-8") as f:
                f.write("arquivo: common/amostra.cpp\ntrocar: a < b\npor: a <= b\n"
                        "porque: answered\naceito: a test for it is not worth it\n")
            todos, _ = repo.gerar("--per-line", "100")
            sem, resumo = repo.gerar("--per-line", "100", "--known", lista)
        self.assertIn("return a <= b; // nova", pors(todos, "return a < b; // nova"))
        self.assertNotIn("return a <= b; // nova", pors(sem, "return a < b; // nova"))
        self.assertEqual(resumo["already-listed"], 1)
        self.assertEqual(len(todos), len(sem) + 1)


if __name__ == "__main__":
    GERADOR = sys.argv.pop(1)
    unittest.main(verbosity=2)
