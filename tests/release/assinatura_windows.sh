#!/usr/bin/env bash
# Usage: assinatura_windows.sh
# scripts/sign-windows on a small Windows release made here by the release's own recipe (a tiny
# program and DLLs made by makensis, the real installer script), with a throwaway certificate
# authority, a code-signing certificate in a PKCS#12 file, and a time-stamp server on 127.0.0.1:
# the signed files verify against that authority with a verified time stamp and are listed in
# SHA256SUMS, which sign-release then covers; the toolchain's DLL is left as it is; a file changed
# after signing fails; stripped of their signatures the files are the unsigned ones; a wrong,
# empty or missing passphrase, no key, or a release from elsewhere sign nothing; the passphrase
# never reaches a command line, an environment or the output.
set -euo pipefail
aqui="$(cd "$(dirname "$0")" && pwd)"
raiz="$(cd "$aqui/../.." && pwd)"
assinar="$raiz/scripts/sign-windows"
pasta="$(mktemp -d)"
export GNUPGHOME="$pasta/gnupg"
mkdir -m 700 "$GNUPGHOME"
source "$aqui/../support/exigir.sh"
source "$aqui/pki_descartavel.sh"
trap 'carimbo_parar; gpgconf --kill all 2>/dev/null || true; rm -rf "$pasta"' EXIT

senha='uma frase-senha só de teste'
versao="$("$raiz/scripts/versao")"
nome="quinzola-$versao-win64"
zip="$nome.zip"
setup="quinzola-$versao-setup.exe"
SOURCE_DATE_EPOCH="$("$raiz/scripts/source-date-epoch")"
export SOURCE_DATE_EPOCH

# The release recipe's own functions: the zip, the installer.
versao_projeto="$versao"
log() { :; }
source "$raiz/scripts/windows/pacote.sh"

# lancamento FOLDER: an unsigned release as scripts/build-windows leaves it: a package folder
# with a program, a DLL and a plugin compiled here (their licence folder has its recipe), the
# toolchain's runtime DLL, the icon and the licence index; its zip, installer and sums.
lancamento() {
    local dist="$1" p="$pasta/pacote-$RANDOM/$nome" plugins=/usr/share/nsis/Plugins/amd64-unicode
    mkdir -p "$p"/{platforms,licencas/quinzola,licencas/qt6-base,licencas/gcc-mingw-w64-x86-64-posix-runtime} "$dist"
    printf 'Target amd64-unicode\nOutFile "%s"\nSilentInstall silent\nRequestExecutionLevel user\nSection\nSectionEnd\n' \
        "$p/quinzola.exe" >"$pasta/programa.nsi"
    makensis -V1 "$pasta/programa.nsi" >/dev/null
    cp "$raiz/app/resources/quinzola.ico" "$p/"
    cp "$plugins/System.dll" "$p/Qt6Core.dll"
    cp "$plugins/Math.dll" "$p/platforms/qwindows.dll"
    cp "$plugins/Banner.dll" "$p/libstdc++-6.dll"
    cp "$raiz/scripts/windows/qtbase.sh" "$p/licencas/qt6-base/receita.sh"
    cp "$raiz/LICENSE" "$p/licencas/quinzola/LICENSE.txt"
    cat >"$p/licencas/LEIA-ME.txt" <<'INDICE'
Licenças

quinzola/
    Quinzola
    Licença: MIT
    Arquivos: quinzola.exe quinzola.ico

gcc-mingw-w64-x86-64-posix-runtime/
    Bibliotecas de execução do GCC
    Arquivos: libstdc++-6.dll

qt6-base/
    Qt
    Arquivos: Qt6Core.dll platforms/qwindows.dll

INDICE
    find "$p" -type d -exec chmod 755 {} +
    find "$p" -type f -exec chmod 644 {} +
    find "$p" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
    zip_reproduzivel "$dist/$zip" "$p"
    mkdir -p "$p.listas"
    instalador "$p" "$dist/$setup" "$p.listas" >/dev/null
    "$raiz/scripts/sha256sums" "$dist/$zip" "$dist/$setup"
}
# soma FOLDER: the folder's release files and list, as one digest.
soma() { (cd "$1" && cat "$zip" "$setup" SHA256SUMS | sha256sum | cut -d' ' -f1); }
carimbos() { if [ -f "$pasta/pki/carimbo.log" ]; then wc -l <"$pasta/pki/carimbo.log"; else echo 0; fi; }
# somas_pe FILE: how many different PE checksums osslsigncode reports for FILE (the one in the
# file and the one it computes): 1 when the file's is right.
somas_pe() { saida_de osslsigncode verify -in "$1" | sed -n 's/.*PE checksum *: *\([0-9A-Fa-f]*\).*/\1/p' | sort -u | wc -l; }
# saida_de COMMAND...: what COMMAND prints, whatever its exit status.
saida_de() { "$@" 2>&1 || true; }
verifica() { osslsigncode verify -CAfile "$pasta/pki/ca.pem" -TSA-CAfile "$pasta/pki/tsa-ca.pem" -in "$1" >"$pasta/verifica.txt" 2>&1; }

# Every osslsigncode and openssl the script runs goes through a recorder of its arguments and
# environment first.
mkdir -p "$pasta/bin"
for programa in osslsigncode openssl; do
    real="$(command -v "$programa")"
    cat >"$pasta/bin/$programa" <<GRAVADOR
#!/bin/sh
{ printf '%s\n' "\$*"; env; } >>"$pasta/chamadas.txt"
exec "$real" "\$@"
GRAVADOR
    chmod 755 "$pasta/bin/$programa"
done

mkdir -p "$pasta/pki"
pki_criar "$pasta/pki" "$senha"
carimbo_iniciar "$pasta/pki"
opcoes=(--timestamp "$carimbo_url" --ca "$pasta/pki/ca.pem" --tsa-ca "$pasta/pki/tsa-ca.pem")
lancamento "$pasta/sem"
lancamento "$pasta/dist"
exigir "the same recipe makes the same unsigned release twice" '[ "$(soma "$pasta/sem")" = "$(soma "$pasta/dist")" ]'

# What must sign nothing.
recusa() { # recusa DESCRIPTION TEXT-EXPECTED COMMAND...
    local descricao="$1" texto="$2" antes depois c0
    shift 2
    antes="$(soma "$pasta/dist")"
    c0="$(carimbos)"
    if "$@" >"$pasta/saida.txt" 2>&1; then
        exigir "$descricao: refused" false
        return
    fi
    depois="$(soma "$pasta/dist")"
    exigir "$descricao: refused with '$texto'" 'grep -q -- "$texto" "$pasta/saida.txt"'
    exigir "$descricao: nothing signed or changed" '[ "$antes" = "$depois" ] && [ "$(carimbos)" = "$c0" ]'
}
recusa "a wrong passphrase" "the passphrase does not open" \
    "$assinar" "${opcoes[@]}" --pkcs12 "$pasta/pki/assinante.p12" --passphrase-fd 3 "$pasta/dist" \
    3< <(echo 'outra frase')
recusa "an empty passphrase" "an empty one was given" \
    "$assinar" "${opcoes[@]}" --pkcs12 "$pasta/pki/assinante.p12" --passphrase-fd 3 "$pasta/dist" \
    3< <(echo)
recusa "no passphrase and no terminal to ask at" "no terminal to ask at" \
    setsid -w "$assinar" "${opcoes[@]}" --pkcs12 "$pasta/pki/assinante.p12" "$pasta/dist" </dev/null
recusa "no key named" "no key" "$assinar" "${opcoes[@]}" "$pasta/dist"
recusa "no time-stamp server" "no time-stamp server" \
    "$assinar" --pkcs12 "$pasta/pki/assinante.p12" --passphrase-fd 3 "$pasta/dist" 3< <(echo "$senha")
mkdir -p "$pasta/tmp\"\$(x)"
recusa "a temporary folder whose path a shell would misread" "cannot quote simply" \
    env TMPDIR="$pasta/tmp\"\$(x)" "$assinar" "${opcoes[@]}" --pkcs12 "$pasta/pki/assinante.p12" \
    --passphrase-fd 3 "$pasta/dist" 3< <(echo "$senha")
cp -r "$pasta/dist" "$pasta/alheio"
printf 'x' >>"$pasta/alheio/$setup"
"$raiz/scripts/sha256sums" "$pasta/alheio/$setup"
exigir "an installer this tree's recipe did not make is refused before signing" \
    '! "$assinar" "${opcoes[@]}" --pkcs12 "$pasta/pki/assinante.p12" --passphrase-fd 3 "$pasta/alheio" 3< <(echo "$senha") 2>"$pasta/erro" && grep -q "is not this tree" "$pasta/erro" && ! verifica "$pasta/alheio/$setup"'

# Signed, but not what the maintainer named: never published.
antes="$(soma "$pasta/dist")"
exigir "time stamps that do not chain to the named time-stamp root publish nothing" \
    '! "$assinar" --timestamp "$carimbo_url" --ca "$pasta/pki/ca.pem" --tsa-ca "$pasta/pki/outra-ca.pem" --pkcs12 "$pasta/pki/assinante.p12" --passphrase-fd 3 "$pasta/dist" 3< <(echo "$senha") 2>"$pasta/erro" && grep -q "no time stamp that verifies" "$pasta/erro" && [ "$(soma "$pasta/dist")" = "$antes" ]'
exigir "signatures that do not chain to the named root publish nothing" \
    '! "$assinar" --timestamp "$carimbo_url" --ca "$pasta/pki/outra-ca.pem" --tsa-ca "$pasta/pki/tsa-ca.pem" --pkcs12 "$pasta/pki/assinante.p12" --passphrase-fd 3 "$pasta/dist" 3< <(echo "$senha") 2>"$pasta/erro" && grep -q "does not verify against" "$pasta/erro" && [ "$(soma "$pasta/dist")" = "$antes" ]'
rm -f "$pasta/pki/carimbo.log"

# Signed.
cp "$pasta/dist/SHA256SUMS" "$pasta/somas-antes"
exigir "signs with the PKCS#12 file, the passphrase read from a descriptor" \
    'PATH="$pasta/bin:$PATH" "$assinar" "${opcoes[@]}" --pkcs12 "$pasta/pki/assinante.p12" --passphrase-fd 3 "$pasta/dist" 3< <(echo "$senha") >"$pasta/assinatura.txt" 2>&1'
exigir "the passphrase is in no argument nor environment of the commands run" \
    '[ -s "$pasta/chamadas.txt" ] && ! grep -qF -- "$senha" "$pasta/chamadas.txt"'
exigir "nor in the output" '! grep -qF -- "$senha" "$pasta/assinatura.txt"'
exigir "a time stamp was asked for each signed file: 3 in the package, the uninstaller, the installer" \
    '[ "$(carimbos)" = 5 ]'
exigir "SHA256SUMS lists the signed files" \
    '(cd "$pasta/dist" && sha256sum --check --quiet --strict SHA256SUMS) && ! cmp -s "$pasta/somas-antes" "$pasta/dist/SHA256SUMS"'

exigir "the installer verifies against the authority, SHA-256 and time-stamped" \
    'verifica "$pasta/dist/$setup" && grep -q "Timestamp Server Signature verification: ok" "$pasta/verifica.txt" && grep -qE "^Message digest algorithm *: SHA256" "$pasta/verifica.txt"'
exigir "the installer does not verify against another authority" \
    '! osslsigncode verify -CAfile "$pasta/pki/outra-ca.pem" -TSA-CAfile "$pasta/pki/tsa-ca.pem" -in "$pasta/dist/$setup" >/dev/null 2>&1'
mkdir -p "$pasta/zip-assinado" "$pasta/zip-sem"
unzip -q "$pasta/dist/$zip" -d "$pasta/zip-assinado"
unzip -q "$pasta/sem/$zip" -d "$pasta/zip-sem"
for f in quinzola.exe Qt6Core.dll platforms/qwindows.dll; do
    exigir "$f in the zip verifies, time-stamped" \
        'verifica "$pasta/zip-assinado/$nome/$f" && grep -q "Timestamp Server Signature verification: ok" "$pasta/verifica.txt"'
    # Independently of the script's own check.
    exigir "$f stripped of its signature is the unsigned file, padded and checksummed" \
        'cp "$pasta/zip-sem/$nome/$f" "$pasta/pronto" && /usr/bin/python3 "$raiz/scripts/windows/pe_pronto.py" "$pasta/pronto" && rm -f "$pasta/retirado" && osslsigncode remove-signature -in "$pasta/zip-assinado/$nome/$f" -out "$pasta/retirado" >/dev/null && cmp -s "$pasta/retirado" "$pasta/pronto"'
done
exigir "the toolchain's runtime DLL is shipped as it came" \
    'cmp -s "$pasta/zip-assinado/$nome/libstdc++-6.dll" "$pasta/zip-sem/$nome/libstdc++-6.dll"'
exigir "the other files are as they were" \
    'cmp -s "$pasta/zip-assinado/$nome/licencas/LEIA-ME.txt" "$pasta/zip-sem/$nome/licencas/LEIA-ME.txt"'
# The padding and checksum are only what signing itself would write: osslsigncode finds the
# checksum right, where the program as built has none.
exigir "the unsigned program has no valid PE checksum" \
    '[ "$(somas_pe "$pasta/zip-sem/$nome/quinzola.exe")" = 2 ]'
exigir "made ready for signing, osslsigncode finds its checksum right" \
    '[ "$(somas_pe "$pasta/pronto")" = 1 ]'
exigir "a signed file is not made ready again" \
    '! /usr/bin/python3 "$raiz/scripts/windows/pe_pronto.py" "$pasta/zip-assinado/$nome/quinzola.exe" 2>/dev/null'

# Changed after signing.
cp "$pasta/zip-assinado/$nome/quinzola.exe" "$pasta/trocado.exe"
printf 'Q' | dd of="$pasta/trocado.exe" bs=1 seek=2000 conv=notrunc 2>/dev/null
exigir "a program changed after signing fails to verify" '! verifica "$pasta/trocado.exe"'
cp "$pasta/dist/$setup" "$pasta/trocado-setup.exe"
tamanho="$(stat -c %s "$pasta/trocado-setup.exe")"
printf 'Q' | dd of="$pasta/trocado-setup.exe" bs=1 seek=$((tamanho / 2)) conv=notrunc 2>/dev/null
exigir "an installer changed after signing fails to verify" '! verifica "$pasta/trocado-setup.exe"'

# A signed zip whose file differs from the unsigned build is caught by the comparison.
cp -r "$pasta/dist" "$pasta/comparada"
exigir "the signed zip compares equal to the unsigned build, up to its installer's uninstaller" \
    'saida_de "$assinar" --compare "$pasta/comparada" "$pasta/sem" /dev/null | grep -q "the zip.s 3 signed files, stripped, are the unsigned ones"'
exigir "an uninstaller that is not the signed one fails the comparison" \
    '! "$assinar" --compare "$pasta/comparada" "$pasta/sem" "$pasta/zip-assinado/$nome/quinzola.exe" >/dev/null 2>&1'
echo mudado >"$pasta/zip-sem/$nome/licencas/LEIA-ME.txt"
(cd "$pasta/zip-sem" && TZ=UTC zip -q -X "$pasta/comparada/$zip" "$nome/licencas/LEIA-ME.txt")
exigir "a signed zip with a changed file fails the comparison" \
    '! "$assinar" --compare "$pasta/comparada" "$pasta/sem" /dev/null >/dev/null 2>&1'

# Signing twice is refused: the installer is signed already.
recusa "a release signed already" "signed already" \
    "$assinar" "${opcoes[@]}" --pkcs12 "$pasta/pki/assinante.p12" --passphrase-fd 3 "$pasta/dist" \
    3< <(echo "$senha")

# The passphrase asked at a terminal: script(1) gives the signing its own, and types the
# passphrase once the question is on it.
lancamento "$pasta/terminal"
printf '#!/bin/sh\nexec "%s" --timestamp "%s" --ca "%s" --tsa-ca "%s" --pkcs12 "%s" "%s"\n' "$assinar" \
    "$carimbo_url" "$pasta/pki/ca.pem" "$pasta/pki/tsa-ca.pem" "$pasta/pki/assinante.p12" \
    "$pasta/terminal" >"$pasta/no-terminal.sh"
mkfifo "$pasta/teclado"
script -q -e -c "sh '$pasta/no-terminal.sh'" /dev/null <"$pasta/teclado" >"$pasta/tela.txt" 2>&1 &
terminal_pid=$!
exec 7>"$pasta/teclado"
for _ in $(seq 300); do
    grep -q "Passphrase for" "$pasta/tela.txt" && break
    sleep 0.1
done
printf '%s\n' "$senha" >&7
exec 7>&-
terminal_rc=0
wait "$terminal_pid" || terminal_rc=$?
exigir "asked at the terminal, the passphrase signs" \
    '[ "$terminal_rc" = 0 ] && grep -q "Passphrase for $pasta/pki/assinante.p12" "$pasta/tela.txt" && verifica "$pasta/terminal/$setup"'
exigir "the passphrase typed is not shown" '! grep -qF -- "$senha" "$pasta/tela.txt"'

# The key on a PKCS#11 token (SoftHSM's), named by its URI, its PIN from a descriptor.
export SOFTHSM2_CONF="$pasta/softhsm2.conf"
mkdir -p "$pasta/fichas"
printf 'directories.tokendir = %s\nobjectstore.backend = file\nlog.level = ERROR\n' "$pasta/fichas" >"$SOFTHSM2_CONF"
pin=246813
softhsm2-util --init-token --free --label quinzola --so-pin 97531 --pin "$pin" >/dev/null
openssl pkcs8 -topk8 -nocrypt -in "$pasta/pki/assinante.key" -out "$pasta/assinante.p8"
softhsm2-util --import "$pasta/assinante.p8" --token quinzola --label assinante --id 01 --pin "$pin" >/dev/null
rm "$pasta/assinante.p8"
ficha=(--key 'pkcs11:token=quinzola;object=assinante;type=private'
    --pkcs11-module /usr/lib/softhsm/libsofthsm2.so --certs "$pasta/pki/assinante-cadeia.pem")
lancamento "$pasta/ficha"
mv "$pasta/dist" "$pasta/dist-pkcs12"
mv "$pasta/ficha" "$pasta/dist"
recusa "a wrong PIN" "could not sign" \
    "$assinar" "${opcoes[@]}" "${ficha[@]}" --passphrase-fd 3 "$pasta/dist" 3< <(echo 111111)
recusa "a token's key without its certificates" "no key" \
    "$assinar" "${opcoes[@]}" --key 'pkcs11:token=quinzola;object=assinante;type=private' \
    --pkcs11-module /usr/lib/softhsm/libsofthsm2.so --passphrase-fd 3 "$pasta/dist" 3< <(echo "$pin")
recusa "a PKCS#12 file and a token at once" "goes alone" \
    "$assinar" "${opcoes[@]}" "${ficha[@]}" --pkcs12 "$pasta/pki/assinante.p12" --passphrase-fd 3 "$pasta/dist" 3< <(echo "$pin")
exigir "signs with the token's key" \
    '"$assinar" "${opcoes[@]}" "${ficha[@]}" --passphrase-fd 3 "$pasta/dist" 3< <(echo "$pin") >/dev/null 2>&1'
exigir "the token-signed installer verifies against the authority, time-stamped" \
    'verifica "$pasta/dist/$setup" && grep -q "Timestamp Server Signature verification: ok" "$pasta/verifica.txt" && (cd "$pasta/dist" && sha256sum --check --quiet --strict SHA256SUMS)'
rm -rf "$pasta/dist"
mv "$pasta/dist-pkcs12" "$pasta/dist"

# The checksum list's OpenPGP signature covers the signed files.
gpg --batch --quiet --passphrase '' --quick-generate-key "mantenedor <m@example.org>" ed25519 sign never 2>/dev/null
impressao="$(gpg --batch --with-colons --list-keys m@example.org 2>/dev/null | awk -F: '$1 == "fpr" {print $10; exit}')"
gpg --batch --export "$impressao" >"$pasta/mantenedor.pgp" 2>/dev/null
exigir "sign-release signs the list of signed files, and its check passes" \
    '"$raiz/scripts/sign-release" "$impressao" "$pasta/dist" >/dev/null && "$raiz/scripts/sign-release" --check "$pasta/mantenedor.pgp" "$pasta/dist" >/dev/null && grep -q "  $setup\$" "$pasta/dist/SHA256SUMS"'

[ "$falhas" -eq 0 ]
