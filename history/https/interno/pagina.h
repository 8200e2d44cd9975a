#pragma once

// Telling a web page from the workbook: the service answers with one, status 200 and all, while
// it is down for maintenance.

#include <string_view>

namespace quinzola {

// A Content-Type of HTML or XHTML, in any case.
bool tipo_pagina(std::string_view tipo);

// A body that begins, after a byte-order mark and blanks, with '<': no workbook does.
bool parece_pagina(std::string_view corpo);

// A workbook is a zip; throws ErroFonte saying what came instead: a web page (by its
// Content-Type or its first bytes, or as the transfer already saw it), nothing, or something
// else.
void conferir_planilha(std::string_view corpo, std::string_view tipo, bool pagina_vista);

} // namespace quinzola
