// A module planted where the program must never open it: opening it runs its constructors, as a
// hostile one's would, and this one leaves a mark in the file its test names. It answers the
// program's version and has no entry points, so where it is opened it is refused as incomplete.
#include <cstdio>
#include <cstdlib>

namespace {

struct Marca {
    Marca() {
        if (const char* caminho = std::getenv("QUINZOLA_MARCA_PLANTADO")) {
            if (std::FILE* arquivo = std::fopen(caminho, "w")) {
                std::fputs("aberto\n", arquivo);
                std::fclose(arquivo);
            }
        }
    }
};

const Marca marca;

} // namespace

extern "C" const char* quinzola_modulo_versao() {
    return QUINZOLA_VERSAO;
}
