#include "fluxos_lentos.h"

#include "planilhas_teste.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace quinzola::teste {

namespace {

// Deflate's bits, least significant first.
struct Bits {
    std::string bytes;
    std::uint64_t acumulado = 0;
    int quantos = 0;

    void escrever(std::uint32_t valor, int n) {
        acumulado |= std::uint64_t{valor} << quantos;
        quantos += n;
        while (quantos >= 8) {
            bytes += static_cast<char>(acumulado & 0xFFu);
            acumulado >>= 8;
            quantos -= 8;
        }
    }
    void fechar() {
        if (quantos > 0) {
            bytes += static_cast<char>(acumulado & 0xFFu);
        }
    }
};

// The order in which a dynamic block sends the code lengths' own code lengths.
constexpr int ORDEM[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// A code of `n` bits, reversed as deflate sends Huffman codes.
std::uint32_t invertido(std::uint32_t codigo, int n) {
    std::uint32_t saida = 0;
    for (int i = 0; i < n; ++i) {
        saida |= ((codigo >> i) & 1u) << (n - 1 - i);
    }
    return saida;
}

// The canonical Huffman codes of the given code lengths, bit-reversed as deflate sends them.
std::vector<std::uint32_t> codigos(const std::vector<int>& comprimentos) {
    int contagem[16] = {};
    for (const int c : comprimentos) {
        ++contagem[c];
    }
    contagem[0] = 0;
    std::uint32_t proximo[16] = {};
    std::uint32_t codigo = 0;
    for (int bits = 1; bits <= 15; ++bits) {
        codigo = (codigo + static_cast<std::uint32_t>(contagem[bits - 1])) << 1;
        proximo[bits] = codigo;
    }
    std::vector<std::uint32_t> saida(comprimentos.size());
    for (std::size_t s = 0; s < comprimentos.size(); ++s) {
        const int n = comprimentos[s];
        if (n == 0) {
            continue;
        }
        saida[s] = invertido(proximo[n]++, n);
    }
    return saida;
}

// One dynamic block: 'A', then length-3 distance-1 matches. Each alphabet gives its short codes
// to symbols never sent and 12-bit ones to those sent.
std::string fluxo_lento(std::size_t tamanho) {
    constexpr int LONGO = 12;
    constexpr int LITERAL = 'A';
    constexpr int FIM_DO_BLOCO = 256;
    constexpr int COMPRIMENTO_3 = 257;
    std::vector<int> literais(258, 0);
    for (int s = 0; s < 10; ++s) {
        literais[static_cast<std::size_t>(s)] = s + 1;
    }
    // 1 to 10 bits, then four of 12: a complete code.
    literais[10] = LONGO;
    literais[LITERAL] = LONGO;
    literais[FIM_DO_BLOCO] = LONGO;
    literais[COMPRIMENTO_3] = LONGO;
    std::vector<int> distancias(30, 0);
    for (int s = 1; s < LONGO; ++s) {
        distancias[static_cast<std::size_t>(s)] = s;
    }
    distancias[0] = LONGO;
    distancias[29] = LONGO;
    const auto cl = codigos(literais);
    const auto cd = codigos(distancias);
    // The code lengths' own code: 16 symbols of 4 bits.
    std::vector<int> de_comprimentos(19, 0);
    for (int s = 0; s < 16; ++s) {
        de_comprimentos[static_cast<std::size_t>(s)] = 4;
    }
    const auto cc = codigos(de_comprimentos);

    Bits b;
    b.escrever(1, 1); // the last block
    b.escrever(2, 2); // dynamic codes
    b.escrever(static_cast<std::uint32_t>(literais.size() - 257), 5);
    b.escrever(static_cast<std::uint32_t>(distancias.size() - 1), 5);
    b.escrever(19 - 4, 4);
    for (const int s : ORDEM) {
        b.escrever(static_cast<std::uint32_t>(de_comprimentos[static_cast<std::size_t>(s)]), 3);
    }
    for (const int c : literais) {
        b.escrever(cc[static_cast<std::size_t>(c)], 4);
    }
    for (const int c : distancias) {
        b.escrever(cc[static_cast<std::size_t>(c)], 4);
    }
    b.escrever(cl[LITERAL], LONGO);
    std::size_t feitos = 1;
    for (; feitos + 3 <= tamanho; feitos += 3) {
        b.escrever(cl[COMPRIMENTO_3], LONGO);
        b.escrever(cd[0], LONGO);
    }
    for (; feitos < tamanho; ++feitos) {
        b.escrever(cl[LITERAL], LONGO);
    }
    b.escrever(cl[FIM_DO_BLOCO], LONGO);
    b.fechar();
    return b.bytes;
}

// One fixed block holding 'A', then dynamic blocks of five three-byte matches at distance 1.
// Every block sends its whole code (258 literal and length codes, two of them used, and two
// distances) in about a dozen bytes, so an inflater rebuilds its tables every dozen bytes of
// stream: as long as its output, and the slowest stream found per byte of stream.
std::string fluxo_de_blocos_minusculos(std::size_t tamanho) {
    constexpr std::size_t POR_BLOCO = 5;
    Bits b;
    b.escrever(0, 1);
    b.escrever(1, 2);                        // fixed codes
    b.escrever(invertido(0x30 + 'A', 8), 8); // the literal 'A'
    b.escrever(0, 7);                        // the end of the block
    std::size_t feitos = 1;
    for (bool ultimo = false; !ultimo;) {
        const std::size_t casam = std::min(POR_BLOCO, (tamanho - feitos) / 3);
        ultimo = feitos + 3 * (casam + 1) > tamanho;
        b.escrever(ultimo ? 1 : 0, 1);
        b.escrever(2, 2); // dynamic codes
        b.escrever(258 - 257, 5);
        b.escrever(2 - 1, 5);
        b.escrever(18 - 4, 4);
        // The code lengths' code: 1 and 18 (a run of zeros) get a bit each.
        for (int i = 0; i < 18; ++i) {
            b.escrever(ORDEM[i] == 1 || ORDEM[i] == 18 ? 1 : 0, 3);
        }
        b.escrever(1, 1);
        b.escrever(138 - 11, 7); // literals 0 to 137: none
        b.escrever(1, 1);
        b.escrever(118 - 11, 7); // 138 to 255: none
        for (int i = 0; i < 4; ++i) {
            b.escrever(0, 1); // the end of the block, length 3, distances 1 and 2: one bit each
        }
        for (std::size_t i = 0; i < casam; ++i) {
            b.escrever(1, 1); // length 3
            b.escrever(0, 1); // distance 1
        }
        b.escrever(0, 1); // the end of the block
        feitos += 3 * casam;
    }
    b.fechar();
    return b.bytes;
}

// The minimal workbook's parts, its sheet replaced by `fluxo`, declared as `tamanho` bytes of 'A'.
std::string planilha_de_fluxo(const std::string& fluxo, std::size_t tamanho) {
    const std::string caminho = caminho_temporario(".xlsx");
    zipFile zip = zipOpen64(caminho.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr) {
        throw std::runtime_error("zipOpen64 falhou");
    }
    bool escrito = true;
    zip_fileinfo info{};
    for (const auto& [nome, conteudo] : partes_minimas("")) {
        const bool folha = nome == "xl/worksheets/sheet1.xml";
        const std::string& bytes = folha ? fluxo : conteudo;
        const std::string saida = folha ? std::string(tamanho, 'A') : conteudo;
        escrito =
            escrito &&
            zipOpenNewFileInZip2_64(zip, nome.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                    folha ? Z_DEFLATED : 0, 0, folha ? 1 : 0, 1) == ZIP_OK &&
            zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK &&
            (folha ? zipCloseFileInZipRaw64(zip, saida.size(),
                                            crc32(0, reinterpret_cast<const Bytef*>(saida.data()),
                                                  static_cast<uInt>(saida.size()))) == ZIP_OK
                   : zipCloseFileInZip(zip) == ZIP_OK);
    }
    escrito = zipClose(zip, nullptr) == ZIP_OK && escrito;
    std::string bytes = escrito ? ler_arquivo(caminho) : std::string();
    std::remove(caminho.c_str());
    if (!escrito) {
        throw std::runtime_error("não escreveu a planilha de fluxo lento");
    }
    return bytes;
}

} // namespace

std::string planilha_inflar_lento(std::size_t tamanho) {
    return planilha_de_fluxo(fluxo_lento(tamanho), tamanho);
}

std::string planilha_blocos_minusculos(std::size_t tamanho) {
    // One literal, then whole matches of three.
    const std::size_t exato = 1 + (std::max<std::size_t>(tamanho, 1) - 1) / 3 * 3;
    return planilha_de_fluxo(fluxo_de_blocos_minusculos(exato), exato);
}

} // namespace quinzola::teste
