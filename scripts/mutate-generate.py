#!/usr/bin/python3
"""Makes mutants on the lines changed since a commit, for scripts/mutate to run.

Usage: mutate-generate.py --base COMMIT --build BUILD-DIR --output FILE [options]

The code is read through libclang with the build's own compile commands, so an operator is only
what the compiler calls one: the "<" of a template argument, of a string or of a comment is never
taken for one. Each changed line gets at most --per-line mutants, drawn by a generator seeded from
--seed and the line's own text, so the same code gives the same mutants, wherever it moves. The
mutants are written in scripts/mutantes.txt's format; those the team's list already holds are left
out, since the list answers them. A summary of the counts goes to standard output.

Options:
  --base COMMIT        lines changed between COMMIT and the working tree (git diff -U0)
  --repo DIR           the git repository (default: this script's)
  --tree DIR           where the files are read, as the compile commands name them (default: --repo)
  --build DIR          the folder holding compile_commands.json
  --output FILE        the mutants' list
  --known FILE         a list whose mutants are left out (default: none)
  --paths DIR...       the folders looked at (default: the production folders)
  --per-line N         mutants a line at most (default 2)
  --seed TEXT          the draw's seed (default 1)
  --jobs N             files parsed at once (default 1)
"""
import argparse
import bisect
import concurrent.futures
import json
import os
import random
import re
import subprocess
import sys
from dataclasses import dataclass

import clang.cindex as ci

K = ci.CursorKind

PASTAS_PRODUCAO = ["app", "check", "common", "export", "generation", "history"]
EXTENSOES = (".cpp", ".h", ".hpp")

# The tests that can see a file's faults, by the file's folder (the first match wins). A library's
# tests, and the window's where the window shows what the library computes.
FILTROS_TESTES = [
    ("history/https/", "^(https_|app_modulo$)"),
    ("history/xlsx/", "^(history_|https_)"),
    ("history/", "^(history_|https_|check_|generation_|app_janela_[a-z_]+$)"),
    ("generation/", "^(generation_|app_janela_[a-z_]+$)"),
    ("check/", "^(check_|app_janela_[a-z_]+$)"),
    ("export/", "^(export_|app_modulo$|app_janela_acoes$)"),
    ("app/main.cpp", "^(app_|install_)"),
    ("app/", "^app_"),
    ("common/", "^(common_|history_|https_|check_|generation_|export_|app_)"),
]

# Arid lines: a fault there is one no test should have to see, or one the build alone refuses.
# Each rule is (name, test of the stripped line, reason).
REGRAS_ARIDAS = [
    ("preprocessor", lambda t: t.startswith("#"),
     "includes and macros: a change there breaks the build or nothing"),
    ("comment", lambda t: t.startswith(("//", "/*")),
     "a comment is not code"),
    ("static_assert", lambda t: re.search(r"\bstatic_assert\b", t),
     "checked by the compiler: a fault there only stops the build"),
    ("assert", lambda t: re.search(r"\b(assert|Q_ASSERT|Q_ASSERT_X)\s*\(", t),
     "compiled out of the Release build the mutants run in"),
    ("logging", lambda t: re.search(
        r"\b(qDebug|qInfo|qWarning|qCritical|std::cerr|std::clog|fprintf\s*\(\s*stderr)\b", t),
     "developer's logging: what a player sees goes through the window's texts"),
    ("Qt declaration", lambda t: re.match(r"(Q_OBJECT|Q_PROPERTY|Q_DECLARE_\w+|Q_ENUM|signals:|"
                                          r"public slots:|private slots:)", t),
     "moc's declarations, not logic"),
    ("declaration", lambda t: re.match(r"(using|namespace|typedef|friend|template\s*<|"
                                       r"(class|struct|enum)\b[^=(]*$)", t),
     "a pure declaration: nothing runs there"),
]


def linha_arida(texto):
    """The name of the arid rule the stripped line falls under, or None."""
    for nome, regra, _ in REGRAS_ARIDAS:
        if regra(texto):
            return nome
    return None


@dataclass(frozen=True)
class Mutante:
    arquivo: str
    linha: int
    operador: str
    trocar: str
    por: str
    descricao: str


# --- The changed lines --------------------------------------------------------------------------

def linhas_mudadas(repo, base, pastas):
    """{path: set of line numbers} of the working tree's lines added or changed since base."""
    saida = subprocess.run(
        ["git", "-C", repo, "diff", "-U0", "--no-color", "--no-ext-diff", base, "--", *pastas],
        check=True, capture_output=True, text=True, errors="replace").stdout
    mudadas = {}
    atual = None
    for linha in saida.splitlines():
        if linha.startswith("+++ "):
            atual = None if linha == "+++ /dev/null" else linha[len("+++ b/"):]
            if atual is not None:
                mudadas.setdefault(atual, set())
        elif linha.startswith("@@") and atual is not None:
            m = re.match(r"@@ -\S+ \+(\d+)(?:,(\d+))? @@", linha)
            inicio, quantas = int(m.group(1)), int(m.group(2) or "1")
            mudadas[atual].update(range(inicio, inicio + quantas))
    # A new file not yet added is changed whole.
    novos = subprocess.run(
        ["git", "-C", repo, "ls-files", "-z", "--others", "--exclude-standard", "--", *pastas],
        check=True, capture_output=True, text=True).stdout
    for caminho in filter(None, novos.split("\0")):
        with open(os.path.join(repo, caminho), "rb") as f:
            mudadas[caminho] = set(range(1, len(f.read().splitlines()) + 1))
    return {c: l for c, l in mudadas.items() if l}


# --- The compiler's view ------------------------------------------------------------------------

def argumentos_compilacao(banco, compilados, caminho):
    """The compile arguments for caminho, or None when this build does not compile it.

    A header gets those of a source in its folder (or the nearest above it); a source the build
    leaves out (another system's) gets none, since its code is never built here.
    """
    def limpos(comando):
        args = list(comando.arguments)[1:]
        saida, pular = [], False
        for a in args:
            if pular:
                pular = False
                continue
            if a == "--":
                break
            if a in ("-o", "-MF", "-MT", "-MQ"):
                pular = True
                continue
            if a == "-c" or os.path.abspath(os.path.join(comando.directory, a)) == comando.filename:
                continue
            saida.append(a)
        return saida

    if caminho in compilados:
        return limpos(banco.getCompileCommands(caminho)[0])
    if not caminho.endswith((".h", ".hpp")):
        return None
    pasta = os.path.dirname(caminho)
    while True:
        vizinhos = sorted(c for c in compilados if os.path.dirname(c) == pasta)
        if vizinhos:
            args = limpos(banco.getCompileCommands(vizinhos[0])[0])
            return ["-xc++"] + [a for a in args if not a.startswith("-x")]
        if os.path.dirname(pasta) == pasta:
            return None
        pasta = os.path.dirname(pasta)


def fontes_compiladas(build):
    """The absolute paths of the sources compile_commands.json names."""
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        return {os.path.normpath(os.path.join(c["directory"], c["file"])) for c in json.load(f)}


def sem_envoltorio(c):
    """The expression under implicit conversions and the like."""
    while c.kind == K.UNEXPOSED_EXPR:
        filhos = list(c.get_children())
        if len(filhos) != 1:
            break
        c = filhos[0]
    return c


def na_linha(c):
    """The line when cursor c lies wholly on one line, else None."""
    e = c.extent
    if e.start.line != e.end.line or e.start.file is None:
        return None
    return e.start.line


TROCAS_RELACIONAIS = {"<": "<=", "<=": "<", ">": ">=", ">=": ">", "==": "!=", "!=": "=="}
TROCAS_LOGICAS = {"&&": "||", "||": "&&"}
TROCAS_ARITMETICAS = {"+": "-", "-": "+", "+=": "-=", "-=": "+="}
FUNCOES = (K.FUNCTION_DECL, K.CXX_METHOD, K.CONSTRUCTOR, K.DESTRUCTOR, K.CONVERSION_FUNCTION,
           K.FUNCTION_TEMPLATE, K.LAMBDA_EXPR)
SAIDAS = (K.RETURN_STMT, K.BREAK_STMT, K.CONTINUE_STMT)


class Analise:
    """The candidate mutations of one file: {line: [(operator, from, to, new text, what)]}."""

    def __init__(self, caminho, linhas_alvo, args):
        self.caminho = caminho
        self.alvo = linhas_alvo
        self.alvo_ordenado = sorted(linhas_alvo)
        with open(caminho, "rb") as f:
            self.linhas = f.read().split(b"\n")
        indice = ci.Index.create()
        try:
            self.tu = indice.parse(caminho, args=args,
                                   options=ci.TranslationUnit.PARSE_INCOMPLETE)
        except ci.TranslationUnitLoadError as e:
            raise RuntimeError(f"libclang could not parse {caminho} with {args}") from e
        self.erros = [d for d in self.tu.diagnostics
                      if d.severity >= ci.Diagnostic.Error]
        self.candidatos = {}
        self.nomes = {}

    def texto(self, linha, de, ate):
        return self.linhas[linha - 1][de - 1:ate - 1].decode("utf-8", "replace")

    def propor(self, linha, operador, de, ate, novo, descricao):
        if linha in self.alvo:
            self.candidatos.setdefault(linha, []).append((operador, de, ate, novo, descricao))

    def no_arquivo(self, c):
        f = c.location.file
        if f is None:
            return False
        nome = f.name
        if nome not in self.nomes:
            self.nomes[nome] = os.path.samefile(nome, self.caminho)
        return self.nomes[nome]

    def analisar(self):
        for c in self.tu.cursor.get_children():
            self.visitar(c, [])
        return self.candidatos

    def toca_alvo(self, c):
        """Whether cursor c's lines hold a line to mutate: a subtree that does not is skipped."""
        e = c.extent
        i = bisect.bisect_left(self.alvo_ordenado, e.start.line)
        return i < len(self.alvo_ordenado) and self.alvo_ordenado[i] <= e.end.line

    def visitar(self, c, pais):
        if c.location.file is not None and not self.no_arquivo(c):
            return
        if c.kind == K.STATIC_ASSERT or (c.kind != K.TRANSLATION_UNIT and not self.toca_alvo(c)):
            return
        self.examinar(c, pais)
        pais.append(c)
        for filho in c.get_children():
            self.visitar(filho, pais)
        pais.pop()

    def operador_de(self, c, grafias):
        """(line, column, spelling) of binary expression c's operator, when written as spelled.

        The operator is the first token after the left operand; in a macro's expansion the text at
        that place is another, and nothing is proposed.
        """
        e = c.extent
        esquerdo = next((f for f in c.get_children()
                         if f.extent.start.offset == e.start.offset and f.extent != e), None)
        if esquerdo is None or e.start.file is None:
            return None
        fim = esquerdo.extent.end.offset
        token = next((t for t in c.get_tokens() if t.extent.start.offset >= fim), None)
        if token is None or token.spelling not in grafias:
            return None
        loc = token.location
        if loc.file is None or not os.path.samefile(loc.file.name, self.caminho):
            return None
        linha = self.linhas[loc.line - 1]
        if linha[loc.column - 1:loc.column - 1 + len(token.spelling)] != token.spelling.encode():
            return None
        return loc.line, loc.column, token.spelling

    def examinar(self, c, pais):
        kind = c.kind
        if kind in (K.BINARY_OPERATOR, K.COMPOUND_ASSIGNMENT_OPERATOR):
            self.binario(c, builtin=True)
        elif kind == K.CALL_EXPR and c.spelling.startswith("operator"):
            self.binario(c, builtin=False)
        elif kind == K.UNARY_OPERATOR:
            self.negacao(c)
        elif kind == K.INTEGER_LITERAL:
            self.literal(c)
        elif kind in (K.IF_STMT, K.WHILE_STMT):
            self.condicao(c)
        elif kind == K.CONDITIONAL_OPERATOR:
            filhos = list(c.get_children())
            if filhos:
                self.trocar_condicao(filhos[0])
        elif kind == K.RETURN_STMT:
            self.retorno_bool(c)
        if pais and kind in SAIDAS + (K.CALL_EXPR, K.UNEXPOSED_EXPR, K.CXX_THROW_EXPR):
            self.apagar_instrucao(c, pais)

    def binario(self, c, builtin):
        # An overloaded + (a string's, say) seldom has a - beside it.
        trocas = dict(TROCAS_RELACIONAIS)
        trocas.update(TROCAS_LOGICAS)
        if builtin:
            trocas.update(TROCAS_ARITMETICAS)
        achado = self.operador_de(c, trocas)
        if achado is None:
            return
        linha, coluna, g = achado
        nome = ("relational" if g in TROCAS_RELACIONAIS else
                "logical" if g in TROCAS_LOGICAS else "arithmetic")
        self.propor(linha, nome, coluna, coluna + len(g), trocas[g],
                    f"`{g}` becomes `{trocas[g]}`")

    def negacao(self, c):
        e = c.extent
        if e.start.file is None or not self.no_arquivo(c):
            return
        token = next(iter(c.get_tokens()), None)
        if token is None or token.spelling != "!" or token.extent.start.offset != e.start.offset:
            return
        loc = token.location
        if self.linhas[loc.line - 1][loc.column - 1:loc.column] != b"!":
            return
        self.propor(loc.line, "negation removed", loc.column, loc.column + 1, "", "`!` removed")

    def literal(self, c):
        linha = na_linha(c)
        if linha is None or not self.no_arquivo(c):
            return
        e = c.extent
        texto = self.texto(linha, e.start.column, e.end.column)
        m = re.fullmatch(r"(0[xX][0-9a-fA-F']+|0[bB][01']+|[0-9][0-9']*)([uUlLzZ]*)", texto)
        if not m:
            return
        digitos, sufixo = m.group(1).replace("'", ""), m.group(2)
        if digitos.lower().startswith("0x"):
            valor, fmt = int(digitos, 16), lambda v: hex(v)
        elif digitos.lower().startswith("0b"):
            valor, fmt = int(digitos, 2), lambda v: bin(v)
        else:
            valor, fmt = int(digitos, 10), str
        for novo in (valor + 1, valor - 1):
            if novo >= 0:
                self.propor(linha, "literal", e.start.column, e.end.column, fmt(novo) + sufixo,
                            f"`{texto}` becomes `{fmt(novo) + sufixo}`")

    def parenteses(self, c):
        """The columns just inside an if's or while's parentheses, when on one line."""
        tokens = list(c.get_tokens())
        i = 1
        if len(tokens) > i and tokens[i].spelling == "constexpr":
            return None
        if len(tokens) <= i or tokens[i].spelling != "(":
            return None
        abre, nivel = tokens[i], 0
        for t in tokens[i:]:
            if t.spelling == "(":
                nivel += 1
            elif t.spelling == ")":
                nivel -= 1
                if nivel == 0:
                    if t.location.line != abre.location.line:
                        return None
                    return abre.location.line, abre.location.column + 1, t.location.column
            elif t.spelling == ";" and nivel == 1:
                return None  # an init-statement
        return None

    def condicao(self, c):
        filhos = list(c.get_children())
        if any(f.kind in (K.VAR_DECL, K.DECL_STMT) for f in filhos[:2]):
            return  # a declaration as the condition
        lugar = self.parenteses(c)
        if lugar is None:
            return
        linha, de, ate = lugar
        texto = self.texto(linha, de, ate)
        laco = c.kind == K.WHILE_STMT
        self.propor(linha, "condition", de, ate, "false", f"condition `{texto}` becomes `false`")
        if not laco:
            # A loop made endless only shows as a time-out.
            self.propor(linha, "condition", de, ate, "true", f"condition `{texto}` becomes `true`")
        self.propor(linha, "negation added", de, ate, f"!({texto})", f"`{texto}` negated")

    def trocar_condicao(self, cond):
        linha = na_linha(cond)
        if linha is None or not self.no_arquivo(cond):
            return
        e = cond.extent
        texto = self.texto(linha, e.start.column, e.end.column)
        for novo in ("true", "false"):
            self.propor(linha, "condition", e.start.column, e.end.column, novo,
                        f"condition `{texto}` becomes `{novo}`")

    def retorno_bool(self, c):
        filhos = list(c.get_children())
        if len(filhos) != 1 or filhos[0].type.get_canonical().kind != ci.TypeKind.BOOL:
            return
        expr = filhos[0]
        linha = na_linha(expr)
        if linha is None or not self.no_arquivo(expr):
            return
        e = expr.extent
        texto = self.texto(linha, e.start.column, e.end.column)
        novo = {"true": "false", "false": "true"}.get(texto, f"!({texto})")
        self.propor(linha, "bool return inverted", e.start.column, e.end.column, novo,
                    f"`return {texto}` becomes `return {novo}`")

    def apagar_instrucao(self, c, pais):
        """A call statement, or an early return, throw, break or continue, deleted."""
        pai = pais[-1]
        dentro = sem_envoltorio(c)
        if dentro.kind == K.CALL_EXPR:
            if pai.kind != K.COMPOUND_STMT or not dentro.spelling or \
                    dentro.spelling.startswith("operator"):
                return
            operador, o_que = "call deleted", f"call to `{dentro.spelling}` deleted"
        elif dentro.kind in SAIDAS + (K.CXX_THROW_EXPR,):
            if pai.kind not in (K.COMPOUND_STMT, K.IF_STMT, K.WHILE_STMT, K.FOR_STMT,
                                K.CASE_STMT, K.DEFAULT_STMT) or \
                    not self.saida_apagavel(dentro, pais):
                return
            operador = "exit deleted"
            o_que = {K.RETURN_STMT: "`return` deleted", K.BREAK_STMT: "`break` deleted",
                     K.CONTINUE_STMT: "`continue` deleted",
                     K.CXX_THROW_EXPR: "`throw` deleted"}[dentro.kind]
        else:
            return
        linha = na_linha(c)
        if linha is None or not self.no_arquivo(c):
            return
        e = c.extent
        resto = self.linhas[linha - 1][e.end.column - 1:]
        # A return's extent holds its semicolon; an expression's does not.
        espaco = len(resto) - len(resto.lstrip(b" \t"))
        if resto[espaco:espaco + 1] == b";":
            ate = e.end.column + espaco + 1
        elif self.linhas[linha - 1][e.end.column - 2:e.end.column - 1] == b";":
            ate = e.end.column
        else:
            return
        # Out of a block, an empty statement keeps the if or the loop around it whole.
        self.propor(linha, operador, e.start.column, ate,
                    "" if pai.kind == K.COMPOUND_STMT else ";", o_que)

    def saida_apagavel(self, c, pais):
        """An early exit whose deletion leaves the function with a defined way out."""
        if c.kind in (K.BREAK_STMT, K.CONTINUE_STMT):
            return True
        funcao = next((p for p in reversed(pais) if p.kind in FUNCOES), None)
        if funcao is None:
            return False
        corpo = next((f for f in funcao.get_children() if f.kind == K.COMPOUND_STMT), None)
        if corpo is None:
            return False
        topo = list(corpo.get_children())
        if not topo or sem_envoltorio(topo[-1]) == c:
            return False
        if funcao.kind == K.LAMBDA_EXPR:
            vazio = not any(f.kind == K.RETURN_STMT and list(f.get_children())
                            for f in corpo.walk_preorder())
        else:
            vazio = funcao.result_type.kind == ci.TypeKind.VOID or funcao.kind in (
                K.CONSTRUCTOR, K.DESTRUCTOR)
        ultimo = sem_envoltorio(topo[-1])
        return vazio or ultimo.kind in (K.RETURN_STMT, K.CXX_THROW_EXPR)


# --- The draw -----------------------------------------------------------------------------------

def ler_lista(caminho):
    """The (arquivo, trocar, por) of a list in scripts/mutantes.txt's format."""
    mutantes, atual = [], {}
    with open(caminho, encoding="utf-8", errors="replace") as f:
        for linha in f.read().splitlines() + [""]:
            if not linha.strip():
                if atual:
                    mutantes.append((atual.get("arquivo", ""), atual.get("trocar", ""),
                                     atual.get("por", "")))
                atual = {}
                continue
            if linha.startswith("#"):
                continue
            m = re.match(r"([a-z]+):\s*(.*)$", linha)
            if m:
                atual[m.group(1)] = m.group(2)
    return mutantes


def ja_na_lista(conhecidos, arquivo, trocar, por):
    for a, t, p in conhecidos:
        if a == arquivo and t and t in trocar and trocar.count(t) == 1 and \
                trocar.replace(t, p) == por:
            return True
    return False


def mutantes_do_arquivo(tarefa):
    """Worker: the mutants of one file and its counts (a plain result, for another process)."""
    arquivo, linhas_alvo, tree, build, por_linha, semente = tarefa
    caminho = os.path.join(tree, arquivo)
    contagem = {"lines": len(linhas_alvo), "arid": 0, "ambiguous": 0, "parse-errors": 0}
    avisos = []
    if not arquivo.endswith(EXTENSOES) or not os.path.exists(caminho):
        contagem["not-built"] = len(linhas_alvo)
        return arquivo, [], contagem, avisos
    banco = ci.CompilationDatabase.fromDirectory(build)
    args = argumentos_compilacao(banco, fontes_compiladas(build), os.path.abspath(caminho))
    if args is None:
        contagem["not-built"] = len(linhas_alvo)
        return arquivo, [], contagem, [f"{arquivo}: not compiled in this build; skipped"]
    with open(caminho, "rb") as f:
        linhas = f.read().split(b"\n")
    alvo = set()
    for n in sorted(linhas_alvo):
        if n > len(linhas):
            continue
        texto = linhas[n - 1].decode("utf-8", "replace").strip()
        if not texto:
            continue
        regra = linha_arida(texto)
        if regra:
            contagem["arid"] += 1
            contagem["arid: " + regra] = contagem.get("arid: " + regra, 0) + 1
        else:
            alvo.add(n)
    analise = Analise(caminho, alvo, args)
    if analise.erros:
        contagem["parse-errors"] = len(analise.erros)
        avisos.append(f"{arquivo}: {len(analise.erros)} errors while parsing "
                      f"(first: {analise.erros[0].spelling}); mutants there may be missing")
    candidatos = analise.analisar()
    contagem["nothing-to-mutate"] = len(alvo) - len(candidatos)
    conteudo = b"\n".join(linhas).decode("utf-8", "replace")
    mutantes = []
    for n in sorted(candidatos):
        bruta = linhas[n - 1]
        vistos, opcoes = set(), []
        for operador, de, ate, novo, descricao in sorted(set(candidatos[n])):
            mudada = bruta[:de - 1] + novo.encode() + bruta[ate - 1:]
            if mudada in vistos or mudada == bruta:
                continue
            vistos.add(mudada)
            opcoes.append((operador, mudada, descricao))
        # Seeded by the line's text, not its number: an edit above it changes nothing here.
        sorteio = random.Random(f"{semente}\0{arquivo}\0{bruta.decode('utf-8', 'replace')}")
        escolhidos = sorteio.sample(opcoes, min(por_linha, len(opcoes)))
        original = bruta.decode("utf-8", "replace")
        trocar = original.strip()
        if conteudo.count(trocar) != 1:
            contagem["ambiguous"] += len(escolhidos)
            continue
        recuo = len(original) - len(original.lstrip())
        for operador, mudada, descricao in escolhidos:
            por = mudada.decode("utf-8", "replace")[recuo:].strip()
            mutantes.append(Mutante(arquivo, n, operador, trocar, por, descricao))
    return arquivo, mutantes, contagem, avisos


def filtro_testes(arquivo):
    for prefixo, filtro in FILTROS_TESTES:
        if arquivo.startswith(prefixo):
            return filtro
    return ""


def escrever(mutantes, caminho, base):
    with open(caminho, "w", encoding="utf-8") as f:
        f.write(f"# Made by scripts/mutate --generate {base}: one block per mutant, "
                "in scripts/mutantes.txt's format.\n")
        for m in mutantes:
            f.write(f"\narquivo: {m.arquivo}\nlinha: {m.linha}\ntrocar: {m.trocar}\n"
                    f"por: {m.por}\nporque: {m.operador}: {m.descricao}\n")
            testes = filtro_testes(m.arquivo)
            if testes:
                f.write(f"testes: {testes}\n")


def main(argv):
    p = argparse.ArgumentParser(prog="mutate-generate.py", add_help=True,
                                description=__doc__.splitlines()[0])
    p.add_argument("--base", required=True)
    p.add_argument("--repo", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    p.add_argument("--tree")
    p.add_argument("--build", required=True)
    p.add_argument("--output", required=True)
    p.add_argument("--known")
    p.add_argument("--paths", nargs="+", default=PASTAS_PRODUCAO)
    p.add_argument("--per-line", type=int, default=2)
    p.add_argument("--seed", default="1")
    p.add_argument("--jobs", type=int, default=1)
    a = p.parse_args(argv[1:])
    tree = os.path.abspath(a.tree or a.repo)
    if a.base.startswith("-"):
        # git would read it as one of its own options.
        print(f"mutate-generate: '{a.base}' is not a commit", file=sys.stderr)
        return 2
    if not os.path.exists(os.path.join(a.build, "compile_commands.json")):
        print(f"mutate-generate: no compile_commands.json in {a.build}", file=sys.stderr)
        return 2
    try:
        mudadas = linhas_mudadas(a.repo, a.base, a.paths)
    except subprocess.CalledProcessError as e:
        print(f"mutate-generate: git diff {a.base} failed: {e.stderr.strip()}", file=sys.stderr)
        return 2
    conhecidos = ler_lista(a.known) if a.known else []
    tarefas = [(arq, linhas, tree, os.path.abspath(a.build), a.per_line, a.seed)
               for arq, linhas in sorted(mudadas.items())]
    total = {"lines": 0, "arid": 0, "ambiguous": 0, "not-built": 0, "parse-errors": 0}
    todos = []
    with concurrent.futures.ProcessPoolExecutor(max_workers=max(1, a.jobs)) as grupo:
        for arquivo, mutantes, contagem, avisos in grupo.map(mutantes_do_arquivo, tarefas):
            for aviso in avisos:
                print(f"mutate-generate: {aviso}", file=sys.stderr)
            for chave, valor in contagem.items():
                total[chave] = total.get(chave, 0) + valor
            todos.extend(mutantes)
    novos = [m for m in todos if not ja_na_lista(conhecidos, m.arquivo, m.trocar, m.por)]
    escrever(novos, a.output, a.base)
    resumo = {"files": len(mudadas), "changed-lines": total["lines"],
              "not-built": total["not-built"], "arid-skipped": total["arid"],
              "arid-by-rule": {c[len("arid: "):]: v for c, v in sorted(total.items())
                               if c.startswith("arid: ")},
              "nothing-to-mutate": total.get("nothing-to-mutate", 0),
              "ambiguous": total["ambiguous"], "already-listed": len(todos) - len(novos),
              "parse-errors": total["parse-errors"], "made": len(novos)}
    print(json.dumps(resumo))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
