#!/usr/bin/env bash
# Usage: verificar_instalacao.sh <build-dir>
set -euo pipefail
build="$1"
prefixo="$(mktemp -d)"
trap 'rm -rf "$prefixo"' EXIT

cmake --install "$build" --prefix "$prefixo" >/dev/null

falhas=0
exigir() {
    if ! eval "$2"; then
        echo "FALHA: $1"
        falhas=$((falhas + 1))
    else
        echo "ok: $1"
    fi
}

exigir "bin/quinzola is an executable" '[ -x "$prefixo/bin/quinzola" ]'
# The program looks for its resources in ../share/quinzola beside its bin folder.
exigir "the icon sits where the installed program looks" \
    '[ -s "$prefixo/bin/../share/quinzola/quinzola.ico" ]'
exigir "the icon is the one from the sources" \
    'cmp -s "$prefixo/share/quinzola/quinzola.ico" "$(dirname "$0")/../../app/resources/quinzola.ico"'
entrada="$prefixo/share/applications/quinzola.desktop"
exigir "a desktop entry" '[ -f "$entrada" ]'
exigir "the desktop entry validates" 'desktop-file-validate "$entrada"'
exigir "the entry is named Quinzola" 'grep -qx "Name=Quinzola" "$entrada"'
exigir "the entry is a game" 'grep -q "^Categories=.*Game;" "$entrada"'
exigir "the entry has a Portuguese comment" 'grep -q "^Comment=.*histórico" "$entrada"'
exigir "the entry starts quinzola" 'grep -qx "Exec=quinzola" "$entrada"'
exigir "the hicolor icon (scalable)" '[ -s "$prefixo/share/icons/hicolor/scalable/apps/quinzola.svg" ]'
exigir "the hicolor icon (256x256)" '[ -s "$prefixo/share/icons/hicolor/256x256/apps/quinzola.png" ]'
exigir "nothing but the program is installed" \
    '[ "$(find "$prefixo" -type f | wc -l)" -eq 5 ]'

[ "$falhas" -eq 0 ]
