#!/usr/bin/env bash
# Usage: winget.sh
# packaging/winget/gerar on a release folder made here: the four manifest files pass the check of
# the fields and forms the schema requires (winget_campos.py), carry the version, the installer's
# digest and its address under QUINZOLA_URL_LANCAMENTO, per-user and silent with /S as the
# installer script is; the check itself catches a manifest missing what the schema requires; and
# a missing or unsafe address, or an installer that does not match its sum, writes nothing.
set -euo pipefail
aqui="$(cd "$(dirname "$0")" && pwd)"
raiz="$(cd "$aqui/../.." && pwd)"
gerar="$raiz/packaging/winget/gerar"
pasta="$(mktemp -d)"
trap 'rm -rf "$pasta"' EXIT
source "$aqui/../support/exigir.sh"

versao="$("$raiz/scripts/versao")"
setup="quinzola-$versao-setup.exe"
mkdir -p "$pasta/dist"
printf 'um instalador qualquer %s\n' "$RANDOM" >"$pasta/dist/$setup"
"$raiz/scripts/sha256sums" "$pasta/dist/$setup"
soma="$(sha256sum <"$pasta/dist/$setup" | cut -d' ' -f1)"
base=https://downloads.example.org/quinzola/v$versao
m="$pasta/saida/manifests/q/Quinzola/Quinzola/$versao"
checar() { /usr/bin/python3 "$aqui/winget_campos.py" "$1"; }
# campo FILE EXPRESSION: a value of the manifest, read as YAML.
campo() {
    /usr/bin/python3 -c 'import sys, yaml; d = yaml.safe_load(open(sys.argv[1], encoding="utf-8")); print(eval(sys.argv[2]))' "$m/$1" "$2"
}

exigir "the manifest is written" 'QUINZOLA_URL_LANCAMENTO="$base/" "$gerar" "$pasta/dist" "$pasta/saida" >/dev/null'
exigir "version, installer, pt-BR and en-US files" \
    '[ "$(cd "$m" && ls | tr "\n" " ")" = "Quinzola.Quinzola.installer.yaml Quinzola.Quinzola.locale.en-US.yaml Quinzola.Quinzola.locale.pt-BR.yaml Quinzola.Quinzola.yaml " ]'
exigir "they pass the schema's field check" 'checar "$m"'
exigir "the program's version" '[ "$(campo Quinzola.Quinzola.yaml "d[\"PackageVersion\"]")" = "$versao" ]'
exigir "pt-BR is the default locale" '[ "$(campo Quinzola.Quinzola.yaml "d[\"DefaultLocale\"]")" = pt-BR ]'
exigir "the installer's SHA-256" \
    '[ "$(campo Quinzola.Quinzola.installer.yaml "d[\"Installers\"][0][\"InstallerSha256\"]")" = "${soma^^}" ]'
exigir "the installer's address, under the release's" \
    '[ "$(campo Quinzola.Quinzola.installer.yaml "d[\"Installers\"][0][\"InstallerUrl\"]")" = "$base/$setup" ]'
exigir "silent with /S" '[ "$(campo Quinzola.Quinzola.installer.yaml "d[\"InstallerSwitches\"][\"Silent\"]")" = /S ]'
exigir "a 64-bit installer" '[ "$(campo Quinzola.Quinzola.installer.yaml "d[\"Installers\"][0][\"Architecture\"]")" = x64 ]'
# What the manifest says of the installer, as the installer script has it.
exigir "per user, as the installer asks no administrator rights and installs in the user's folder" \
    '[ "$(campo Quinzola.Quinzola.installer.yaml "d[\"Scope\"]")" = user ] && grep -qx "RequestExecutionLevel user" "$raiz/scripts/windows/quinzola.nsi" && grep -q "^InstallDir \"\$LOCALAPPDATA" "$raiz/scripts/windows/quinzola.nsi"'
exigir "an NSIS installer whose exit code 32 is the program still running" \
    '[ "$(campo Quinzola.Quinzola.installer.yaml "d[\"InstallerType\"]")" = nullsoft ] && [ "$(campo Quinzola.Quinzola.installer.yaml "d[\"ExpectedReturnCodes\"][0][\"InstallerReturnCode\"]")" = 32 ] && grep -q "^!define ERRO_PROGRAMA_ABERTO 32$" "$raiz/scripts/windows/quinzola.nsi"'
exigir "the Apps & features entry the installer writes" \
    '[ "$(campo Quinzola.Quinzola.installer.yaml "d[\"AppsAndFeaturesEntries\"][0][\"Publisher\"]")" = Quinzola ] && grep -q "\"Publisher\" \"Quinzola\"" "$raiz/scripts/windows/quinzola.nsi"'

# The check catches what the schema requires, one fault at a time.
while IFS='|' read -r descricao arquivo expressao; do
    rm -rf "$pasta/mudado"
    cp -r "$m" "$pasta/mudado"
    sed -i -E "$expressao" "$pasta/mudado/$arquivo"
    exigir "the check fails on $descricao" '! checar "$pasta/mudado" >/dev/null'
done <<'CASOS'
an installer without its SHA-256|Quinzola.Quinzola.installer.yaml|/InstallerSha256:/d
a SHA-256 cut short|Quinzola.Quinzola.installer.yaml|s/(InstallerSha256: .{63})./\1/
an installer address that is no address|Quinzola.Quinzola.installer.yaml|s|InstallerUrl: https://|InstallerUrl: |
no installer at all|Quinzola.Quinzola.installer.yaml|/^Installers:/,/InstallerSha256/d
an unknown scope|Quinzola.Quinzola.installer.yaml|s/^Scope: user/Scope: everyone/
another schema version|Quinzola.Quinzola.yaml|s/^ManifestVersion: .*/ManifestVersion: 1.6.0/
a default locale without its licence|Quinzola.Quinzola.locale.pt-BR.yaml|/^License:/d
a default locale without its short description|Quinzola.Quinzola.locale.pt-BR.yaml|/^ShortDescription:/d
a malformed locale|Quinzola.Quinzola.locale.en-US.yaml|s/^PackageLocale: .*/PackageLocale: en_US/
a version file naming another default locale|Quinzola.Quinzola.yaml|s/^DefaultLocale: .*/DefaultLocale: en-US/
a file of another version|Quinzola.Quinzola.locale.en-US.yaml|s/^PackageVersion: .*/PackageVersion: 0.0.1/
a malformed identifier|Quinzola.Quinzola.installer.yaml|s/^PackageIdentifier: .*/PackageIdentifier: Quinzola/
CASOS

# What must write nothing.
recusa() { # recusa DESCRIPTION TEXT COMMAND...
    local descricao="$1" texto="$2" rc=0
    shift 2
    rm -rf "$pasta/recusada"
    "$@" "$pasta/dist" "$pasta/recusada" >/dev/null 2>"$pasta/erro" || rc=$?
    exigir "$descricao is refused with '$texto', writing nothing" \
        '[ "$rc" = 1 ] && grep -q -- "$texto" "$pasta/erro" && [ ! -e "$pasta/recusada" ]'
}
recusa "no release address" "is not set" env -u QUINZOLA_URL_LANCAMENTO "$gerar"
recusa "a plain http address" "is not an https address" env QUINZOLA_URL_LANCAMENTO=http://example.org/q "$gerar"
recusa "an address that would break out of YAML" "is not an https address" \
    env QUINZOLA_URL_LANCAMENTO=$'https://example.org/q\nInstallerSha256: 00' "$gerar"
recusa "an address with a quote" "is not an https address" \
    env QUINZOLA_URL_LANCAMENTO='https://example.org/q" x' "$gerar"
printf 'mudado\n' >>"$pasta/dist/$setup"
recusa "an installer that does not match its sum" "does not match its line" \
    env QUINZOLA_URL_LANCAMENTO="$base" "$gerar"
rm "$pasta/dist/SHA256SUMS"
recusa "an installer without a sum" "no line for" env QUINZOLA_URL_LANCAMENTO="$base" "$gerar"

[ "$falhas" -eq 0 ]
