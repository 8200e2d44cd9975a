#pragma once

#include "tabela.h"

#include <cstddef>
#include <string_view>

namespace quinzola {

// Largest decompressed size accepted for any one part of a workbook; anything bigger is
// refused as a zip bomb rather than filling the memory.
inline constexpr std::size_t MAX_PARTE_DESCOMPRIMIDA = 256u * 1024u * 1024u;

// Reads the first worksheet of an .xlsx workbook held in memory. The first row gives the column
// names (a number header becomes its decimal text); each later row is one table row, placed by
// its cells' references; trailing empty rows are dropped. Rows are labelled by position.
// Throws ErroFonte with a readable Portuguese message when the bytes are not a readable workbook.
TabelaHistorico ler_planilha(std::string_view bytes,
                             std::size_t max_parte = MAX_PARTE_DESCOMPRIMIDA);

// When exactly one column is named "concurso" in any mix of case and every cell below it is a
// whole number, labels each row with that number; otherwise leaves the position labels.
void rotular_por_concurso(TabelaHistorico& tabela);

} // namespace quinzola
