#!/usr/bin/python3
"""Cuts a font down to the emoji and symbols the window's texts use.

Usage: fonte_emoji.py FONT.ttf OUTPUT.ttf SOURCE-FILE...

The Windows package ships Debian's Symbola cut this way, for systems without Segoe UI Emoji:
Symbola draws outlines, which every font engine can. The characters are read from the sources
(as text or as \\u escapes), so a new emoji cannot be left out.
"""
import re
import sys

from fontTools import subset

# Arrows and everything above them: the ranges of symbols and emoji.
PRIMEIRO_SIMBOLO = 0x2190


def pontos_usados(caminhos):
    pontos = set()
    for caminho in caminhos:
        with open(caminho, encoding="utf-8") as arquivo:
            texto = arquivo.read()
        pontos.update(ord(c) for c in texto)
        pontos.update(int(h, 16) for h in re.findall(r"\\[uU]([0-9A-Fa-f]{4,8})", texto))
    return sorted(p for p in pontos if p >= PRIMEIRO_SIMBOLO)


def main(argv):
    if len(argv) < 4:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    fonte, saida, fontes = argv[1], argv[2], argv[3:]
    pontos = pontos_usados(fontes)
    if not pontos:
        print("fonte_emoji.py: no emoji found in the window's texts", file=sys.stderr)
        return 1
    unicodes = ",".join(f"U+{p:04X}" for p in pontos)
    subset.main([fonte, f"--unicodes={unicodes}", f"--output-file={saida}"])
    print(unicodes)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
