#include "exportar.h"

namespace quinzola {} // namespace quinzola
