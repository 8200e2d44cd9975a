#!/usr/bin/python3
"""Waits for a top-level window titled TITLE, clicks it at X,Y (its own coordinates) as a user
would, through the XTEST extension, and waits for a window titled EXPECTED to appear.
Usage: clicar.py TITLE X Y EXPECTED SECONDS"""
import sys
import time

from Xlib import X, display
from Xlib.ext import xtest

from fechar_janela import achar


def esperar(raiz, titulo, prazo):
    fim = time.monotonic() + prazo
    while time.monotonic() < fim:
        janela = achar(raiz, titulo)
        if janela is not None:
            return janela
        time.sleep(0.1)
    return None


def main():
    titulo, x, y, esperado, prazo = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], float(sys.argv[5])
    tela = display.Display()
    raiz = tela.screen().root
    janela = esperar(raiz, titulo, prazo)
    if janela is None:
        print(f"no window titled {titulo!r} within {prazo} s")
        return 1
    # Let the event loop settle, as fechar_janela.py does.
    time.sleep(0.5)
    posicao = raiz.translate_coords(janela, x, y)
    xtest.fake_input(tela, X.MotionNotify, x=posicao.x, y=posicao.y)
    xtest.fake_input(tela, X.ButtonPress, 1)
    xtest.fake_input(tela, X.ButtonRelease, 1)
    tela.sync()
    if esperar(raiz, esperado, prazo) is None:
        print(f"no window titled {esperado!r} within {prazo} s of the click")
        return 1
    print(f"window {esperado!r} appeared")
    return 0


if __name__ == "__main__":
    sys.exit(main())
