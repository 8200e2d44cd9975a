#!/usr/bin/env bash
# Usage: instalador.sh <quinzola-*-setup.exe> <version>
# Installs silently under Wine for the current user, checks the program, its licences, its
# shortcut, its uninstaller and its Apps & features entry (with the size of what was installed),
# then uninstalls silently and checks that nothing is left.
#
# It runs in a Wine prefix of its own, so that once the uninstaller returns (it copies itself to
# the temporary folder, starts that copy and exits at once) waiting for every process of the
# prefix to end is waiting for the copy to finish its work, registry included.
set -euo pipefail
setup="$(realpath "$1")"
versao="$2"
aqui="$(cd "$(dirname "$0")" && pwd)"
pasta_teste="$(mktemp -d)"
export WINEPREFIX="$pasta_teste/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset QUINZOLA_WINE_DLLS WINEPATH
trap 'wineserver -k 2>/dev/null || true; rm -rf "$pasta_teste"' EXIT

falha() {
    echo "FALHA: $*"
    exit 1
}
wine_cmd() { "$aqui/wine-executar" cmd /c "$@" </dev/null | tr -d '\r'; }
# Waits for every process of the prefix, and its server, to end.
esperar_fim_do_wine() {
    timeout 180 wineserver -w || falha "Wine's processes did not end within 180 s of $1"
}

wineboot -u >/dev/null 2>&1 || true
esperar_fim_do_wine "creating the prefix"

# The user's folders as Wine maps them onto this machine.
local_appdata="$(wine_cmd echo %LOCALAPPDATA%)"
pasta_unix="$(winepath -u "$local_appdata\\Programs\\Quinzola" 2>/dev/null)"
menu_unix="$(winepath -u "$(wine_cmd echo %APPDATA%)\\Microsoft\\Windows\\Start Menu\\Programs" 2>/dev/null)"
[[ "$pasta_unix" == */Programs/Quinzola ]] || falha "could not find %LOCALAPPDATA% ($pasta_unix)"
chave='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quinzola'
# valor NAME: the value NAME of the Apps & features entry, as reg prints it.
valor() {
    { "$aqui/wine-executar" reg query "$chave" /v "$1" </dev/null 2>/dev/null || true; } |
        tr -d '\r' | awk -v n="$1" '$1 == n {print $NF}'
}

# /S: silent. The installer works in its own process, so its exit is the end of the install.
"$aqui/wine-executar" "$setup" /S </dev/null || falha "the installer exited with $?"
for f in quinzola.exe Qt6Core.dll platforms/qwindows.dll quinzola.ico fonts/Roboto-Regular.ttf \
    translations/qtbase_pt_BR.qm \
    desinstalar.exe licencas/LEIA-ME.txt licencas/quinzola/LICENSE.txt \
    licencas/qt6-base/LGPL-3.0-only.txt; do
    [[ -s "$pasta_unix/$f" ]] || falha "$f was not installed in $pasta_unix"
done
[[ -f "$menu_unix/Quinzola.lnk" ]] || falha "no Start-menu shortcut in $menu_unix"
echo "installed in $local_appdata\\Programs\\Quinzola, with its Start-menu shortcut"

# Apps & features: the values Windows shows, the size being that of the installed files in KiB.
[[ "$(valor DisplayName)" == Quinzola ]] || falha "DisplayName is '$(valor DisplayName)'"
[[ "$(valor DisplayVersion)" == "$versao" ]] || falha "DisplayVersion is '$(valor DisplayVersion)'"
for v in Publisher DisplayIcon InstallLocation UninstallString QuietUninstallString; do
    [[ -n "$(valor "$v")" ]] || falha "the Apps & features entry has no $v"
done
bytes="$(find "$pasta_unix" -type f -printf '%s\n' | awk '{s += $1} END {print s}')"
tamanho="$(valor EstimatedSize)"
[[ "$tamanho" =~ ^0x[0-9a-fA-F]+$ ]] || falha "EstimatedSize is '$tamanho', not a DWORD"
((tamanho == bytes / 1024)) ||
    falha "EstimatedSize is $((tamanho)) KiB; the installed files take $((bytes / 1024)) KiB"
echo "Apps & features: version $versao, $((tamanho)) KiB"

"$aqui/wine-executar" "$pasta_unix/desinstalar.exe" /S </dev/null ||
    falha "the uninstaller exited with $?"
esperar_fim_do_wine "starting the uninstaller"
[[ ! -e "$pasta_unix/quinzola.exe" ]] || falha "the uninstaller left quinzola.exe"
[[ ! -e "$menu_unix/Quinzola.lnk" ]] || falha "the uninstaller left the shortcut"
[[ ! -d "$pasta_unix" ]] || falha "the uninstaller left the folder: $(ls -R "$pasta_unix")"
[[ -z "$(valor DisplayName)" ]] || falha "the uninstaller left the Apps & features entry"
echo "uninstalled"
