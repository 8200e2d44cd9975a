#include "listagem.h"

namespace quinzola {} // namespace quinzola
