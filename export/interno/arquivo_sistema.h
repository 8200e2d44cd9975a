#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>
#include <vector>

// The few file operations whose form differs by operating system, behind plain functions.
namespace quinzola::interno::sistema {

// A file opened for writing.
using Descritor = int;
inline constexpr Descritor SEM_ARQUIVO = -1;

// Who owns an earlier file and who may use it, so that its replacement keeps both.
struct DonoEModo {
    bool existe = false;
    unsigned modo = 0; // permission bits only
    std::int64_t dono = -1;
    std::int64_t grupo = -1;
    // Windows keeps the rights in an access list and a few attributes of the file itself: the
    // earlier file's list (a self-relative security descriptor, empty when it cannot be read)
    // and its hidden, system and not-indexed attributes. Unused elsewhere.
    std::vector<unsigned char> seguranca;
    unsigned atributos = 0;
};

DonoEModo ler_dono_e_modo(const std::filesystem::path& caminho, std::error_code& erro);

// Creates `caminho`, which must not exist; a link at that name is refused, never followed. The new
// file is never readable by anyone the earlier file (or, without one, a new file) would not admit.
std::error_code criar_exclusivo(const std::filesystem::path& caminho, const DonoEModo& anterior,
                                Descritor& arquivo);

// Gives a file made by criar_exclusivo the earlier file's owners and permission bits, as far as
// this user may; while its group is not the earlier one, that group gets no more than others.
std::error_code ajustar_dono_e_modo(Descritor arquivo, const DonoEModo& anterior);

// Opens an existing file for writing over it, without emptying it and without following a link.
std::error_code abrir_existente(const std::filesystem::path& caminho, Descritor& arquivo);

// Claims disk space for `tamanho` bytes where the system can do so without changing the file.
std::error_code reservar_espaco(Descritor arquivo, std::uint64_t tamanho);

// Writes all of `bytes` from the file's current position, in as many writes as the system needs.
std::error_code gravar_tudo(Descritor arquivo, std::string_view bytes);

// One write of the start of `bytes` at the file's current position, retried when a signal
// interrupts it; `gravados` is how many went out, which may be fewer than asked.
std::error_code gravar_parte(Descritor arquivo, std::string_view bytes, std::size_t& gravados);

std::error_code truncar(Descritor arquivo, std::uint64_t tamanho);

// Returns once the file's content is on the disk itself, not only in the system's cache.
std::error_code sincronizar(Descritor arquivo);

std::error_code fechar(Descritor arquivo);

// Windows' replace call as substituir makes it, given the target, the new file and the name the
// earlier file is set aside under: the system's error code after it, 0 when it succeeded. A test
// gives one that does to the files what the system does on each of its failures.
using TrocaDoWindows = std::function<unsigned long(const std::filesystem::path& destino,
                                                   const std::filesystem::path& origem,
                                                   const std::filesystem::path& reserva)>;

// Puts `origem` in the place of `destino` in one step; both are in the same folder. When it fails,
// `origem_mantida` says whether `origem` alone now holds the content: the system lost the target's
// name on the way and `origem` could not take it, so the caller must keep it. `simulada`, when
// given and not empty, takes the place of Windows' own call (elsewhere it is unused).
std::error_code substituir(const std::filesystem::path& origem,
                           const std::filesystem::path& destino, bool& origem_mantida,
                           const TrocaDoWindows* simulada = nullptr);

// Makes the folder's list of names durable, so a replacement survives a power cut.
std::error_code sincronizar_pasta(const std::filesystem::path& pasta);

// Whether the symbolic link may be followed under the rule the system itself keeps where it is
// switched on (Linux's fs.protected_symlinks): in a folder anyone may write to that has the sticky
// bit, as /tmp, only a link of this user's or of the folder's owner's. Windows has no such
// folders, and there it is always true.
bool ligacao_seguivel(const std::filesystem::path& ligacao);

// Whether this process may write to the existing file.
bool pode_gravar(const std::filesystem::path& caminho);

// A new folder inside `dentro_de` that only this user may enter.
std::error_code criar_pasta_privada(const std::filesystem::path& dentro_de,
                                    std::filesystem::path& criada);

} // namespace quinzola::interno::sistema
