#pragma once

#include "generation/jogo.h"

#include <string>

namespace apoio {

// A number as the listings write it: two digits, a leading zero below 10.
inline std::string duas_casas(int numero) {
    return (numero < 10 ? "0" : "") + std::to_string(numero);
}

inline quinzola::Mascara mascara_de(const quinzola::Jogo& jogo) {
    quinzola::Mascara mascara = 0;
    for (const int d : jogo) {
        mascara |= quinzola::Mascara{1} << (d - 1);
    }
    return mascara;
}

inline int pares_na_mascara(quinzola::Mascara mascara) {
    int pares = 0;
    for (int k = 2; k <= 25; k += 2) {
        if ((mascara >> (k - 1)) & 1U) {
            ++pares;
        }
    }
    return pares;
}

} // namespace apoio
