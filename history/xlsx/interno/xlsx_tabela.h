#pragma once

// The table built from the worksheet: one pass over its rows and cells, each cell placed by its
// reference, with the limits that keep the table within a draw history's reach: the cells of the
// finished grid, and the memory the cells' texts take.

#include "history/tabela.h"
#include "xlsx_celulas.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace quinzola::xlsx {

// Reads the worksheet part `texto`. Row 1 gives the column names; each later row is one table
// row; rows absent from the XML are rows of missing cells; trailing empty rows are dropped; the
// width is the widest row's. Throws ErroFonte when the part is not a worksheet, when a reference
// is invalid or passes Excel's limits, when the grid (rows times width, header included) would
// pass max_celulas, or when the cells' texts take more than max_texto bytes. `atalhos` as for
// LeitorXml.
TabelaHistorico montar_tabela(Parte texto, std::string_view nome,
                              const TextosCompartilhados& textos, std::size_t max_celulas,
                              std::size_t max_texto, const Parada& parada, bool atalhos = true);

} // namespace quinzola::xlsx
