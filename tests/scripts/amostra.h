// The fixture's header: it takes the compile flags of the source beside it.
#pragma once

namespace amostra {

inline bool positivo(int x) {
    return x > 0; // nova
}

} // namespace amostra
