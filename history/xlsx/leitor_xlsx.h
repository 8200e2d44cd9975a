#pragma once

#include "history/parada.h"
#include "history/tabela.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace quinzola {

// Largest decompressed size accepted for any one part of a workbook; anything bigger is
// refused as a zip bomb rather than filling the memory. Each part is read in one pass with no
// tree, so a part costs its own size; the official sheet of 3,500 draws is 3.3 MB, so 32 MB
// leaves room for 20,000 draws and more. The memory the cells' texts take is held to the same
// limit, since one long shared string used by many cells would otherwise be copied into each.
inline constexpr std::size_t MAX_PARTE_DESCOMPRIMIDA = 32u * 1024u * 1024u;

// Excel's own limits (column XFD, row 1048576); references beyond them are refused.
inline constexpr std::size_t MAX_COLUNAS_PLANILHA = 16384;
inline constexpr std::size_t MAX_LINHAS_PLANILHA = 1048576;
// By default, refused before allocating: a sheet whose rows times width would pass this many
// cells. Every row of the table is as wide as the widest, so this bounds the table (some 40
// bytes a cell) whatever the sheet's shape; 20,000 draws of 32 columns are 640,000 cells.
inline constexpr std::size_t MAX_CELULAS_PLANILHA = 1'500'000;

// Reads the first worksheet of an .xlsx workbook held in memory, found through the package's
// relationships. Row 1 gives the column names (a number header becomes its decimal text, a
// missing one ""); each later row is one table row, placed by its cells' references, with rows
// absent from the XML as rows of missing cells; trailing empty rows are dropped. The width is
// the header's extended to the widest row. Rows are labelled by position.
// Throws ErroFonte with a readable Portuguese message of at most MAX_MENSAGEM characters, any piece
// of the input in it cut short, when the bytes are not a readable workbook, when a part
// decompresses to more than max_parte bytes, when the cells' texts take more than max_parte bytes,
// when a reference passes Excel's limits, or when rows times width would pass max_celulas. Looks at
// `parada` while it inflates and while it reads, and throws CargaParada once a stop has been
// requested.
TabelaHistorico ler_planilha(std::string_view bytes,
                             std::size_t max_parte = MAX_PARTE_DESCOMPRIMIDA,
                             std::size_t max_celulas = MAX_CELULAS_PLANILHA,
                             const Parada& parada = Parada());

// The same, taking the bytes and letting them go as soon as the parts needed are out of the
// package, before the table is built: a load then never holds the answer and the table at once.
TabelaHistorico ler_planilha_liberando(std::string&& bytes,
                                       std::size_t max_parte = MAX_PARTE_DESCOMPRIMIDA,
                                       std::size_t max_celulas = MAX_CELULAS_PLANILHA,
                                       const Parada& parada = Parada());

// A received answer as the load takes it: read with the program's own limits (the answer let go
// before the table is built), then labelled by its draw numbers.
TabelaHistorico historico_da_planilha(std::string&& bytes, const Parada& parada);

// When exactly one column is named "concurso" in any mix of ASCII case and every cell below it
// is a whole number within long long range, labels each row with that number; otherwise resets
// the table to position labels.
void rotular_por_concurso(TabelaHistorico& tabela);

} // namespace quinzola
