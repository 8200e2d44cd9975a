#include "conferidor.h"

namespace quinzola {} // namespace quinzola
