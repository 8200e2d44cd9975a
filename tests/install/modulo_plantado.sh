#!/usr/bin/env bash
# Usage: modulo_plantado.sh <build-dir> <module-folder-in-prefix> <planted-module>
# A module planted where the program must never open it: beside a relocated copy of the installed
# program, where the installed modules folder would be relative to it and in the current folder,
# all three folders only their owner may write; and beside a copy of the build folder's program
# under a folder anyone may write. The planted
# module leaves a mark when opened; each program, started on a virtual display and its load button
# pressed, shows its "reinstale" box and leaves no mark. The build folder's program in a trusted
# folder opens it, which shows the mark can be seen.
set -euo pipefail
build="$1"
pasta_modulo="$2"
plantado="$3"
aqui="$(cd "$(dirname "$0")" && pwd)"

if [ -z "${QUINZOLA_DENTRO_DO_XVFB:-}" ]; then
    # A network of its own: a module that did open could not reach anything.
    if [ "$(id -u)" -eq 0 ]; then isolar=(unshare -n); else isolar=(unshare -rn); fi
    QUINZOLA_DENTRO_DO_XVFB=1 exec "${isolar[@]}" xvfb-run -a -s "-screen 0 1280x1024x24" \
        bash "$0" "$@"
fi

base="$(mktemp -d)"
trap 'rm -rf "$base"' EXIT
cmake --install "$build" --prefix "$base/instalado" >/dev/null
marca="$base/marca"
export QUINZOLA_MARCA_PLANTADO="$marca" QT_QPA_PLATFORM=xcb

plantar() {
    mkdir -p "$1"
    cp "$plantado" "$1/quinzola-modulo.so"
    chmod 644 "$1/quinzola-modulo.so"
}

# carregar NAME PROGRAM FOLDER OPENED: starts PROGRAM in FOLDER, presses the load button (the
# window's top, below the title), and expects the refusal's box and the mark as OPENED says.
falhas=0
carregar() {
    local nome="$1" programa="$2" pasta="$3" aberto="$4" pid
    rm -f "$marca"
    (cd "$pasta" && exec "$programa") &
    pid=$!
    if ! /usr/bin/python3 "$aqui/clicar.py" Quinzola 425 103 Erro 30 >/dev/null; then
        echo "FALHA: $nome: no box after the load button was pressed"
        falhas=$((falhas + 1))
    elif [ "$aberto" = sim ] && [ ! -e "$marca" ]; then
        echo "FALHA: $nome: the module was not opened"
        falhas=$((falhas + 1))
    elif [ "$aberto" = nao ] && [ -e "$marca" ]; then
        echo "FALHA: $nome: the planted module was opened"
        falhas=$((falhas + 1))
    else
        echo "ok: $nome"
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# The installed program, copied to a folder only its owner may write, the module planted beside
# it, where the modules folder would be relative to it, and in the current folder.
mkdir -p "$base/copia/bin" "$base/atual"
cp "$base/instalado/bin/quinzola" "$base/copia/bin/"
plantar "$base/copia/bin"
plantar "$base/copia/$pasta_modulo"
plantar "$base/atual"
carregar "the installed program, relocated" "$base/copia/bin/quinzola" "$base/atual" nao

# The build folder's program, which looks beside itself, copied under a folder anyone may write.
aberta="$base/aberta"
mkdir -p "$aberta/arvore"
chmod 777 "$aberta"
cp "$build/quinzola" "$aberta/arvore/"
plantar "$aberta/arvore"
carregar "the build folder's program under an open folder" "$aberta/arvore/quinzola" \
    "$base/atual" nao

# The same in a folder only its owner may write: it opens the module, and the mark shows.
mkdir -p "$base/fechada"
cp "$build/quinzola" "$base/fechada/"
plantar "$base/fechada"
carregar "the build folder's program in a trusted folder" "$base/fechada/quinzola" "$base" sim

[ "$falhas" -eq 0 ]
