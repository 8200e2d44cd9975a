#!/usr/bin/env bash
# Usage: instalador.sh <quinzola-*-setup.exe>
# Installs silently under Wine for the current user, checks the program, its shortcut and its
# uninstaller, then uninstalls silently and checks that nothing is left.
set -euo pipefail
setup="$(realpath "$1")"
aqui="$(cd "$(dirname "$0")" && pwd)"
export WINEPREFIX="${WINEPREFIX:-${QUINZOLA_CACHE_WINDOWS:-$HOME/.cache/quinzola-windows}/wine}"
export WINEDEBUG=-all
unset QUINZOLA_WINE_DLLS

# The user's folders as Wine maps them onto this machine.
local_appdata="$("$aqui/wine-executar" cmd /c echo %LOCALAPPDATA% | tr -d '\r')"
pasta_unix="$(winepath -u "$local_appdata\\Programs\\Quinzola" 2>/dev/null)"
menu_unix="$(winepath -u "$("$aqui/wine-executar" cmd /c echo %APPDATA% | tr -d '\r')\\Microsoft\\Windows\\Start Menu\\Programs" 2>/dev/null)"
falha() {
    echo "FALHA: $*"
    exit 1
}
[[ "$pasta_unix" == */Programs/Quinzola ]] || falha "could not find %LOCALAPPDATA% ($pasta_unix)"
rm -rf "$pasta_unix"

# /S: silent; start /wait so the installer's own exit is awaited.
"$aqui/wine-executar" "$setup" /S || falha "the installer exited with $?"
for f in quinzola.exe Qt6Core.dll platforms/qwindows.dll quinzola.ico fonts/Roboto-Regular.ttf desinstalar.exe; do
    [[ -f "$pasta_unix/$f" ]] || falha "$f was not installed in $pasta_unix"
done
[[ -f "$menu_unix/Quinzola.lnk" ]] || falha "no Start-menu shortcut in $menu_unix"
echo "installed in $local_appdata\\Programs\\Quinzola, with its Start-menu shortcut"

# The uninstaller copies itself to the temporary folder and returns at once; wait for it.
"$aqui/wine-executar" "$pasta_unix/desinstalar.exe" /S || falha "the uninstaller exited with $?"
for _ in $(seq 1 300); do
    [[ -e "$pasta_unix/quinzola.exe" || -e "$menu_unix/Quinzola.lnk" ]] || break
    sleep 0.2
done
[[ ! -e "$pasta_unix/quinzola.exe" ]] || falha "the uninstaller left quinzola.exe"
[[ ! -e "$menu_unix/Quinzola.lnk" ]] || falha "the uninstaller left the shortcut"
[[ ! -d "$pasta_unix" ]] || falha "the uninstaller left the folder: $(ls -R "$pasta_unix")"
echo "uninstalled"
