// A module that answers the version of either module but has no way to make anything: the
// program must refuse it as it refuses a missing one.
extern "C" const char* quinzola_https_versao() {
    return QUINZOLA_VERSAO;
}

extern "C" const char* quinzola_exportar_versao() {
    return QUINZOLA_VERSAO;
}
