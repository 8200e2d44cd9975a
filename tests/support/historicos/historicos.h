#pragma once

// Random draw histories for the tests and the benchmarks, built in memory.

#include "history/tabela.h"

#include <cstddef>
#include <cstdint>

namespace quinzola::teste {

// Columns "concurso", "Data" and Bola1..Bola15; draw numbers from 1; in each row fifteen distinct
// numbers of 1..25 as number cells, every such set equally likely. The same seed gives the same
// table.
TabelaHistorico historico_aleatorio(std::size_t num_linhas, std::uint64_t semente = 2024);

// The same header, with rows that mix every kind of number cell a reader must tell apart: whole
// numbers in and out of 1..25, fractions, non-finite values, repeats, texts that read as numbers
// ("07", " 7 ", "7.0", "1e1") and texts that do not, missing cells and rows cut short. About half
// of the rows are clean draws, so exact sets occur too.
TabelaHistorico historico_ruidoso(std::size_t num_linhas, std::uint64_t semente);

} // namespace quinzola::teste
