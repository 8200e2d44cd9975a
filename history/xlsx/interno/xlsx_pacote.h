#pragma once

// The zip package of a workbook, read straight from the bytes in memory, and the limits that
// keep one part from filling the memory: a part's inflated size never passes max_parte, and no
// part header's claim is trusted past what the input could inflate to.

#include "history/parada.h"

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
// A part is inflated in steps this big, the stop request looked at between them: a few
// milliseconds of work each.
inline constexpr std::size_t PASSO_DESCOMPRESSAO = 1024u * 1024u;

class Pacote {
public:
    // Throws ErroFonte when the bytes are empty, an HTML page, no readable zip, or a zip of more
    // than MAX_PARTES_PACOTE entries.
    explicit Pacote(std::string_view bytes);

    Pacote(const Pacote&) = delete;
    Pacote& operator=(const Pacote&) = delete;

    // The part's bytes, or nothing when the package has no such part. Part names compare
    // without case, as in the package format; backslashes count as slashes. Looks at `parada`
    // between steps of PASSO_DESCOMPRESSAO bytes.
    std::optional<std::string> ler(std::string_view nome, std::size_t max_parte,
                                   const Parada& parada);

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
