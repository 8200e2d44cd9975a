#include "common/erro.h"

#include "common/texto.h"

#include <string>

namespace quinzola {

Erro::Erro(std::string_view mensagem) : std::runtime_error(trecho(mensagem, MAX_MENSAGEM)) {}

} // namespace quinzola
