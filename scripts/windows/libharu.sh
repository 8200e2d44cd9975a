# libharu, static, over the zlib built here, without PNG images (the PDF list has none).
# Sourced by scripts/build-windows, which calls descrever_libharu and, for a key not yet built,
# receita_libharu with $1 source folder, $2 build folder, $3 install prefix. Reads the cross
# toolchain ($triplo, $toolchain, $jobs) and the prefixes of what it links against ($prefixo).

# What the driver knows of it: its source package, what it links against, and how the
# licences folder names it.
descrever_libharu() {
    biblioteca libharu libharu zlib
    componente libharu "libharu" "Zlib/libpng"
}

# Its licence texts, besides Debian's copyright file: $1 source folder, $2 destination.
licencas_libharu() {
    # Only the upstream tarball: its licence is in the README.
    cp "$1/README" "$2/README.txt"
}

receita_libharu() {
    # Debian's patch series adds the header its autotools build made, PNG images on, and the
    # source's include folder comes first: the header CMake writes for this build, without PNG,
    # must be the only one.
    rm -f "$1/include/hpdf_config.h"
    cmake_construir "$1" "$2" "$3" \
        -DCMAKE_C_FLAGS_RELEASE="-O2 -g1 -DNDEBUG" \
        -DLIBHPDF_SHARED=OFF -DLIBHPDF_STATIC=ON -DLIBHPDF_EXAMPLES=OFF \
        -DZLIB_ROOT="${prefixo[zlib]}" -DCMAKE_PREFIX_PATH="${prefixo[zlib]}" \
        -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON
    # Its install copies zlib along and names the static library hpdfs.
    rm -f "$3/lib/libz.a"
    mv "$3/lib/libhpdfs.a" "$3/lib/libhpdf.a"
}
