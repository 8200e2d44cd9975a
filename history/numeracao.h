#pragma once

// The sets of n of the 25 numbers, numbered so that a uniform number is a uniform set.

#include "history/tabela.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quinzola {

inline constexpr int TOTAL_DEZENAS = 25;
// 2, 4, ..., 24 and 1, 3, ..., 25.
inline constexpr int TOTAL_PARES = 12;
inline constexpr int TOTAL_IMPARES = 13;
inline constexpr Mascara TODAS_AS_DEZENAS = (Mascara{1} << TOTAL_DEZENAS) - 1;
// Numbers 2, 4, ..., 24 sit on the odd bits.
inline constexpr Mascara DEZENAS_PARES = 0xAAAAAAu;

namespace numeracao_detalhe {

// The 12 evens and the 13 odds as patterns of their own (bit i for the i-th even or odd number):
// the patterns grouped by how many numbers they hold and ascending within a group, where each
// pattern stands in its group, and binomial coefficients.
struct Tabelas {
    std::array<std::uint16_t, 1 << TOTAL_PARES> pares;
    std::array<std::uint16_t, 1 << TOTAL_PARES> lugar_pares;
    std::array<std::uint16_t, TOTAL_PARES + 2> inicio_pares;
    std::array<std::uint16_t, 1 << TOTAL_IMPARES> impares;
    std::array<std::uint16_t, 1 << TOTAL_IMPARES> lugar_impares;
    std::array<std::uint16_t, TOTAL_IMPARES + 2> inicio_impares;
    std::array<std::array<std::uint32_t, TOTAL_DEZENAS + 1>, TOTAL_DEZENAS + 1> binomial;
    // For each C(13, j), a multiplier whose product with a number below 2^24, shifted right by
    // 40, is the quotient by C(13, j): exact, since C(13, j) <= 1716 < 2^16.
    std::array<std::uint64_t, TOTAL_IMPARES + 1> inverso_impares;
    // For each set size, where the sets with k evens begin; the last entry is the total.
    std::array<std::array<std::uint32_t, TOTAL_PARES + 2>, TOTAL_DEZENAS + 1> inicio_grupo;
};

extern const Tabelas TABELAS;

// Bit i to bit 2i, for up to 16 bits.
constexpr std::uint32_t espalhar(std::uint32_t x) {
    x = (x | (x << 8)) & 0x00FF00FFu;
    x = (x | (x << 4)) & 0x0F0F0F0Fu;
    x = (x | (x << 2)) & 0x33333333u;
    return (x | (x << 1)) & 0x55555555u;
}

// Bit 2i to bit i; the odd bits are dropped.
constexpr std::uint32_t juntar(std::uint32_t x) {
    x &= 0x55555555u;
    x = (x | (x >> 1)) & 0x33333333u;
    x = (x | (x >> 2)) & 0x0F0F0F0Fu;
    x = (x | (x >> 4)) & 0x00FF00FFu;
    return (x | (x >> 8)) & 0x0000FFFFu;
}

} // namespace numeracao_detalhe

// Numbers the sets of n of the 25 numbers from 0 to C(25, n) - 1: first by how many even numbers
// they hold, fewest first; within that, by their evens, then by their odds. So a uniform number is
// a uniform set, and the number alone tells how many evens the set holds.
class NumeracaoConjuntos {
public:
    // Throws std::invalid_argument when n is outside 0..25.
    explicit NumeracaoConjuntos(int n);

    int dezenas() const noexcept { return n_; }
    std::uint32_t total() const noexcept { return grupos()[TOTAL_PARES + 1]; }

    // The sets holding `pares` evens are numbered from inicio(pares), quantidade(pares) of them;
    // none when a set of this size cannot hold that many.
    std::uint32_t inicio(int pares) const noexcept {
        return grupos()[static_cast<std::size_t>(std::clamp(pares, 0, TOTAL_PARES + 1))];
    }
    std::uint32_t quantidade(int pares) const noexcept {
        return pares < 0 || pares > TOTAL_PARES ? 0 : inicio(pares + 1) - inicio(pares);
    }

    // The set numbered `numero`, below total().
    Mascara conjunto(std::uint32_t numero) const noexcept {
        int pares = 0;
        while (inicio(pares + 1) <= numero) {
            ++pares;
        }
        return conjunto(pares, numero - inicio(pares));
    }

    // The set numbered inicio(pares) + i, for i below quantidade(pares).
    Mascara conjunto(int pares, std::uint32_t i) const noexcept {
        using namespace numeracao_detalhe;
        const auto p = static_cast<std::size_t>(pares);
        const auto impares = static_cast<std::size_t>(n_ - pares);
        const auto lugar_pares =
            static_cast<std::uint32_t>((i * TABELAS.inverso_impares[impares]) >> 40);
        const std::uint32_t lugar_impares =
            i - lugar_pares * TABELAS.binomial[TOTAL_IMPARES][impares];
        return espalhar(TABELAS.impares[TABELAS.inicio_impares[impares] + lugar_impares]) |
               espalhar(TABELAS.pares[TABELAS.inicio_pares[p] + lugar_pares]) << 1;
    }

    // The number of a set of exactly n numbers of 1..25.
    std::uint32_t numero(Mascara conjunto) const noexcept;

private:
    const std::array<std::uint32_t, TOTAL_PARES + 2>& grupos() const noexcept {
        return numeracao_detalhe::TABELAS.inicio_grupo[static_cast<std::size_t>(n_)];
    }

    int n_;
};

} // namespace quinzola
