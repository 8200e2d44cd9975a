#include "xlsx_inflar.h"

#include "xlsx_comum.h"
#include "xlsx_textos.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace quinzola::xlsx {

namespace {

[[noreturn]] void corrompida(std::string_view nome) {
    invalida(textos::parte_corrompida(nome));
}

// Every writer's stream is at most a stored copy of its bytes (five bytes of header per 64 KB
// block): one much longer than its output spends its time on empty blocks, not on the part.
bool cabe_de_uma_vez(const EntradaComprimida& entrada) {
    return entrada.tamanho <= INFLAR_DE_UMA_VEZ &&
           entrada.comprimidos.size() <= COMPRIMIDOS_DE_UMA_VEZ &&
           entrada.comprimidos.size() <= entrada.tamanho + entrada.tamanho / 256 + 1024;
}

bool inflar_de_uma_vez(std::string_view comprimidos, char* destino, std::size_t tamanho) {
    const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> inflador(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (!inflador) {
        throw std::bad_alloc();
    }
    // Without a count of the bytes written, anything but exactly `tamanho` bytes fails.
    return libdeflate_deflate_decompress(inflador.get(), comprimidos.data(), comprimidos.size(),
                                         destino, tamanho, nullptr) == LIBDEFLATE_SUCCESS;
}

// zlib, handed at most PASSO_ENTRADA bytes in and PASSO_DESCOMPRESSAO out per call. The CRC is
// taken as the bytes come out, while they are still in the cache.
bool inflar_em_passos(std::string_view comprimidos, char* destino, std::size_t tamanho,
                      std::uint32_t& crc, const Parada& parada) {
    z_stream fluxo{};
    if (inflateInit2(&fluxo, -MAX_WBITS) != Z_OK) {
        throw std::bad_alloc();
    }
    struct Encerrar {
        z_stream& fluxo;
        ~Encerrar() { inflateEnd(&fluxo); }
    } encerrar{fluxo};
    std::size_t lidos = 0;
    std::size_t feitos = 0;
    for (;;) {
        parada.verificar(EtapaCarga::DESCOMPRESSAO);
        if (fluxo.avail_in == 0) {
            const std::size_t n = std::min(comprimidos.size() - lidos, PASSO_ENTRADA);
            fluxo.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(comprimidos.data() + lidos));
            fluxo.avail_in = static_cast<uInt>(n);
            lidos += n;
        }
        // Past the declared size, one byte of room: any byte there makes the part too big.
        char alem = 0;
        const std::size_t passo = std::min(tamanho - feitos, PASSO_DESCOMPRESSAO);
        fluxo.next_out = reinterpret_cast<Bytef*>(passo > 0 ? destino + feitos : &alem);
        fluxo.avail_out = static_cast<uInt>(passo > 0 ? passo : 1);
        const int estado = inflate(&fluxo, Z_NO_FLUSH);
        const std::size_t saiu = (passo > 0 ? passo : 1) - fluxo.avail_out;
        if (passo == 0 && saiu > 0) {
            return false;
        }
        crc = static_cast<std::uint32_t>(libdeflate_crc32(crc, destino + feitos, saiu));
        feitos += saiu;
        if (estado == Z_STREAM_END) {
            return feitos == tamanho;
        }
        // With room and input both given, only a broken stream makes no progress (Z_BUF_ERROR
        // once the input has run out: the stream was cut short).
        if (estado != Z_OK) {
            return false;
        }
    }
}

} // namespace

Parte inflar(const EntradaComprimida& entrada, const Parada& parada) {
    parada.verificar(EtapaCarga::DESCOMPRESSAO);
    const std::size_t tamanho = entrada.tamanho;
    const auto comprimidos = static_cast<std::uint64_t>(entrada.comprimidos.size());
    if (entrada.metodo == 0 ? comprimidos != tamanho
                            : tamanho > comprimidos * RAZAO_MAXIMA_DEFLATE + 1024) {
        corrompida(entrada.nome);
    }
    Parte parte;
    parte.dados = std::make_unique_for_overwrite<char[]>(tamanho + 1);
    parte.dados[tamanho] = '\0';
    parte.tamanho = tamanho;
    std::uint32_t crc = 0;
    bool inteira = true;
    if (entrada.metodo == 0) {
        for (std::size_t feitos = 0; feitos < tamanho; feitos += PASSO_DESCOMPRESSAO) {
            parada.verificar(EtapaCarga::DESCOMPRESSAO);
            const std::size_t n = std::min(tamanho - feitos, PASSO_DESCOMPRESSAO);
            std::memcpy(parte.dados.get() + feitos, entrada.comprimidos.data() + feitos, n);
            crc = static_cast<std::uint32_t>(libdeflate_crc32(crc, parte.dados.get() + feitos, n));
        }
    } else if (cabe_de_uma_vez(entrada)) {
        inteira = inflar_de_uma_vez(entrada.comprimidos, parte.dados.get(), tamanho);
        if (inteira) {
            crc = static_cast<std::uint32_t>(libdeflate_crc32(0, parte.dados.get(), tamanho));
        }
    } else {
        inteira = inflar_em_passos(entrada.comprimidos, parte.dados.get(), tamanho, crc, parada);
    }
    if (!inteira || crc != entrada.crc) {
        corrompida(entrada.nome);
    }
    parada.verificar(EtapaCarga::DESCOMPRESSAO);
    return parte;
}

} // namespace quinzola::xlsx
