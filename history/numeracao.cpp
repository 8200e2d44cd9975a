#include "history/numeracao.h"

#include <bit>
#include <stdexcept>

namespace quinzola {

namespace numeracao_detalhe {

namespace {

// The patterns of log2(N) bits grouped by how many bits they hold, ascending within a group.
template <std::size_t N, std::size_t G>
constexpr void ordenar_padroes(std::array<std::uint16_t, N>& padroes,
                               std::array<std::uint16_t, N>& lugares,
                               std::array<std::uint16_t, G>& inicios) {
    std::array<std::uint16_t, G> proximo{};
    for (std::size_t padrao = 0; padrao < N; ++padrao) {
        ++proximo[static_cast<std::size_t>(std::popcount(padrao)) + 1];
    }
    for (std::size_t g = 1; g < G; ++g) {
        proximo[g] = static_cast<std::uint16_t>(proximo[g] + proximo[g - 1]);
    }
    inicios = proximo;
    for (std::size_t padrao = 0; padrao < N; ++padrao) {
        const auto grupo = static_cast<std::size_t>(std::popcount(padrao));
        lugares[padrao] = static_cast<std::uint16_t>(proximo[grupo] - inicios[grupo]);
        padroes[proximo[grupo]++] = static_cast<std::uint16_t>(padrao);
    }
}

constexpr Tabelas montar_tabelas() {
    Tabelas t{};
    ordenar_padroes(t.pares, t.lugar_pares, t.inicio_pares);
    ordenar_padroes(t.impares, t.lugar_impares, t.inicio_impares);
    for (std::size_t n = 0; n < t.binomial.size(); ++n) {
        t.binomial[n][0] = 1;
        for (std::size_t k = 1; k <= n; ++k) {
            t.binomial[n][k] = t.binomial[n - 1][k - 1] + (k < n ? t.binomial[n - 1][k] : 0);
        }
    }
    for (std::size_t j = 0; j <= TOTAL_IMPARES; ++j) {
        t.inverso_impares[j] = (std::uint64_t{1} << 40) / t.binomial[TOTAL_IMPARES][j] + 1;
    }
    for (std::size_t n = 0; n <= TOTAL_DEZENAS; ++n) {
        std::uint32_t inicio = 0;
        for (std::size_t pares = 0; pares <= TOTAL_PARES; ++pares) {
            t.inicio_grupo[n][pares] = inicio;
            if (pares <= n && n - pares <= TOTAL_IMPARES) {
                inicio += t.binomial[TOTAL_PARES][pares] * t.binomial[TOTAL_IMPARES][n - pares];
            }
        }
        t.inicio_grupo[n][TOTAL_PARES + 1] = inicio;
    }
    return t;
}

} // namespace

constinit const Tabelas TABELAS = montar_tabelas();

} // namespace numeracao_detalhe

NumeracaoConjuntos::NumeracaoConjuntos(int n) : n_(n) {
    if (n < 0 || n > TOTAL_DEZENAS) {
        throw std::invalid_argument("quantidade de dezenas fora de 0..25");
    }
}

std::uint32_t NumeracaoConjuntos::numero(Mascara conjunto) const noexcept {
    using namespace numeracao_detalhe;
    const int pares = std::popcount(conjunto & DEZENAS_PARES);
    const auto impares = static_cast<std::size_t>(n_ - pares);
    return inicio(pares) +
           TABELAS.lugar_pares[juntar(conjunto >> 1)] * TABELAS.binomial[TOTAL_IMPARES][impares] +
           TABELAS.lugar_impares[juntar(conjunto)];
}

} // namespace quinzola
