#!/usr/bin/env bash
# Usage: licencas.sh <quinzola-*-win64.zip>
# Every file the zip ships is named in licencas/LEIA-ME.txt under a component, and every
# component's folder holds its licence: the texts its copyright file points to included, and for
# the Qt, the LGPL with the GPL it builds on.
set -euo pipefail
zip="$(realpath "$1")"
pasta="$(mktemp -d)"
trap 'rm -rf "$pasta"' EXIT
falha() {
    echo "FALHA: $*"
    exit 1
}
unzip -q "$zip" -d "$pasta"
raiz_pacote="$(find "$pasta" -mindepth 1 -maxdepth 1 -type d | head -1)"
l="$raiz_pacote/licencas"
indice="$l/LEIA-ME.txt"
[[ -s "$indice" ]] || falha "no licencas/LEIA-ME.txt in the zip"

# Files named in the index, one per line.
nomeados="$(sed -n 's/^    Arquivos: //p' "$indice" | tr ' ' '\n' | sort -u)"
faltam=0
while read -r arquivo; do
    if ! grep -qxF "$arquivo" <<<"$nomeados"; then
        echo "not in the licences index: $arquivo"
        faltam=$((faltam + 1))
    fi
done < <(cd "$raiz_pacote" && find . -type f ! -path './licencas/*' | sed 's|^\./||' | sort)
((faltam == 0)) || falha "$faltam shipped files have no licence entry"

componentes=0
while read -r componente; do
    componentes=$((componentes + 1))
    c="$l/$componente"
    [[ -d "$c" ]] || falha "the index names $componente/, which the zip lacks"
    compgen -G "$c/*.txt" >/dev/null || falha "$componente/ holds no licence text"
    # The common texts (GPL-3, Apache-2.0...) Debian's copyright file sends the reader to.
    if [[ -f "$c/copyright.txt" ]]; then
        for texto in $(grep -ho '/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]' \
            "$c/copyright.txt" | sed 's|.*/||' | sort -u); do
            [[ -s "$c/$texto.txt" ]] || falha "$componente/copyright.txt points to $texto, not shipped"
        done
    fi
done < <(grep -E '^[a-z0-9.+-]+/$' "$indice" | tr -d /)
((componentes >= 9)) || falha "only $componentes components in the index"
for texto in LGPL-3.0-only GPL-3.0-only; do
    [[ -s "$l/qt6-base/$texto.txt" ]] || falha "no $texto.txt for the Qt"
done
grep -q 'pacote-fonte "qt6-base" do Debian, versão [0-9]' "$indice" ||
    falha "the index does not say which Debian source the Qt came from"
compgen -G "$l/qt6-base/qtbase-*.patch" >/dev/null || falha "the Qt's patches are not shipped"
echo "$componentes components; every shipped file is covered by a licence"
