# The program as a Windows user gets it: the folder with its DLLs and fonts, the zip and the
# installer. Sourced by scripts/build-windows.

# Folders holding the DLLs a Windows build may import: Qt's, then the toolchain's runtime.
pastas_dll() {
    echo "${prefixo[qtbase]}/bin"
    dirname "$($triplo-g++-posix -print-file-name=libstdc++-6.dll)"
    echo "/usr/$triplo/lib"
}

# DLLs that $@ import, found among the Windows libraries and the toolchain's runtime, and
# theirs in turn; the system's own DLLs are left out.
dlls_necessarias() {
    local -A vistas=()
    local fila=("$@") atual dll pasta
    while ((${#fila[@]})); do
        atual="${fila[0]}"
        fila=("${fila[@]:1}")
        while read -r dll; do
            [[ -n "${vistas[${dll,,}]:-}" ]] && continue
            vistas[${dll,,}]=1
            while read -r pasta; do
                if [[ -f "$pasta/$dll" ]]; then
                    echo "$pasta/$dll"
                    fila+=("$pasta/$dll")
                    break
                fi
            done < <(pastas_dll)
        done < <($triplo-objdump -p "$atual" | awk '/DLL Name:/ {print $3}')
    done
}

# fonte_emoji FILE: Debian's Symbola cut down to the emoji the window's texts use.
fonte_emoji() {
    local destino="$1" pasta="$cache/fontes" pontos
    mkdir -p "$pasta"
    if ! compgen -G "$pasta/fonts-symbola_*.deb" >/dev/null; then
        (cd "$pasta" && apt-get download fonts-symbola) >&2
    fi
    rm -rf "$pasta/symbola"
    dpkg-deb -x "$(compgen -G "$pasta/fonts-symbola_*.deb" | head -1)" "$pasta/symbola"
    pontos="$(/usr/bin/python3 "$raiz/scripts/windows/fonte_emoji.py" \
        "$(find "$pasta/symbola" -name 'Symbola*.ttf' | head -1)" "$destino" \
        "$raiz"/{app,history,generation,check,export}/*.{h,cpp})"
    log "emoji font: $pontos ($(stat -c %s "$destino") bytes)"
}

# montar_pasta DESTINATION: the program as it is installed on Windows.
montar_pasta() {
    local destino="$1" qt="${prefixo[qtbase]}"
    rm -rf "$destino"
    mkdir -p "$destino/platforms" "$destino/styles" "$destino/imageformats" "$destino/fonts"
    cp "$obra_projeto/quinzola.exe" "$destino/"
    cp "$qt/plugins/platforms/qwindows.dll" "$destino/platforms/"
    cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$destino/styles/"
    # The window's icon is read from quinzola.ico.
    cp "$qt/plugins/imageformats/qico.dll" "$destino/imageformats/"
    local dll
    while read -r dll; do cp "$dll" "$destino/"; done < <(dlls_necessarias \
        "$destino/quinzola.exe" "$destino/platforms/qwindows.dll" \
        "$destino/styles/qwindowsvistastyle.dll" "$destino/imageformats/qico.dll" | sort -u)
    cp "$raiz/app/resources/quinzola.ico" "$destino/"
    # Regular, medium and bold: the weights the window uses.
    local roboto=/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF
    cp "$roboto"/Roboto-{Regular,Medium,Bold}.ttf "$destino/fonts/"
    fonte_emoji "$destino/fonts/emoji.ttf"
    find "$destino" -name '*.exe' -o -name '*.dll' | xargs "$triplo-strip" --strip-unneeded
}

empacotar() {
    local inicio=$SECONDS nome="quinzola-$versao_projeto-win64"
    local pasta="$obra_projeto/pacote/$nome"
    montar_pasta "$pasta"
    mkdir -p "$dist"
    rm -f "$dist/$nome.zip"
    (cd "$(dirname "$pasta")" && zip -q -9 -r "$dist/$nome.zip" "$nome")
    log "dist: $dist/$nome.zip ($(du -h "$dist/$nome.zip" | cut -f1))"

    # The uninstaller removes exactly what the installer put there.
    local lista="$obra_projeto/pacote/arquivos.nsh" f
    : >"$lista"
    (cd "$pasta" && find . -type f | sort) | while read -r f; do
        f="${f#./}"
        echo "Delete \"\$INSTDIR\\${f//\//\\}\"" >>"$lista"
    done
    (cd "$pasta" && find . -mindepth 1 -type d | sort -r) | while read -r f; do
        f="${f#./}"
        echo "RMDir \"\$INSTDIR\\${f//\//\\}\"" >>"$lista"
    done
    makensis -V2 -INPUTCHARSET UTF8 -DVERSAO="$versao_projeto" -DORIGEM="$pasta" \
        -DLISTA="$lista" -DSAIDA="$dist/quinzola-$versao_projeto-setup.exe" \
        "$raiz/scripts/windows/quinzola.nsi"
    log "dist: $dist/quinzola-$versao_projeto-setup.exe ($(du -h "$dist/quinzola-$versao_projeto-setup.exe" | cut -f1)) in $((SECONDS - inicio)) s"
}
