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

// A part is inflated in one call when it is at most INFLAR_DE_UMA_VEZ out and its stream at
// most COMPRIMIDOS_DE_UMA_VEZ, and no longer than a stored copy of it. A call's time grows with
// both: some 3.3 ns a byte out for the slowest stream found per byte out (three-byte matches in
// 24 bits, bench_planilhas_hostis inflar_lento_8mb: 30 ms for 8 MB in one call), and some 100 ns
// a byte in for tiny blocks that each bring their own code, which libdeflate rebuilds its tables
// for (blocos_minusculos_8mb). So at most 60 to 80 ms a call on the development machine
// (blocos_minusculos_740kb). The official sheet of 3,500 draws is 3.2 MB, deflated to 512 KB.
inline constexpr std::size_t INFLAR_DE_UMA_VEZ = 8u * 1024u * 1024u;
inline constexpr std::size_t COMPRIMIDOS_DE_UMA_VEZ = 640u * 1024u;
// Other parts are inflated in steps of at most this much out...
inline constexpr std::size_t PASSO_DESCOMPRESSAO = 1024u * 1024u;
// ...and this much in: some 10 ms each, and 20 ms for tiny blocks.
inline constexpr std::size_t PASSO_ENTRADA = 256u * 1024u;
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
