#pragma once

#include "tabela.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quinzola {

// Each draw's numbers ready for checking: a 25-bit mask of the whole values 1..25, plus the rare
// whole values outside that range (canonical decimal) for an exact comparison by value.
struct IndiceConferencia {
    struct Linha {
        std::uint32_t mascara = 0;
        std::vector<std::string> fora_da_faixa;
    };
    std::vector<Linha> linhas;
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
