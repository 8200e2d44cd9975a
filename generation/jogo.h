#pragma once

#include <vector>

namespace quinzola {

// A bet: distinct numbers from 1 to 25, ascending.
using Jogo = std::vector<int>;

} // namespace quinzola
