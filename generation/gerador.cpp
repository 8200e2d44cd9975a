#include "gerador.h"

namespace quinzola {} // namespace quinzola
