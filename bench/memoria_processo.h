#pragma once

// What a benchmark reads of its own process's memory (Linux).

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quinzola::bench {

// A "Vm...:" line of /proc/self/status, in KB; -1 when it cannot be read.
inline long status_kb(const char* campo) {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) {
        return -1;
    }
    long valor = -1;
    char linha[256];
    const std::size_t n = std::strlen(campo);
    while (std::fgets(linha, sizeof linha, status) != nullptr) {
        if (std::strncmp(linha, campo, n) == 0) {
            valor = std::strtol(linha + n, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return valor;
}

} // namespace quinzola::bench
