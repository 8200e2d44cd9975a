#pragma once

// The HTTPS source and the writers as one module on Debian, opened by the program at the first
// load or save, so libcurl, OpenSSL, libproxy, libxlsxwriter, libharu and the thirty-odd
// libraries behind them are not mapped before the window shows. These are its entry points by
// name; the program opens the file and looks them up, and links nothing of it.

#include "history/fonte_resultados.h"

#include <filesystem>
#include <vector>

namespace quinzola::modulo {

// The module's file name, in the folder fixed when building (app/modulo.h).
inline constexpr const char* ARQUIVO = "quinzola-modulo.so";

// const char* quinzola_modulo_versao(): the version the module was built as. Looked at before
// anything else of it: a module of another version is not used.
inline constexpr const char* SIMBOLO_VERSAO = "quinzola_modulo_versao";
using FuncaoVersao = const char* (*)();

// What the module does, all of it.
struct Entradas {
    // A new FonteHttps for `url`, trusting the PEM file `arquivo_ca` instead of the system's store
    // when it is not empty; the caller owns it. nullptr when there was no memory for it.
    FonteResultados* (*criar_fonte)(const char* url, const char* arquivo_ca);
    // export/exportar.h's two writers: ErroGravacao on failure, no partial file left.
    void (*salvar_xlsx)(const std::filesystem::path& destino,
                        const std::vector<std::vector<int>>& jogos);
    void (*salvar_lista_pdf)(const std::filesystem::path& destino,
                             const std::vector<std::vector<int>>& jogos);
};

// const Entradas* quinzola_modulo_entradas(): the module's entry points, for the life of the
// process.
inline constexpr const char* SIMBOLO_ENTRADAS = "quinzola_modulo_entradas";
using FuncaoEntradas = const Entradas* (*)();

} // namespace quinzola::modulo
