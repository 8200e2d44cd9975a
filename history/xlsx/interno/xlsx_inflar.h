#pragma once

// A part's bytes out of the zip: its compressed bytes, seen where they lie in the answer, turned
// into exactly the size the zip's directory gives, their CRC checked. libdeflate inflates a part
// in one call, twice as fast as zlib; a call cannot stop half-way, so parts too big to inflate
// within a few tens of milliseconds go through zlib in steps, the stop request looked at between
// them.

#include "history/parada.h"
#include "xlsx_comum.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quinzola::xlsx {

// Parts up to this size, whose stream is no longer than a stored copy of them, are inflated in
// one call. The slowest such stream found (three-byte matches, each in 24 bits that both need
// a second table lookup) takes some 3.3 ns a byte, so about 30 ms for 8 MB on the development
// machine (bench_planilhas_hostis, inflar_lento_8mb); a longer stream can be slower (every byte
// a 15-bit literal: 5 ns a byte) and goes in steps. The official sheet of 3,500 draws is 3.2 MB.
inline constexpr std::size_t INFLAR_DE_UMA_VEZ = 8u * 1024u * 1024u;
// Larger parts are inflated in steps this big: at most some 10 ms each.
inline constexpr std::size_t PASSO_DESCOMPRESSAO = 1024u * 1024u;
// Deflate's best: 258 bytes out of two bits. A part claiming more per compressed byte lies.
inline constexpr std::uint64_t RAZAO_MAXIMA_DEFLATE = 1032;

// One entry of the zip as its directory describes it.
struct EntradaComprimida {
    std::string_view nome;
    // 0 (stored) or 8 (deflated).
    int metodo = 0;
    std::string_view comprimidos;
    std::size_t tamanho = 0;
    std::uint32_t crc = 0;
};

// Throws ErroFonte "a parte ... está corrompida" unless the entry's bytes give exactly its size
// with its CRC, and when its size is more than deflate could make of its compressed bytes (checked
// before any memory is taken). Looks at `parada` before it starts and between steps.
Parte inflar(const EntradaComprimida& entrada, const Parada& parada);

} // namespace quinzola::xlsx
