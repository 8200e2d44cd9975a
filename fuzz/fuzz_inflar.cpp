// The reader's inflate of one part against zlib's, on the same bytes. The input's first byte
// picks how the part is declared: stored or deflated, its size right, one short or one over,
// its CRC right or wrong; the rest are the part's compressed bytes. Whatever zlib makes of
// them, the reader must agree: exactly zlib's bytes when the declaration is right, and an
// ErroFonte otherwise. Both of the reader's ways are reached: streams that are longer than their
// output or than 640 KB, and those of more than 8 MB out, go through zlib in steps.
// libdeflate reads a few streams zlib calls broken (a dynamic block declaring more than 286
// length codes, or a code-length repeat zlib refuses): in one call the reader may then give the
// bytes zlib gave before it stopped, declared as the part's size and CRC, and nothing else. A
// stream cut short is no such case: zlib tells it by another code.

#include "history/fonte_resultados.h"
#include "xlsx_inflar.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// No part is read past this (the program's own limit, MAX_PARTE_DESCOMPRIMIDA).
constexpr std::size_t MAX_SAIDA = 32u * 1024u * 1024u;

// zlib's reading of a raw deflate stream: true with all of its bytes when it ends well within
// MAX_SAIDA. `quebrada` tells a stream zlib refuses as broken data, not as cut short.
bool inflar_com_zlib(std::string_view fluxo, std::string& saida, bool& quebrada) {
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
        std::abort();
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(fluxo.data()));
    z.avail_in = static_cast<uInt>(fluxo.size());
    saida.clear();
    int estado = Z_OK;
    while (estado == Z_OK && saida.size() <= MAX_SAIDA) {
        char bloco[64 * 1024];
        z.next_out = reinterpret_cast<Bytef*>(bloco);
        z.avail_out = sizeof bloco;
        estado = inflate(&z, Z_NO_FLUSH);
        saida.append(bloco, sizeof bloco - z.avail_out);
    }
    quebrada = estado == Z_DATA_ERROR;
    inflateEnd(&z);
    return estado == Z_STREAM_END && saida.size() <= MAX_SAIDA;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    if (tamanho < 1) {
        return 0;
    }
    const unsigned modo = dados[0];
    const bool armazenada = (modo & 1u) != 0;
    // 0 and 3: the size right; 1: one short; 2: one over.
    const unsigned declarado = (modo >> 1) & 3u;
    const int desvio = declarado == 1 ? -1 : (declarado == 2 ? 1 : 0);
    const bool crc_errado = (modo & 8u) != 0;
    const std::string_view bytes(reinterpret_cast<const char*>(dados + 1), tamanho - 1);

    std::string esperada;
    bool quebrada = false;
    const bool legivel =
        armazenada ? (esperada.assign(bytes), true) : inflar_com_zlib(bytes, esperada, quebrada);
    if (!legivel && esperada.size() > MAX_SAIDA) {
        return 0;
    }
    if (desvio < 0 && esperada.empty()) {
        return 0;
    }
    quinzola::xlsx::EntradaComprimida entrada;
    entrada.nome = "xl/worksheets/sheet1.xml";
    entrada.metodo = armazenada ? 0 : 8;
    entrada.comprimidos = bytes;
    entrada.tamanho = esperada.size() + static_cast<std::size_t>(desvio);
    entrada.crc =
        static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(esperada.data()),
                                         static_cast<uInt>(esperada.size()))) ^
        (crc_errado ? 1u : 0u);
    const bool deve_ler = legivel && desvio == 0 && !crc_errado;
    const bool pode_ler = deve_ler || (quebrada && desvio == 0 && !crc_errado);
    try {
        const quinzola::xlsx::Parte parte = quinzola::xlsx::inflar(entrada, quinzola::Parada());
        if (!pode_ler || parte.tamanho != esperada.size() ||
            std::memcmp(parte.dados.get(), esperada.data(), esperada.size()) != 0 ||
            parte.dados[parte.tamanho] != '\0') {
            std::abort();
        }
    } catch (const quinzola::ErroFonte& e) {
        if (deve_ler || std::strlen(e.what()) > 300) {
            std::abort();
        }
    }
    return 0;
}
