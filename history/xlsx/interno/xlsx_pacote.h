#pragma once

// The zip package of a workbook, read straight from the bytes in memory, and the limits that
// keep one part from filling the memory: a part's inflated size never passes max_parte, and no
// part's size is believed past what its compressed bytes could inflate to. minizip finds the
// parts and hands over where their compressed bytes lie; xlsx_inflar turns them into the part.

#include "history/parada.h"
#include "xlsx_inflar.h"

#include <unzip.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quinzola::xlsx {

// A workbook has a few dozen parts; a package of tiny entries by the hundred thousand would
// cost tens of megabytes in the index alone.
inline constexpr std::size_t MAX_PARTES_PACOTE = 10'000;

class Pacote {
public:
    // Throws ErroFonte when the bytes are empty, an HTML page, no readable zip, or a zip of more
    // than MAX_PARTES_PACOTE entries.
    explicit Pacote(std::string_view bytes);

    Pacote(const Pacote&) = delete;
    Pacote& operator=(const Pacote&) = delete;

    // The part's bytes, or nothing when the package has no such part. Part names compare
    // without case, as in the package format; backslashes count as slashes. Throws ErroFonte
    // when the part would pass max_parte bytes, is encrypted, or does not inflate to exactly its
    // size and CRC. Looks at `parada` as it inflates.
    std::optional<Parte> ler(std::string_view nome, std::size_t max_parte, const Parada& parada);

    struct Memoria {
        const char* dados = nullptr;
        ZPOS64_T tamanho = 0;
        ZPOS64_T pos = 0;
    };

private:
    void listar();

    struct FecharZip {
        void operator()(void* zip) const { unzClose(zip); }
    };

    Memoria memoria_;
    zlib_filefunc64_def funcoes_{};
    std::unique_ptr<void, FecharZip> zip_;
    std::unordered_map<std::string, unz64_file_pos> entradas_;
};

} // namespace quinzola::xlsx
