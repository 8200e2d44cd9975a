// The module's two entry points (modulo.h); modulo.map keeps every other symbol inside it.
#include "modulo/modulo.h"

#include "export/exportar.h"
#include "history/https/fonte_https.h"

#include <new>
#include <utility>

namespace {

// Turns only a failed allocation into nullptr; an exception of another type goes on to the caller.
quinzola::FonteResultados* criar_fonte(const char* url, const char* arquivo_ca) {
    try {
        quinzola::OpcoesTransporte opcoes;
        opcoes.url = url;
        opcoes.arquivo_ca = arquivo_ca;
        return new quinzola::FonteHttps(std::move(opcoes));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The two writers have the same signature, so their order here must follow the fields of Entradas:
// swapped, they would still compile.
constexpr quinzola::modulo::Entradas ENTRADAS{&criar_fonte, &quinzola::salvar_xlsx,
                                              &quinzola::salvar_lista_pdf};

} // namespace

extern "C" {

const char* quinzola_modulo_versao() {
    return QUINZOLA_VERSAO;
}

const quinzola::modulo::Entradas* quinzola_modulo_entradas() {
    return &ENTRADAS;
}

} // extern "C"
