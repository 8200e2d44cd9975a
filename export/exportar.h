#pragma once

#include "common/erro.h"

#include <filesystem>
#include <vector>

namespace quinzola {

// A save that failed: what() says why, in Portuguese, a path in it cut in its middle.
class ErroGravacao : public Erro {
public:
    using Erro::Erro;
};

// Each writer builds the whole file in memory and then saves it durably: through a synced
// temporary file in the target's folder that replaces the target only when complete. On failure
// they throw ErroGravacao, leave any earlier file as it was and leave no partial file behind.

// One worksheet "Sheet1": a header of column numbers 0..size-1, then one row per bet.
void salvar_xlsx(const std::filesystem::path& destino, const std::vector<std::vector<int>>& jogos);

// An A4 list: the title, then one "Jogo 01: 01 02 ..." line per bet.
void salvar_lista_pdf(const std::filesystem::path& destino,
                      const std::vector<std::vector<int>>& jogos);

} // namespace quinzola
