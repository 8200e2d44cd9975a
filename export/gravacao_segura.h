#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

namespace quinzola::detalhe {

// Fills the temporary file, which exists and is empty. It may write through the open handle or
// reopen the file by its path; it returns a readable reason when it fails.
using escritor_temporario =
    std::function<std::optional<std::string>(std::FILE* aberto, const std::filesystem::path&)>;

// Writes through a fresh file created beside the target, which replaces the target only when the
// writer succeeded and the file was closed cleanly. On failure the temporary file is removed, an
// earlier file at the target is left untouched, and the reason is returned. Never throws.
std::optional<std::string> gravar_substituindo(const std::filesystem::path& destino,
                                               const escritor_temporario& escrever);

// A short Portuguese description of a system error ("permissão negada").
std::string descrever_erro(std::error_code erro);

// A path as UTF-8 text, for messages.
std::string texto_caminho(const std::filesystem::path& caminho);

} // namespace quinzola::detalhe
