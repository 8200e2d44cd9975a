#include "generation/leituras.h"

#include <algorithm>
#include <cstdint>

namespace quinzola {

namespace {

// Exact: after step i the partial product is C(a - b + i, i).
std::uint64_t combinacoes(int a, int b) {
    std::uint64_t resultado = 1;
    for (int i = 1; i <= b; ++i) {
        resultado =
            resultado * static_cast<std::uint64_t>(a - b + i) / static_cast<std::uint64_t>(i);
    }
    return resultado;
}

std::string agrupar_milhares(std::uint64_t valor) {
    const std::string digitos = std::to_string(valor);
    std::string saida;
    saida.reserve(digitos.size() + digitos.size() / 3);
    for (std::size_t i = 0; i < digitos.size(); ++i) {
        if (i > 0 && (digitos.size() - i) % 3 == 0) {
            saida += '.';
        }
        saida += digitos[i];
    }
    return saida;
}

} // namespace

std::string texto_numeros(int n) {
    return "Números: " + std::to_string(n);
}

std::string texto_pares(int n) {
    return "Pares: " + std::to_string(n);
}

std::string texto_chance(int n) {
    // Below 15 numbers no bet can hold a draw; above 25 there are no more numbers to take.
    const int dezenas = std::clamp(n, 15, 25);
    const std::uint64_t total = combinacoes(25, 15);
    const std::uint64_t favoraveis = combinacoes(dezenas, 15);
    // Nearest whole number, a half rounded up, in integers so 16 lands exactly on the half.
    const std::uint64_t chance = (2 * total + favoraveis) / (2 * favoraveis);
    return "Chance: 1 em " + agrupar_milhares(chance);
}

} // namespace quinzola
