#pragma once

#include "tabela.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quinzola {

// Each draw's numbers ready for checking: a 25-bit mask of the whole values 1..25 per row, and
// for the rare rows that hold whole values outside that range, those values in canonical decimal
// form, compared exactly so the check stays by value.
struct IndiceConferencia {
    std::vector<std::uint32_t> mascaras;
    // Row and its values outside 1..25, in row order; most histories have none.
    std::vector<std::pair<std::size_t, std::vector<std::string>>> fora_da_faixa;
};

IndiceConferencia montar_indice(const TabelaHistorico& tabela,
                                const std::vector<std::string>& colunas);

// The result-area text for the typed bet: the heading, an empty line and one
// "Concurso N: K ACERTOS" line per draw with 11 or more hits, or "Sem premiações.".
// Nothing when the input is not at least 15 distinct whole numbers, or a qualifying draw's
// number does not read as a whole number.
std::optional<std::string> conferir_jogo(std::string_view entrada, const TabelaHistorico& tabela,
                                         const IndiceConferencia& indice);

} // namespace quinzola
