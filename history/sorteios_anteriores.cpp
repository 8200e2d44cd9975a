#include "history/sorteios_anteriores.h"

#include <bit>
#include <stdexcept>

namespace quinzola {

bool ConjuntoMascaras::insert(Mascara mascara) {
    if ((mascara & ~TODAS_AS_DEZENAS) != 0) {
        throw std::invalid_argument("conjunto com dezenas além de 25");
    }
    const NumeracaoConjuntos numeracao(std::popcount(mascara));
    auto& bits = bits_[static_cast<std::size_t>(numeracao.dezenas())];
    if (bits.empty()) {
        bits.resize((numeracao.total() + 63) / 64);
    }
    const std::uint32_t numero = numeracao.numero(mascara);
    std::uint64_t& palavra = bits[numero / 64];
    const std::uint64_t bit = std::uint64_t{1} << (numero % 64);
    if ((palavra & bit) != 0) {
        return false;
    }
    palavra |= bit;
    ++tamanho_;
    return true;
}

bool ConjuntoMascaras::contains(Mascara mascara) const noexcept {
    if ((mascara & ~TODAS_AS_DEZENAS) != 0) {
        return false;
    }
    const int n = std::popcount(mascara);
    return contem(n, NumeracaoConjuntos(n).numero(mascara));
}

ConjuntoMascaras::const_iterator::const_iterator(const ConjuntoMascaras* conjunto, int dezenas,
                                                 std::size_t palavra) noexcept
    : conjunto_(conjunto), dezenas_(dezenas), palavra_(palavra) {
    if (dezenas_ <= TOTAL_DEZENAS) {
        const auto& bits = conjunto_->bits_[static_cast<std::size_t>(dezenas_)];
        restantes_ = palavra_ < bits.size() ? bits[palavra_] : 0;
        procurar();
    }
}

void ConjuntoMascaras::const_iterator::procurar() noexcept {
    while (restantes_ == 0) {
        const auto& bits = conjunto_->bits_[static_cast<std::size_t>(dezenas_)];
        if (++palavra_ < bits.size()) {
            restantes_ = bits[palavra_];
            continue;
        }
        palavra_ = 0;
        if (++dezenas_ > TOTAL_DEZENAS) {
            return;
        }
        const auto& seguintes = conjunto_->bits_[static_cast<std::size_t>(dezenas_)];
        restantes_ = seguintes.empty() ? 0 : seguintes[0];
    }
}

Mascara ConjuntoMascaras::const_iterator::operator*() const noexcept {
    const auto numero = static_cast<std::uint32_t>(
        palavra_ * 64 + static_cast<std::size_t>(std::countr_zero(restantes_)));
    return NumeracaoConjuntos(dezenas_).conjunto(numero);
}

ConjuntoMascaras::const_iterator& ConjuntoMascaras::const_iterator::operator++() noexcept {
    restantes_ &= restantes_ - 1;
    procurar();
    return *this;
}

} // namespace quinzola
