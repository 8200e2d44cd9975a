#include "xlsx_pacote.h"

#include "xlsx_comum.h"
#include "xlsx_textos.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace quinzola::xlsx {

namespace {

// The zip, read straight from the buffer through minizip's IO callbacks.

using Memoria = Pacote::Memoria;

voidpf ZCALLBACK abrir_memoria(voidpf opaque, const void*, int modo) {
    if ((modo & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) {
        return nullptr;
    }
    auto* memoria = static_cast<Memoria*>(opaque);
    memoria->pos = 0;
    return memoria;
}

uLong ZCALLBACK ler_memoria(voidpf, voidpf fluxo, void* destino, uLong tamanho) {
    auto* memoria = static_cast<Memoria*>(fluxo);
    const ZPOS64_T resta = memoria->tamanho - memoria->pos;
    const auto n = static_cast<uLong>(std::min<ZPOS64_T>(tamanho, resta));
    if (n > 0) {
        std::memcpy(destino, memoria->dados + memoria->pos, n);
    }
    memoria->pos += n;
    return n;
}

uLong ZCALLBACK escrever_memoria(voidpf, voidpf, const void*, uLong) {
    return 0;
}

ZPOS64_T ZCALLBACK posicao_memoria(voidpf, voidpf fluxo) {
    return static_cast<Memoria*>(fluxo)->pos;
}

long ZCALLBACK buscar_memoria(voidpf, voidpf fluxo, ZPOS64_T deslocamento, int origem) {
    auto* memoria = static_cast<Memoria*>(fluxo);
    ZPOS64_T base = 0;
    switch (origem) {
    case ZLIB_FILEFUNC_SEEK_SET:
        base = 0;
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        base = memoria->pos;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        base = memoria->tamanho;
        break;
    default:
        return -1;
    }
    if (deslocamento > memoria->tamanho - base) {
        return -1;
    }
    memoria->pos = base + deslocamento;
    return 0;
}

int ZCALLBACK fechar_memoria(voidpf, voidpf) {
    return 0;
}

int ZCALLBACK erro_memoria(voidpf, voidpf) {
    return 0;
}

// Part names compare without case, as in the package format; backslashes count as slashes.
std::string chave_parte(std::string_view nome) {
    std::string chave;
    chave.reserve(nome.size());
    for (const char c : nome) {
        chave += c == '\\' ? '/' : minuscula(c);
    }
    while (!chave.empty() && chave.front() == '/') {
        chave.erase(chave.begin());
    }
    return chave;
}

[[noreturn]] void grande_demais(std::string_view nome, std::size_t max_parte) {
    invalida(textos::parte_grande_demais(nome, max_parte));
}

bool parece_html(std::string_view bytes) {
    std::string_view inicio = bytes.substr(0, 1024);
    if (inicio.substr(0, 3) == "\xEF\xBB\xBF") {
        inicio.remove_prefix(3);
    }
    const auto primeiro = inicio.find_first_not_of(" \t\r\n");
    if (primeiro == std::string_view::npos || inicio[primeiro] != '<') {
        return false;
    }
    const std::string baixo = chave_parte(inicio);
    return baixo.find("<html") != std::string::npos || baixo.find("<!doctype") != std::string::npos;
}

} // namespace

Pacote::Pacote(std::string_view bytes) {
    memoria_.dados = bytes.data();
    memoria_.tamanho = bytes.size();
    funcoes_.zopen64_file = abrir_memoria;
    funcoes_.zread_file = ler_memoria;
    funcoes_.zwrite_file = escrever_memoria;
    funcoes_.ztell64_file = posicao_memoria;
    funcoes_.zseek64_file = buscar_memoria;
    funcoes_.zclose_file = fechar_memoria;
    funcoes_.zerror_file = erro_memoria;
    funcoes_.opaque = &memoria_;
    if (bytes.empty()) {
        invalida(textos::NENHUM_DADO);
    }
    zip_.reset(unzOpen2_64("memoria", &funcoes_));
    if (!zip_) {
        if (parece_html(bytes)) {
            invalida(textos::PAGINA_HTML);
        }
        invalida(bytes.substr(0, 2) == "PK" ? textos::ZIP_INCOMPLETO : textos::NAO_E_ZIP);
    }
    listar();
}

std::optional<Parte> Pacote::ler(std::string_view nome, std::size_t max_parte,
                                 const Parada& parada) {
    const auto achada = entradas_.find(chave_parte(nome));
    if (achada == entradas_.end()) {
        return std::nullopt;
    }
    if (unzGoToFilePos64(zip_.get(), &achada->second) != UNZ_OK) {
        invalida(textos::ZIP_CORROMPIDO);
    }
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip_.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        invalida(textos::ZIP_CORROMPIDO);
    }
    if ((info.flag & 1u) != 0) {
        invalida(textos::PROTEGIDA_POR_SENHA);
    }
    if (info.uncompressed_size > max_parte) {
        grande_demais(nome, max_parte);
    }
    // Raw: minizip checks the local header and says where the compressed bytes begin; they are
    // read where they lie, not copied.
    int metodo = 0;
    int nivel = 0;
    if (unzOpenCurrentFile2(zip_.get(), &metodo, &nivel, 1) != UNZ_OK ||
        (metodo != 0 && metodo != Z_DEFLATED)) {
        invalida(textos::parte_ilegivel(nome));
    }
    const ZPOS64_T inicio = unzGetCurrentFileZStreamPos64(zip_.get());
    unzCloseCurrentFile(zip_.get());
    if (inicio == 0 || inicio > memoria_.tamanho ||
        info.compressed_size > memoria_.tamanho - inicio) {
        invalida(textos::ZIP_INCOMPLETO);
    }
    EntradaComprimida entrada;
    entrada.nome = nome;
    entrada.metodo = metodo;
    entrada.comprimidos =
        std::string_view(memoria_.dados + inicio, static_cast<std::size_t>(info.compressed_size));
    entrada.tamanho = static_cast<std::size_t>(info.uncompressed_size);
    entrada.crc = static_cast<std::uint32_t>(info.crc);
    return inflar(entrada, parada);
}

void Pacote::listar() {
    int estado = unzGoToFirstFile(zip_.get());
    std::size_t partes = 0;
    while (estado == UNZ_OK) {
        if (++partes > MAX_PARTES_PACOTE) {
            invalida(textos::partes_demais(MAX_PARTES_PACOTE));
        }
        char nome[1024];
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip_.get(), &info, nome, sizeof nome, nullptr, 0, nullptr, 0) !=
            UNZ_OK) {
            invalida(textos::ZIP_CORROMPIDO);
        }
        // Names too long for the buffer are no part this reader looks for.
        if (info.size_filename < sizeof nome) {
            unz64_file_pos posicao{};
            if (unzGetFilePos64(zip_.get(), &posicao) != UNZ_OK) {
                invalida(textos::ZIP_CORROMPIDO);
            }
            entradas_.try_emplace(chave_parte(std::string_view(nome, info.size_filename)), posicao);
        }
        estado = unzGoToNextFile(zip_.get());
    }
    if (estado != UNZ_END_OF_LIST_OF_FILE) {
        invalida(textos::ZIP_CORROMPIDO);
    }
}

} // namespace quinzola::xlsx
