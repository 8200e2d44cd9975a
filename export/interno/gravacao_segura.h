#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace quinzola::interno {

// The most characters of a path quoted in a save's message, its middle given up: the start says
// where, the end says which file. Two of them and the longest reason fit in the message.
inline constexpr std::size_t MAX_CAMINHO_NA_MENSAGEM = 70;

// The steps of a save, in the order they happen.
enum class EtapaGravacao {
    CRIAR_TEMPORARIO,   // a new file beside the target, never more open than the final one
    AJUSTAR_PERMISSOES, // the earlier file's owners and permission bits
    GRAVAR,
    SINCRONIZAR_ARQUIVO,
    FECHAR,
    SUBSTITUIR, // the new file takes the target's name
    SINCRONIZAR_PASTA,
    // Writing over the file itself, when its folder refuses new files.
    ABRIR_NO_LUGAR,
    RESERVAR_ESPACO,
    TRUNCAR,
};

// Sees each step just before it runs, with the file or folder it concerns; an error it returns is
// taken as that step's own failure (a full disk, a failing device).
struct ObservadorGravacao {
    std::function<std::error_code(EtapaGravacao, const std::filesystem::path&)> antes_de;
    // Windows only: answers in place of the system's replace call (see sistema::TrocaDoWindows),
    // so that each of the system's failures can be given.
    std::function<unsigned long(const std::filesystem::path& destino,
                                const std::filesystem::path& origem,
                                const std::filesystem::path& reserva)>
        troca_do_windows{};
};

// Puts `conteudo` at `destino`. A link at `destino` keeps being a link and the file it names (which
// may not exist yet) receives the content; another user's link in a shared sticky folder is
// refused, as the system itself would refuse it. The content goes to a new file beside that one,
// created with the earlier file's permissions or the default for a new file, synced to the disk,
// and then renamed over it; the folder is synced after the rename. A failure removes the new file
// and leaves an earlier file untouched, except where the system lost the target's name on the way
// and the new file could not take it: the new file is then kept, and the message names it. Only
// when the folder refuses new files, or lets only the file's owner replace it (a sticky folder, as
// /tmp), but the file itself may be written is the file overwritten in place. Throws ErroGravacao
// with a readable reason on failure.
void gravar_substituindo(const std::filesystem::path& destino, std::string_view conteudo,
                         const ObservadorGravacao* observador = nullptr);

// A short Portuguese description of a system error ("permissão negada").
std::string descrever_erro(std::error_code erro);

// A path as UTF-8 text, whole.
std::string texto_caminho(const std::filesystem::path& caminho);

// A path as a message quotes it: at most MAX_CAMINHO_NA_MENSAGEM characters, cut in its middle.
std::string caminho_na_mensagem(const std::filesystem::path& caminho);

} // namespace quinzola::interno
