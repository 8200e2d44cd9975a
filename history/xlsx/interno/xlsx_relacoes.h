#pragma once

// The package's relationships and what the reader takes from them: the workbook part, its first
// worksheet and its shared-string table.

#include "history/parada.h"
#include "xlsx_pacote.h"

#include <cstddef>
#include <string>

namespace quinzola::xlsx {

struct PartesDoLivro {
    // The first <sheet> of the workbook that is a worksheet (a chart sheet holds no cells).
    std::string folha;
    // Where the shared strings would be; the part may be absent.
    std::string textos;
};

// Follows the package relationships to the workbook (xl/workbook.xml when they name none) and
// the workbook's relationships to its parts. Throws ErroFonte when a needed part is missing or
// malformed, or when the workbook has no worksheet.
PartesDoLivro localizar_partes(Pacote& pacote, std::size_t max_parte, const Parada& parada);

} // namespace quinzola::xlsx
