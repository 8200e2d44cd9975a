#include "history/contagem.h"

#include "history/numeros.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quinzola {

namespace {

// Values sorted at once between checks of the stop request.
constexpr std::size_t BLOCO_DE_ORDENACAO = std::size_t{1} << 16;

// Sorts in blocks and then merges them two by two, looking at the stop request between steps:
// a million and a half values sorted at once would keep it waiting for a tenth of a second.
void ordenar(std::vector<double>& valores, const Parada& parada) {
    const std::size_t n = valores.size();
    const auto em = [&](std::size_t i) { return valores.begin() + static_cast<std::ptrdiff_t>(i); };
    for (std::size_t i = 0; i < n; i += BLOCO_DE_ORDENACAO) {
        parada.verificar(EtapaCarga::RESUMO);
        std::sort(em(i), em(std::min(n, i + BLOCO_DE_ORDENACAO)));
    }
    for (std::size_t largura = BLOCO_DE_ORDENACAO; largura < n; largura *= 2) {
        for (std::size_t i = 0; i + largura < n; i += 2 * largura) {
            parada.verificar(EtapaCarga::RESUMO);
            std::inplace_merge(em(i), em(i + largura), em(std::min(n, i + 2 * largura)));
        }
    }
}

} // namespace

void ContagemDezenas::acrescentar(const DezenasDaLinha& dezenas) {
    for (const double valor : dezenas.lidas) {
        if (!std::isfinite(valor)) {
            continue;
        }
        // Adding zero turns -0.0 into 0.0.
        const double inteiro = std::trunc(valor) + 0.0;
        if (dezena_valida(inteiro)) {
            ++na_faixa_[static_cast<std::size_t>(inteiro)];
        } else {
            outras_.push_back(inteiro);
        }
    }
}

std::vector<std::string> ContagemDezenas::cinco_mais(const Parada& parada) {
    // The five best so far, ties broken by the smaller number; the rest is never held.
    using Contada = std::pair<double, std::size_t>;
    const auto antes = [](const Contada& a, const Contada& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    };
    std::vector<Contada> cinco;
    const auto considerar = [&](double valor, std::size_t vezes) {
        const Contada nova{valor, vezes};
        if (cinco.size() == TOTAL_FREQUENTES && !antes(nova, cinco.back())) {
            return;
        }
        cinco.insert(std::upper_bound(cinco.begin(), cinco.end(), nova, antes), nova);
        if (cinco.size() > TOTAL_FREQUENTES) {
            cinco.pop_back();
        }
    };
    ordenar(outras_, parada);
    for (std::size_t i = 0; i < outras_.size();) {
        std::size_t j = i + 1;
        while (j < outras_.size() && outras_[j] == outras_[i]) {
            ++j;
        }
        considerar(outras_[i], j - i);
        i = j;
    }
    std::vector<double>().swap(outras_);
    for (std::size_t k = 1; k < na_faixa_.size(); ++k) {
        if (na_faixa_[k] > 0) {
            considerar(static_cast<double>(k), na_faixa_[k]);
        }
    }
    std::vector<std::string> frequentes;
    frequentes.reserve(cinco.size());
    for (const auto& [valor, vezes] : cinco) {
        frequentes.push_back(texto_inteiro(valor));
    }
    return frequentes;
}

} // namespace quinzola
