#pragma once

// The count behind the frequency summary: how often each whole number occurs among the numeric
// readings of the number cells, and the five that occur most.

#include "history/parada.h"
#include "history/regras.h"
#include "history/tabela.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace quinzola {

// The usual 1..25 are counted in place, the rest gathered and counted once at the end, 8 bytes a
// reading, so even a sheet of distinct values costs no more than its cells.
class ContagemDezenas {
public:
    // Counts the row's finite readings, each with its fraction dropped; infinities and NaN
    // are no number a player could read in the summary.
    void acrescentar(const DezenasDaLinha& dezenas);

    // Up to five whole numbers in canonical decimal form, the most frequent first, ties broken
    // by the smaller number; looks at `parada` while it sorts. Empties the gathered readings.
    std::vector<std::string> cinco_mais(const Parada& parada);

private:
    std::array<std::size_t, TOTAL_DEZENAS + 1> na_faixa_{};
    std::vector<double> outras_;
};

} // namespace quinzola
