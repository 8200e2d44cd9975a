// A module that answers the version but has no way to make a source: the program must refuse it
// as it refuses a missing one.
extern "C" const char* quinzola_https_versao() {
    return QUINZOLA_VERSAO;
}
