// The module's two entry points (modulo.h); modulo.map keeps every other symbol inside it.
#include "history/https/modulo.h"

#include "history/https/fonte_https.h"

#include <new>
#include <utility>

extern "C" {

const char* quinzola_https_versao() {
    return QUINZOLA_VERSAO;
}

quinzola::FonteResultados* quinzola_https_criar(const char* url, const char* arquivo_ca) {
    try {
        quinzola::OpcoesTransporte opcoes;
        opcoes.url = url;
        opcoes.arquivo_ca = arquivo_ca;
        return new quinzola::FonteHttps(std::move(opcoes));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // extern "C"
