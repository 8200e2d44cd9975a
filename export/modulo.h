#pragma once

// The writers as a module of their own on Debian, opened by the program at its first save, so
// libxlsxwriter, libharu, OpenSSL's libcrypto (which libxlsxwriter needs) and the workbook
// reader are not mapped before the window shows. Its entry points by name.

#include "export/gravador.h"

namespace quinzola::modulo_exportar {

inline constexpr const char* ARQUIVO = "quinzola-exportar.so";

// const char* quinzola_exportar_versao(): the version the module was built as.
inline constexpr const char* SIMBOLO_VERSAO = "quinzola_exportar_versao";
using FuncaoVersao = const char* (*)();

// Gravador* quinzola_exportar_criar(): new writers, owned by the caller; nullptr when there was
// no memory for them.
inline constexpr const char* SIMBOLO_CRIAR = "quinzola_exportar_criar";
using FuncaoCriar = Gravador* (*)();

} // namespace quinzola::modulo_exportar
