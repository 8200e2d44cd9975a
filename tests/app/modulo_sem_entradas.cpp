// A module that answers the program's version but has no entry points: the program must refuse
// it as it refuses a missing one.
extern "C" const char* quinzola_modulo_versao() {
    return QUINZOLA_VERSAO;
}
