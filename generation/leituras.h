#pragma once

#include <string>

namespace quinzola {

// "Números: 16"
std::string texto_numeros(int n);
// "Pares: 8"
std::string texto_pares(int n);
// "Chance: 1 em 204.298": C(25,15) / C(n,15), a half rounded up, thousands grouped by full stops.
// n is taken within 15..25.
std::string texto_chance(int n);

} // namespace quinzola
