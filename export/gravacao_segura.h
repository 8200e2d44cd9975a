#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace quinzola::detalhe {

// The most characters a save's message has: the window puts "Erro ao salvar: " before it and
// keeps every box within 300. A path in it is cut in its middle.
inline constexpr std::size_t maximo_mensagem_gravacao = 280;

// The steps of a save, in the order they happen.
enum class etapa_gravacao {
    criar_temporario,   // a new file beside the target, never more open than the final one
    ajustar_permissoes, // the earlier file's owners and permission bits
    gravar,
    sincronizar_arquivo,
    fechar,
    substituir, // the new file takes the target's name
    sincronizar_pasta,
    // Writing over the file itself, when its folder refuses new files.
    abrir_no_lugar,
    reservar_espaco,
    truncar,
};

// Sees each step just before it runs, with the file or folder it concerns; an error it returns is
// taken as that step's own failure (a full disk, a failing device).
struct observador_gravacao {
    std::function<std::error_code(etapa_gravacao, const std::filesystem::path&)> antes_de;
};

// Puts `conteudo` at `destino`. A link at `destino` keeps being a link and the file it names (which
// may not exist yet) receives the content. The content goes to a new file beside that one, created
// with the earlier file's permissions or the default for a new file, synced to the disk, and then
// renamed over it; the folder is synced after the rename. A failure removes the new file and leaves
// an earlier file untouched. Only when the folder refuses new files, or lets only the file's owner
// replace it (a sticky folder, as /tmp), but the file itself may be written is the file
// overwritten in place. Returns a readable reason of at most maximo_mensagem_gravacao characters
// on failure; never throws.
std::optional<std::string> gravar_substituindo(const std::filesystem::path& destino,
                                               std::string_view conteudo,
                                               const observador_gravacao* observador = nullptr);

// A short Portuguese description of a system error ("permissão negada").
std::string descrever_erro(std::error_code erro);

// A path as UTF-8 text, whole.
std::string texto_caminho(const std::filesystem::path& caminho);

} // namespace quinzola::detalhe
