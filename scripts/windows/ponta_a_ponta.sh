#!/usr/bin/env bash
# Usage: ponta_a_ponta.sh <quinzola-*-win64.zip> [screenshot.png]
# Unzips the Windows package, starts quinzola.exe under Wine on a virtual display, waits for its
# "Quinzola" window, closes it as a window manager would and expects exit code 0.
set -euo pipefail
zip="$(realpath "$1")"
captura="${2:-}"
aqui="$(cd "$(dirname "$0")" && pwd)"
raiz="$(cd "$aqui/../.." && pwd)"

if [ -z "${QUINZOLA_DENTRO_DO_XVFB:-}" ]; then
    QUINZOLA_DENTRO_DO_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" \
        bash "$0" "$zip" "$captura"
fi

pasta="$(mktemp -d)"
trap 'rm -rf "$pasta"' EXIT
unzip -q "$zip" -d "$pasta"
exe="$(find "$pasta" -name quinzola.exe | head -1)"

# Only what the package holds: no DLL folders on the path.
unset QUINZOLA_WINE_DLLS QT_QPA_PLATFORM QT_PLUGIN_PATH
"$aqui/wine-executar" "$exe" &
pid=$!
if [ -n "$captura" ]; then
    # Screenshot once the window is up and has drawn its first frame.
    (/usr/bin/python3 - "$captura" <<'PY'
import subprocess, sys, time
from Xlib import display
fim = time.monotonic() + 120
d = display.Display()
def tem(j):
    for f in j.query_tree().children:
        try:
            if f.get_wm_name() == "Quinzola":
                return True
        except Exception:
            pass
        if tem(f):
            return True
    return False
while time.monotonic() < fim and not tem(d.screen().root):
    time.sleep(0.5)
time.sleep(8)
subprocess.run(["import", "-window", "root", sys.argv[1]], check=False)
PY
    ) || true
fi
if ! /usr/bin/python3 "$raiz/tests/install/fechar_janela.py" Quinzola 120; then
    kill -9 "$pid" 2>/dev/null || true
    echo "FALHA: the window did not appear or could not be closed"
    exit 1
fi
for _ in $(seq 1 600); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    echo "FALHA: quinzola.exe did not end within 60 s of its window closing"
    kill -9 "$pid"
    exit 1
fi
codigo=0
wait "$pid" || codigo=$?
echo "quinzola.exe exited with $codigo"
exit "$codigo"
