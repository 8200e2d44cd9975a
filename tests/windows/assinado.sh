#!/usr/bin/env bash
# Usage: assinado.sh <zip> <setup.exe> <version> <servidor_substituto> [<next setup.exe> <next version>]
# The release signed by scripts/sign-windows with a throwaway certificate authority and a local
# time-stamp server (tests/release/pki_descartavel.sh), then put through the package's own tests
# under Wine: the signed program runs end to end, the signed installer installs and uninstalls,
# and the next version, signed the same way, upgrades it. Installed, the program and the
# uninstaller the installer wrote carry the signature (the Apps & features entry's uninstall has
# the same publisher), and that uninstaller is the one the signed installer was rebuilt with,
# byte for byte (sign-windows --compare).
set -euo pipefail
zip="$(realpath "$1")"
setup="$(realpath "$2")"
versao="$3"
servidor="$(realpath "$4")"
seguinte="${5:+$(realpath "$5")}"
versao_seguinte="${6:-}"
aqui="$(cd "$(dirname "$0")" && pwd)"
raiz="$(cd "$aqui/../.." && pwd)"
pasta="$(mktemp -d)"
source "$aqui/../release/pki_descartavel.sh"
trap 'carimbo_parar; WINEPREFIX="$pasta/wine" wineserver -k 2>/dev/null || true; rm -rf "$pasta"' EXIT
falha() {
    echo "FALHA: $*"
    exit 1
}

# assinar SIGN-WINDOWS ZIP SETUP FOLDER: the two files and their sums in FOLDER, signed there.
assinar() {
    local script="$1" z="$2" s="$3" destino="$4"
    mkdir -p "$destino"
    cp "$z" "$s" "$destino/"
    (cd "$destino" && sha256sum -- "$(basename "$s")" "$(basename "$z")" >SHA256SUMS)
    "$script" --timestamp "$carimbo_url" --pkcs12 "$pasta/pki/assinante.p12" --passphrase-fd 3 \
        --ca "$pasta/pki/ca.pem" --tsa-ca "$pasta/pki/tsa-ca.pem" "$destino" \
        3< <(printf '%s\n' "$senha") >"$destino.log" 2>&1 || {
        tail -20 "$destino.log"
        falha "sign-windows could not sign $(basename "$s")"
    }
}
verifica() {
    osslsigncode verify -CAfile "$pasta/pki/ca.pem" -TSA-CAfile "$pasta/pki/tsa-ca.pem" -in "$1" \
        >"$pasta/verifica.txt" 2>&1 || falha "$2 does not verify against the authority"
}

senha="frase-senha de teste $RANDOM"
mkdir -p "$pasta/pki"
pki_criar "$pasta/pki" "$senha"
carimbo_iniciar "$pasta/pki"
assinar "$raiz/scripts/sign-windows" "$zip" "$setup" "$pasta/dist"
assinado="$pasta/dist/$(basename "$setup")"
verifica "$assinado" "the signed installer"
echo "signed: $(basename "$setup") and $(basename "$zip")"
if [[ -n "$seguinte" ]]; then
    # The next version is a copy of this tree built aside; its own sign-windows signs it.
    copia="$(dirname "$(dirname "$seguinte")")"
    assinar "$copia/scripts/sign-windows" "$(dirname "$seguinte")/quinzola-$versao_seguinte-win64.zip" \
        "$seguinte" "$pasta/seguinte"
    seguinte_assinado="$pasta/seguinte/$(basename "$seguinte")"
    verifica "$seguinte_assinado" "the next version's signed installer"
    echo "signed: $(basename "$seguinte")"
fi
carimbo_parar

# The signed program, end to end.
bash "$aqui/ponta_a_ponta.sh" "$pasta/dist/$(basename "$zip")" "$servidor" || falha "the signed program's end-to-end run"
bash "$aqui/licencas.sh" "$pasta/dist/$(basename "$zip")" || falha "the signed zip's licences"
# The signed installer: install, Apps & features entry, uninstall.
bash "$aqui/instalador.sh" "$assinado" "$versao" || falha "the signed installer"

# What the signed installer installs, in a prefix of its own.
export WINEPREFIX="$pasta/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset QUINZOLA_WINE_DLLS WINEPATH
wineboot -u >/dev/null 2>&1 || true
timeout 180 wineserver -w || true
"$aqui/wine-executar" "$assinado" /S </dev/null || falha "the signed installer exited with $?"
timeout 180 wineserver -w || true
local_appdata="$("$aqui/wine-executar" cmd /c echo %LOCALAPPDATA% </dev/null | tr -d '\r')"
instalado="$(winepath -u "$local_appdata\\Programs\\Quinzola" 2>/dev/null)"
[[ -f "$instalado/quinzola.exe" && -f "$instalado/desinstalar.exe" ]] ||
    falha "the signed installer did not install in $instalado"
verifica "$instalado/quinzola.exe" "the installed quinzola.exe"
verifica "$instalado/Qt6Core.dll" "the installed Qt6Core.dll"
verifica "$instalado/desinstalar.exe" "the uninstaller the installer wrote"
grep -q 'Timestamp Server Signature verification: ok' "$pasta/verifica.txt" ||
    falha "the installed uninstaller has no verified time stamp"
echo "installed: quinzola.exe, Qt6Core.dll and desinstalar.exe are signed"
"$raiz/scripts/sign-windows" --compare "$pasta/dist" "$(dirname "$setup")" "$instalado/desinstalar.exe" ||
    falha "the signed release does not compare equal to the unsigned one with the installed uninstaller"
"$aqui/wine-executar" "$instalado/desinstalar.exe" /S </dev/null || falha "the signed uninstaller exited with $?"
timeout 180 wineserver -w || true
[[ ! -e "$instalado/quinzola.exe" ]] || falha "the signed uninstaller left quinzola.exe"
wineserver -k 2>/dev/null || true
unset WINEPREFIX

# The upgrade, signed over signed.
if [[ -n "$seguinte" ]]; then
    bash "$aqui/atualizacao.sh" "$assinado" "$versao" "$seguinte_assinado" "$versao_seguinte" \
        fonts/emoji.ttf || falha "the signed upgrade"
fi
echo "the signed release runs, installs, upgrades and uninstalls"
