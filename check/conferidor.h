#pragma once

#include "carga.h"
#include "tabela.h"

#include <optional>
#include <string>
#include <string_view>

namespace quinzola {

// The result-area text for the typed bet: the heading, an empty line and one
// "Concurso N: K ACERTOS" line per draw with 11 or more hits, or "Sem premiações.".
// Nothing when the input is not at least 15 distinct whole numbers, or a qualifying draw's
// number does not read as a whole number.
std::optional<std::string> conferir_jogo(std::string_view entrada, const TabelaHistorico& tabela,
                                         const IndiceConferencia& indice);

} // namespace quinzola
