#!/usr/bin/python3
"""Waits for a top-level window with the given title, then asks it to close as a window manager
would (WM_DELETE_WINDOW). Usage: fechar_janela.py TITLE SECONDS [--dark]
--dark: before closing, the window's background (a pixel near its top-left corner) must be dark,
as the program's theme paints it; Qt's own default is light."""
import sys
import time

from Xlib import X, display, protocol


def achar(raiz, titulo):
    for janela in raiz.query_tree().children:
        try:
            if janela.get_wm_name() == titulo:
                atributos = janela.get_attributes()
                if atributos.map_state == X.IsViewable:
                    return janela
        except Exception:
            continue
        achada = achar(janela, titulo)
        if achada is not None:
            return achada
    return None


def main():
    titulo, prazo = sys.argv[1], float(sys.argv[2])
    escura = "--dark" in sys.argv[3:]
    tela = display.Display()
    raiz = tela.screen().root
    fim = time.monotonic() + prazo
    janela = None
    while time.monotonic() < fim:
        janela = achar(raiz, titulo)
        if janela is not None:
            break
        time.sleep(0.2)
    if janela is None:
        print(f"no window titled {titulo!r} within {prazo} s")
        return 1
    print(f"window {titulo!r} found: 0x{janela.id:x}")
    # Give the event loop a moment to settle before the close request.
    time.sleep(0.5)
    if escura:
        imagem = janela.get_image(4, 4, 1, 1, X.ZPixmap, 0xFFFFFFFF)
        azul, verde, vermelho = imagem.data[0], imagem.data[1], imagem.data[2]
        print(f"background at 4,4: #{vermelho:02x}{verde:02x}{azul:02x}")
        if max(vermelho, verde, azul) >= 0x60:
            print("the window's background is not dark: the theme was not applied")
            return 1
    protocolos = tela.intern_atom("WM_PROTOCOLS")
    apagar = tela.intern_atom("WM_DELETE_WINDOW")
    evento = protocol.event.ClientMessage(
        window=janela, client_type=protocolos, data=(32, [apagar, X.CurrentTime, 0, 0, 0]))
    janela.send_event(evento)
    # A round trip before exiting: the X server drops the requests of a client it finds gone
    # (hung up) before it has read them, which a busy server often does when the sender exits
    # right after a flush.
    tela.sync()
    return 0


if __name__ == "__main__":
    sys.exit(main())
