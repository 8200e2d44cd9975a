#pragma once

// The HTTPS source as a module of its own on Debian, loaded by the program at its first load, so
// libcurl, OpenSSL, libproxy and the libraries behind them are not mapped and linked before the
// window shows. These are its entry points by name; the program dlopens the file and looks them
// up, and links nothing of this library.

#include "history/fonte_resultados.h"

namespace quinzola::modulo_https {

// The module's file name, beside the executable in the build folder or in the installed
// modules folder.
inline constexpr const char* ARQUIVO = "quinzola-https.so";

// const char* quinzola_https_versao(): the version the module was built as; a module of another
// version is not used.
inline constexpr const char* SIMBOLO_VERSAO = "quinzola_https_versao";
using FuncaoVersao = const char* (*)();

// FonteResultados* quinzola_https_criar(url, arquivo_ca): a new FonteHttps for `url`, trusting
// the PEM file `arquivo_ca` instead of the system's store when it is not empty; the caller owns
// it. nullptr when there was no memory for it.
inline constexpr const char* SIMBOLO_CRIAR = "quinzola_https_criar";
using FuncaoCriar = FonteResultados* (*)(const char* url, const char* arquivo_ca);

} // namespace quinzola::modulo_https
