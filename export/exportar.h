#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quinzola {

// Each writer builds the whole file in memory and then saves it as gravar_substituindo does:
// through a synced temporary file in the target's folder that replaces the target only when
// complete. On failure they give a readable reason in Portuguese, leave any earlier file as it was
// and leave no partial file behind.

// One worksheet "Sheet1": a header of column numbers 0..size-1, then one row per bet.
std::optional<std::string> salvar_xlsx(const std::filesystem::path& destino,
                                       const std::vector<std::vector<int>>& jogos);

// An A4 list: the title, then one "Jogo 01: 01 02 ..." line per bet.
std::optional<std::string> salvar_lista_pdf(const std::filesystem::path& destino,
                                            const std::vector<std::vector<int>>& jogos);

} // namespace quinzola
