# The program as a Windows user gets it: the folder with its DLLs and fonts, the zip and the
# installer. Sourced by scripts/build-windows, which calls empacotar with the libraries built.
# Reads: the project's build ($obra_projeto), the library prefixes ($prefixo), the toolchain
# ($triplo), the version and dist folder ($versao_projeto, $dist), SOURCE_DATE_EPOCH.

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

# traducao_qt FOLDER: Qt's own texts in Portuguese (the box buttons, the fields' menus), which the
# program reads from translations/ beside it. They are built from qttranslations, which the Qt
# built here does not include, so they come from the host's Debian package of the same Qt
# version (a .qm file holds only texts, the same on every platform).
traducao_qt() {
    local qm=/usr/share/qt6/translations/qtbase_pt_BR.qm traducoes qt
    traducoes="$(dpkg-query -W -f='${Version}' qt6-translations-l10n 2>/dev/null || true)"
    qt="${versao_de[${pacote_de[qtbase]}]}"
    # The texts of one Qt minor version may differ from another's.
    if [[ ! -f "$qm" ]] || [[ "$(cut -d. -f1,2 <<<"$traducoes")" != "$(cut -d. -f1,2 <<<"$qt")" ]]; then
        log "Qt's translations: need qt6-translations-l10n of Qt $(cut -d. -f1,2 <<<"$qt") (have '${traducoes:-none}')"
        return 1
    fi
    copiar "$qm" "$1"
}

# montar_pasta DESTINATION LIBRARY...: the program as it is installed on Windows, with the
# licences of the libraries built here.
montar_pasta() {
    destino_pacote="$1"
    shift
    local qt="${prefixo[qtbase]}"
    rm -rf "$destino_pacote"
    mkdir -p "$destino_pacote"/{platforms,styles,imageformats,fonts,translations}
    origem_de=()
    copiar "$obra_projeto/quinzola.exe" ""
    copiar "$qt/plugins/platforms/qwindows.dll" platforms
    copiar "$qt/plugins/styles/qwindowsvistastyle.dll" styles
    # The window's icon is read from quinzola.ico (the title bar's and the taskbar's sizes).
    copiar "$qt/plugins/imageformats/qico.dll" imageformats
    local dll
    while read -r dll; do copiar "$dll" ""; done < <(cd "$destino_pacote" && dlls_necessarias \
        quinzola.exe platforms/qwindows.dll styles/qwindowsvistastyle.dll \
        imageformats/qico.dll | LC_ALL=C sort -u)
    copiar "$raiz/app/resources/quinzola.ico" ""
    # Regular, medium and bold: the weights the window uses.
    local roboto=/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF
    local peso
    for peso in Regular Medium Bold; do copiar "$roboto/Roboto-$peso.ttf" fonts; done
    fonte_emoji "$destino_pacote/fonts/emoji.ttf"
    traducao_qt translations
    # With SOURCE_DATE_EPOCH set, strip writes it as each file's PE time stamp.
    find "$destino_pacote" \( -name '*.exe' -o -name '*.dll' \) -print0 |
        xargs -0 "$triplo-strip" --strip-unneeded
    montar_licencas "$destino_pacote" "$@"
    # Times and modes that do not depend on when, where or by whom it was built.
    find "$destino_pacote" -type d -exec chmod 755 {} +
    find "$destino_pacote" -type f -exec chmod 644 {} +
    find "$destino_pacote" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# zip_reproduzivel ZIP FOLDER: the folder zipped in name order, with no extra fields (owners,
# Unix times); the DOS times are read in UTC.
zip_reproduzivel() {
    local zip="$1" pasta="$2"
    rm -f "$zip"
    (cd "$(dirname "$pasta")" && find "$(basename "$pasta")" | LC_ALL=C sort |
        TZ=UTC zip -q -X -9 -@ "$zip")
}

# listas_nsis FOLDER INSTALL-LIST UNINSTALL-LIST: the installer's files one by one in name order
# (File /r would follow the order the file system lists them in), and the uninstaller's list of
# exactly what the installer put there.
listas_nsis() {
    local pasta="$1" instalar="$2" desinstalar="$3" sub f
    : >"$instalar"
    : >"$desinstalar"
    while read -r sub; do
        sub="${sub#.}"
        sub="${sub#/}"
        echo "SetOutPath \"\$INSTDIR${sub:+\\${sub//\//\\}}\"" >>"$instalar"
        while read -r f; do
            echo "File \"$pasta/${sub:+$sub/}$f\"" >>"$instalar"
        done < <(cd "$pasta/$sub" && find . -maxdepth 1 -type f | sed 's|^\./||' | LC_ALL=C sort)
    done < <(cd "$pasta" && find . -type d | LC_ALL=C sort)
    echo "SetOutPath \"\$INSTDIR\"" >>"$instalar"
    (cd "$pasta" && find . -type f | LC_ALL=C sort) | while read -r f; do
        f="${f#./}"
        echo "Delete \"\$INSTDIR\\${f//\//\\}\"" >>"$desinstalar"
    done
    (cd "$pasta" && find . -mindepth 1 -type d | LC_ALL=C sort -r) | while read -r f; do
        f="${f#./}"
        echo "RMDir \"\$INSTDIR\\${f//\//\\}\"" >>"$desinstalar"
    done
}

# instalador FOLDER SETUP LISTS-FOLDER [MAKENSIS-OPTIONS...]: the installer of the package in
# FOLDER, its file lists written in LISTS-FOLDER. scripts/sign-windows adds the options that take
# the uninstaller out and put it back signed.
instalador() {
    local pasta="$1" setup="$2" listas="$3"
    shift 3
    local instalar="$listas/instalar.nsh" desinstalar="$listas/arquivos.nsh"
    listas_nsis "$pasta" "$instalar" "$desinstalar"
    makensis -V2 -INPUTCHARSET UTF8 -DVERSAO="$versao_projeto" \
        -DDIREITOS="$(grep -m1 '^Copyright ' "$raiz/LICENSE")" -DORIGEM="$pasta" \
        -DARQUIVOS="$instalar" -DLISTA="$desinstalar" -DSAIDA="$setup" \
        -DICONE="$raiz/app/resources/quinzola-windows.ico" "$@" "$raiz/scripts/windows/quinzola.nsi"
}

# empacotar LIBRARY...: the zip and the installer, and their lines in dist/SHA256SUMS.
empacotar() {
    local inicio=$SECONDS nome="quinzola-$versao_projeto-win64"
    local pasta="$obra_projeto/pacote/$nome"
    local zip="$dist/$nome.zip" setup="$dist/quinzola-$versao_projeto-setup.exe"
    montar_pasta "$pasta" "$@"
    mkdir -p "$dist"
    zip_reproduzivel "$zip" "$pasta"
    log "dist: $zip ($(du -h "$zip" | cut -f1))"

    instalador "$pasta" "$setup" "$obra_projeto/pacote"
    log "dist: $setup ($(du -h "$setup" | cut -f1)) in $((SECONDS - inicio)) s"
    "$raiz/scripts/sha256sums" "$zip" "$setup"
}
