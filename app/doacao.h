#pragma once

#include <QString>

namespace quinzola {

// The donation message: two fixed lines and the payee line set at build time.
QString texto_doacao();

} // namespace quinzola
