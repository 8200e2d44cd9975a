#pragma once

#include "generation/jogo.h"

#include <string>
#include <vector>

namespace quinzola {

// Two digits with a leading zero below 10; wider numbers keep all their digits.
std::string dois_digitos(long long numero);

// The listing of the result area: header, empty line, "JOGO 01: 01  02 ..." lines with
// separator lines of 85 hyphens between bets.
std::string texto_listagem(const std::vector<Jogo>& jogos);

} // namespace quinzola
