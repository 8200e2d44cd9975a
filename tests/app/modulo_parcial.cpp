// A module of the program's version whose entry points fall short, one way per build:
// QUINZOLA_SEM_FONTE, no source entry (the writers are there); QUINZOLA_FONTE_NULA, a source entry
// that finds no memory; QUINZOLA_SIMBOLO_AUSENTE, a library that needs a function no library has.
#include "modulo/modulo.h"

namespace {

#ifdef QUINZOLA_SIMBOLO_AUSENTE
extern "C" quinzola::FonteResultados* quinzola_funcao_que_nao_existe();
#endif

#ifndef QUINZOLA_SEM_FONTE
quinzola::FonteResultados* criar_fonte(const char*, const char*) {
#ifdef QUINZOLA_SIMBOLO_AUSENTE
    return quinzola_funcao_que_nao_existe();
#else
    return nullptr;
#endif
}
#endif

void salvar(const std::filesystem::path&, const std::vector<std::vector<int>>&) {}

#ifdef QUINZOLA_SEM_FONTE
constexpr quinzola::modulo::Entradas ENTRADAS{nullptr, &salvar, &salvar};
#else
constexpr quinzola::modulo::Entradas ENTRADAS{&criar_fonte, &salvar, &salvar};
#endif

} // namespace

extern "C" {

const char* quinzola_modulo_versao() {
    return QUINZOLA_VERSAO;
}

const quinzola::modulo::Entradas* quinzola_modulo_entradas() {
    return &ENTRADAS;
}

} // extern "C"
