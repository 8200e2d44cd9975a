#pragma once

// The never-drawn lookup of the generator: the exact sets of the past draws that could equal a bet.

#include "history/numeracao.h"
#include "history/tabela.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace quinzola {

// A set of sets of numbers, each a mask of 1..25. Each size of set gets a bitmap over its
// numbering at its first member, so a lookup is one bit test, with no collisions and no growth
// whatever a history holds (at most 4 MB for all 26 sizes; 408 KB for the 15-number sets). Its
// interface is a standard set's.
class ConjuntoMascaras {
public:
    class const_iterator {
    public:
        // A forward iterator that yields its masks by value (pointer defaults to void).
        using value_type = Mascara;
        using reference = Mascara;
        using difference_type = std::ptrdiff_t;
        using iterator_concept = std::forward_iterator_tag;
        using iterator_category = std::input_iterator_tag;

        const_iterator() = default;
        Mascara operator*() const noexcept;
        const_iterator& operator++() noexcept;
        const_iterator operator++(int) noexcept {
            auto antes = *this;
            ++*this;
            return antes;
        }
        friend bool operator==(const const_iterator&, const const_iterator&) = default;

    private:
        friend class ConjuntoMascaras;
        // At the first member from the given size and word on.
        const_iterator(const ConjuntoMascaras* conjunto, int dezenas, std::size_t palavra) noexcept;
        void procurar() noexcept;

        const ConjuntoMascaras* conjunto_ = nullptr;
        int dezenas_ = TOTAL_DEZENAS + 1;
        std::size_t palavra_ = 0;
        std::uint64_t restantes_ = 0;
    };
    using iterator = const_iterator;
    using value_type = Mascara;
    using size_type = std::size_t;

    // Adds a mask of 1..25; false when it was there. Throws std::invalid_argument for a mask with
    // bits above the 25th.
    bool insert(Mascara mascara);
    bool contains(Mascara mascara) const noexcept;
    // Whether the set of n numbers numbered `numero` by NumeracaoConjuntos(n) is a member; n in
    // 0..25 and numero below its total.
    bool contem(int n, std::uint32_t numero) const noexcept {
        const auto& bits = bits_[static_cast<std::size_t>(n)];
        return !bits.empty() && ((bits[numero / 64] >> (numero % 64)) & 1U) != 0;
    }

    std::size_t size() const noexcept { return tamanho_; }
    bool empty() const noexcept { return tamanho_ == 0; }

    const_iterator begin() const noexcept { return const_iterator(this, 0, 0); }
    const_iterator end() const noexcept { return const_iterator(this, TOTAL_DEZENAS + 1, 0); }

    // A bitmap is made at its first member and never emptied, so equal sets hold equal bitmaps.
    friend bool operator==(const ConjuntoMascaras&, const ConjuntoMascaras&) = default;

private:
    // By set size.
    std::array<std::vector<std::uint64_t>, TOTAL_DEZENAS + 1> bits_;
    std::size_t tamanho_ = 0;
};

// The never-drawn lookup: the exact sets of the rows that could equal a bet. Every other row can
// never equal one and is left out.
struct SorteiosAnteriores {
    ConjuntoMascaras mascaras;
};

} // namespace quinzola
