#!/usr/bin/env bash
# Usage: verificar_instalacao.sh <build-dir> <module-folder-in-prefix> <module-folder-as-built>
set -euo pipefail
build="$1"
pasta_modulo="$2"
pasta_fixa="$3"
versao="$("$(dirname "$0")/../../scripts/versao")"
prefixo="$(mktemp -d)"
trap 'rm -rf "$prefixo"' EXIT

cmake --install "$build" --prefix "$prefixo" >/dev/null

source "$(dirname "$0")/../support/exigir.sh"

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
manual="$prefixo/share/man/man1/quinzola.1.gz"
exigir "a manual page" '[ -s "$manual" ]'
exigir "the manual page renders without warnings" \
    '[ -z "$(LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l -Tutf8 -Z "$manual" 2>&1 >/dev/null)" ]'
exigir "the manual page says there are no options" \
    'zcat "$manual" | grep -A1 "^\.SH OPTIONS" | grep -qx "None\."'
manual_pt="$prefixo/share/man/pt_BR/man1/quinzola.1.gz"
exigir "a manual page in Brazilian Portuguese" '[ -s "$manual_pt" ]'
exigir "the Portuguese page renders without warnings" \
    '[ -z "$(LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l -Tutf8 -Z "$manual_pt" 2>&1 >/dev/null)" ]'
exigir "the Portuguese page says there are no options" \
    'zcat "$manual_pt" | grep -A1 "^\.SH OPÇÕES" | grep -qx "Nenhuma\."'
exigir "man finds the Portuguese page for a Brazilian locale" \
    'MANPATH="$prefixo/share/man" man -w -L pt_BR quinzola | grep -qF "$manual_pt"'
doc="$prefixo/share/doc/quinzola"
exigir "a machine-readable copyright file" \
    'head -1 "$doc/copyright" | grep -q "^Format: .*copyright-format/1.0/"'
exigir "a changelog whose last entry is this version" \
    'zcat "$doc/changelog.gz" | head -1 | grep -q "^quinzola ($versao) "'
exigir "compressed without a name or a time" \
    '[ "$(od -An -tx1 -j4 -N4 "$manual" | tr -d " ")" = 00000000 ] && [ "$(od -An -tx1 -j4 -N4 "$manual_pt" | tr -d " ")" = 00000000 ] && [ "$(od -An -tx1 -j4 -N4 "$doc/changelog.gz" | tr -d " ")" = 00000000 ]'
metainfo="$prefixo/share/metainfo/io.github.quinzola.quinzola.metainfo.xml"
exigir "an AppStream metainfo file" '[ -s "$metainfo" ]'
exigir "it names the desktop entry as what starts the program" \
    'grep -q "<launchable type=\"desktop-id\">quinzola.desktop</launchable>" "$metainfo"'
exigir "the metainfo and the entry validate together, without even a pedantic hint" \
    '[ -z "$(LC_ALL=C.UTF-8 appstreamcli validate-tree --no-net --pedantic --strict "$prefixo" 2>&1 | grep -v "^✔" | grep .)" ]'
modulo="$prefixo/$pasta_modulo/quinzola-modulo.so"
exigir "the module sits in the package's folder" '[ -f "$modulo" ]'
exigir "every library the module needs is found" '! LC_ALL=C ldd "$modulo" | grep -q "not found"'
exigir "the module exports its two entry points and nothing else" \
    '[ "$(nm -D --defined-only "$modulo" | awk "{print \$3}" | sort | tr "\n" " ")" = "quinzola_modulo_entradas quinzola_modulo_versao " ]'
# The installed program was built to open it from that folder under the configured prefix, an
# absolute one, and from nowhere relative to itself.
exigir "the program looks for its module in the absolute folder it was built with" \
    '[[ "$pasta_fixa" == /* ]] && grep -qaF "$pasta_fixa" "$prefixo/bin/quinzola"'
exigir "the build folder's program is not the one installed" \
    '! cmp -s "$prefixo/bin/quinzola" "$build/quinzola"'
exigir "nothing but the program, its module and its documents is installed" \
    '[ "$(find "$prefixo" -type f | wc -l)" -eq 11 ]'

[ "$falhas" -eq 0 ]
