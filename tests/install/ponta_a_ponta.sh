#!/usr/bin/env bash
# Usage: ponta_a_ponta.sh <build-dir>
# Installs the program, starts it under Xvfb, waits for its window, sees it in the dark theme the
# start-up sets, closes it as a window manager would, and expects a clean exit.
set -euo pipefail
build="$1"
aqui="$(cd "$(dirname "$0")" && pwd)"

if [ -z "${QUINZOLA_DENTRO_DO_XVFB:-}" ]; then
    QUINZOLA_DENTRO_DO_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$build"
fi

prefixo="$(mktemp -d)"
trap 'rm -rf "$prefixo"' EXIT
cmake --install "$build" --prefix "$prefixo" >/dev/null

export QT_QPA_PLATFORM=xcb
"$prefixo/bin/quinzola" &
pid=$!
# Debian's own python3, for which python3-xlib is installed, whatever else is on PATH.
if ! /usr/bin/python3 "$aqui/fechar_janela.py" Quinzola 30 --dark; then
    kill -9 "$pid" 2>/dev/null || true
    echo "FALHA: the window did not appear dark, or could not be closed"
    exit 1
fi
# A sanitizer build on a loaded machine takes a while to exit; a hang takes forever.
for _ in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    echo "FALHA: the program did not end within 30 s of its window closing; its threads:"
    for tarefa in /proc/"$pid"/task/*; do
        echo "  $(cat "$tarefa/comm" 2>/dev/null) state=$(awk '{print $3}' "$tarefa/stat" 2>/dev/null) wchan=$(cat "$tarefa/wchan" 2>/dev/null)"
    done
    if command -v gdb >/dev/null; then
        gdb -p "$pid" -batch -ex "thread apply all bt 8" 2>/dev/null | grep -E "^#|^Thread" | head -60
    fi
    kill -9 "$pid"
    exit 1
fi
codigo=0
wait "$pid" || codigo=$?
echo "quinzola exited with $codigo"
exit "$codigo"
