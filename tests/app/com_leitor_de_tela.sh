#!/usr/bin/env bash
# Runs a test program as a screen reader's user runs the program: a session bus of its own with
# the accessibility bus on it, a virtual X display, and Qt's AT-SPI bridge told to stay on (no
# screen reader is running to ask for it).
# Usage: com_leitor_de_tela.sh PROGRAM [ARGS...]
set -euo pipefail
if [ -z "${QUINZOLA_NO_BARRAMENTO:-}" ]; then
    exec env QUINZOLA_NO_BARRAMENTO=1 dbus-run-session -- bash "$0" "$@"
fi
/usr/libexec/at-spi-bus-launcher --launch-immediately &
lancador=$!
trap 'kill "$lancador" 2>/dev/null || true' EXIT
# Qt looks for the bus once, when the application starts.
for _ in $(seq 100); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q "boolean true"; then
        break
    fi
    sleep 0.1
done
QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 xvfb-run -a "$@"
