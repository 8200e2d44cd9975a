#include "leituras.h"

namespace quinzola {} // namespace quinzola
