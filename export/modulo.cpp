// The module's two entry points (modulo.h); modulo.map keeps every other symbol inside it.
#include "export/modulo.h"

#include <new>

extern "C" {

const char* quinzola_exportar_versao() {
    return QUINZOLA_VERSAO;
}

quinzola::Gravador* quinzola_exportar_criar() {
    try {
        return quinzola::gravador_direto().release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // extern "C"
