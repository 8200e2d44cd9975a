#include "arquivo_sistema.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <random>
#include <string>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <aclapi.h>

namespace fs = std::filesystem;

namespace quinzola::interno::sistema {

namespace {

std::error_code erro_do_sistema() {
    return {errno, std::generic_category()};
}

// The system's codes that a save tells apart, as the portable conditions the rest of it looks
// for (a name taken, a refusal, a full disk); any other stays as the system gave it.
struct CondicaoDoWindows {
    DWORD codigo;
    std::errc condicao;
};

constexpr CondicaoDoWindows CONDICOES_DO_WINDOWS[] = {
    {ERROR_FILE_EXISTS, std::errc::file_exists},
    {ERROR_ALREADY_EXISTS, std::errc::file_exists},
    {ERROR_ACCESS_DENIED, std::errc::permission_denied},
    // Another program holds the file open without sharing it, as Excel holds a workbook.
    {ERROR_SHARING_VIOLATION, std::errc::device_or_resource_busy},
    {ERROR_LOCK_VIOLATION, std::errc::device_or_resource_busy},
    {ERROR_USER_MAPPED_FILE, std::errc::device_or_resource_busy},
    {ERROR_FILE_NOT_FOUND, std::errc::no_such_file_or_directory},
    {ERROR_PATH_NOT_FOUND, std::errc::no_such_file_or_directory},
    {ERROR_DISK_FULL, std::errc::no_space_on_device},
    {ERROR_HANDLE_DISK_FULL, std::errc::no_space_on_device},
    {ERROR_WRITE_PROTECT, std::errc::read_only_file_system},
};

std::error_code erro_do_windows(DWORD codigo = ::GetLastError()) {
    for (const auto& [windows, condicao] : CONDICOES_DO_WINDOWS) {
        if (codigo == windows) {
            return std::make_error_code(condicao);
        }
    }
    return {static_cast<int>(codigo), std::system_category()};
}

// Whether another program holds the file open without sharing it.
bool aberto_sem_partilha(const fs::path& caminho) {
    const HANDLE sistema = ::CreateFileW(
        caminho.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (sistema == INVALID_HANDLE_VALUE) {
        const DWORD erro = ::GetLastError();
        return erro == ERROR_SHARING_VIOLATION || erro == ERROR_LOCK_VIOLATION;
    }
    ::CloseHandle(sistema);
    return false;
}

// The system's own replace: its error code after it, 0 when it succeeded.
DWORD trocar_no_sistema(const fs::path& destino, const fs::path& origem, const fs::path& reserva) {
    return ::ReplaceFileW(destino.c_str(), origem.c_str(), reserva.c_str(), 0, nullptr, nullptr)
               ? 0
               : ::GetLastError();
}

bool existe(const fs::path& caminho) {
    return ::GetFileAttributesW(caminho.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// `origem` takes the name `destino`, in place of any file there; returns once the new name is on
// the disk.
bool mover(const fs::path& origem, const fs::path& destino) {
    return ::MoveFileExW(origem.c_str(), destino.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// The earlier file set aside, removed once a file holds the target's name again. Failing that, it
// lingers as a copy of the earlier content, which loses nothing.
void remover_reserva(const fs::path& reserva, const fs::path& destino) {
    if (existe(reserva) && existe(destino)) {
        (void)::DeleteFileW(reserva.c_str());
    }
}

// The attributes a user gives a file that its replacement keeps.
constexpr DWORD ATRIBUTOS_MANTIDOS =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

} // namespace

// Windows keeps access rights in access lists, not in bits of the file: the earlier file's own
// list is what its replacement must carry.
DonoEModo ler_dono_e_modo(const fs::path& caminho, std::error_code& erro) {
    auto estado = fs::status(caminho, erro);
    if (erro || !fs::exists(estado)) {
        if (erro == std::errc::no_such_file_or_directory) {
            erro.clear();
        }
        return {};
    }
    DonoEModo anterior;
    anterior.existe = true;
    anterior.modo = static_cast<unsigned>(estado.permissions()) & 0777u;
    const DWORD atributos = ::GetFileAttributesW(caminho.c_str());
    if (atributos != INVALID_FILE_ATTRIBUTES) {
        anterior.atributos = atributos & ATRIBUTOS_MANTIDOS;
    }
    PSECURITY_DESCRIPTOR descritor_seguranca = nullptr;
    if (::GetNamedSecurityInfoW(caminho.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                nullptr, nullptr, nullptr, &descritor_seguranca) == ERROR_SUCCESS) {
        const auto* bytes = static_cast<const unsigned char*>(descritor_seguranca);
        anterior.seguranca.assign(bytes,
                                  bytes + ::GetSecurityDescriptorLength(descritor_seguranca));
        ::LocalFree(descritor_seguranca);
    }
    return anterior;
}

std::error_code criar_exclusivo(const fs::path& caminho, const DonoEModo& anterior,
                                Descritor& arquivo) {
    // Made with the earlier file's access list, so it is never more open than that file, even
    // for a moment; with none, the folder's inherited one.
    std::vector<unsigned char> seguranca = anterior.seguranca;
    SECURITY_ATTRIBUTES atributos_seguranca{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
    if (!seguranca.empty()) {
        atributos_seguranca.lpSecurityDescriptor = seguranca.data();
    }
    // CREATE_NEW fails on any name that exists, a link included, and never follows it.
    const HANDLE sistema = ::CreateFileW(
        caminho.c_str(), GENERIC_WRITE, 0, &atributos_seguranca, CREATE_NEW,
        anterior.atributos != 0 ? anterior.atributos : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (sistema == INVALID_HANDLE_VALUE) {
        return erro_do_windows();
    }
    arquivo = ::_open_osfhandle(reinterpret_cast<intptr_t>(sistema), _O_WRONLY | _O_BINARY);
    if (arquivo < 0) {
        const auto erro = erro_do_sistema();
        ::CloseHandle(sistema);
        ::DeleteFileW(caminho.c_str());
        return erro;
    }
    return {};
}

std::error_code ajustar_dono_e_modo(Descritor, const DonoEModo&) {
    return {};
}

std::error_code abrir_existente(const fs::path& caminho, Descritor& arquivo) {
    // Through the system's own call, not _wopen, whose errno tells a file held open by another
    // program from a refusal no better than "permission denied".
    const HANDLE sistema =
        ::CreateFileW(caminho.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (sistema == INVALID_HANDLE_VALUE) {
        arquivo = SEM_ARQUIVO;
        return erro_do_windows();
    }
    arquivo = ::_open_osfhandle(reinterpret_cast<intptr_t>(sistema), _O_WRONLY | _O_BINARY);
    if (arquivo < 0) {
        const auto erro = erro_do_sistema();
        ::CloseHandle(sistema);
        arquivo = SEM_ARQUIVO;
        return erro;
    }
    return {};
}

std::error_code reservar_espaco(Descritor, std::uint64_t) {
    return {};
}

std::error_code gravar_parte(Descritor arquivo, std::string_view bytes, std::size_t& gravados) {
    // _write takes an unsigned count but reports it as an int.
    const auto parte = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), INT_MAX));
    const int escritos = ::_write(arquivo, bytes.data(), parte);
    if (escritos < 0) {
        return erro_do_sistema();
    }
    gravados = static_cast<std::size_t>(escritos);
    return {};
}

std::error_code truncar(Descritor arquivo, std::uint64_t tamanho) {
    const errno_t erro = ::_chsize_s(arquivo, static_cast<__int64>(tamanho));
    return erro == 0 ? std::error_code{} : std::error_code{erro, std::generic_category()};
}

std::error_code sincronizar(Descritor arquivo) {
    auto sistema = reinterpret_cast<HANDLE>(::_get_osfhandle(arquivo));
    if (sistema == INVALID_HANDLE_VALUE) {
        return std::make_error_code(std::errc::bad_file_descriptor);
    }
    return ::FlushFileBuffers(sistema) ? std::error_code{} : erro_do_windows();
}

std::error_code fechar(Descritor arquivo) {
    return ::_close(arquivo) == 0 ? std::error_code{} : erro_do_sistema();
}

std::error_code substituir(const fs::path& origem, const fs::path& destino, bool& origem_mantida,
                           const TrocaDoWindows* simulada) {
    origem_mantida = false;
    // An earlier file is replaced as Windows editors replace one: the new file takes over its
    // access list, attributes and creation time (the list and attributes it was also made with,
    // for systems whose ReplaceFileW keeps less, as Wine's). No flag lets a failure to carry
    // them over pass.
    // Asked first: a ReplaceFileW that fails on such a file may leave a file of its own behind
    // (Wine's does, an empty "rf....tmp" beside it).
    if (aberto_sem_partilha(destino)) {
        return std::make_error_code(std::errc::device_or_resource_busy);
    }
    // The earlier file is set aside under a name of the save's own while the new one takes its
    // place: whichever step fails, the system then knows where it is.
    const fs::path reserva = fs::path(origem) += L".anterior";
    const DWORD erro = simulada && *simulada
                           ? static_cast<DWORD>((*simulada)(destino, origem, reserva))
                           : trocar_no_sistema(destino, origem, reserva);
    if (erro == 0) {
        remover_reserva(reserva, destino);
        return {};
    }
    // The earlier file could not be set aside: held open by another program that does not share
    // it (Excel with the workbook open), or not this user's to delete, which a write in place may
    // get round. Both files keep their names.
    if (erro == ERROR_UNABLE_TO_REMOVE_REPLACED) {
        remover_reserva(reserva, destino);
        return aberto_sem_partilha(destino)
                   ? std::make_error_code(std::errc::device_or_resource_busy)
                   : std::make_error_code(std::errc::permission_denied);
    }
    // No earlier file (or it went meanwhile): a plain move, which returns only once the new
    // name is on the disk.
    if (erro == ERROR_FILE_NOT_FOUND && !existe(reserva)) {
        return mover(origem, destino) ? std::error_code{} : erro_do_windows();
    }
    // The new file could not take the name (1176), or could not once the earlier file was set
    // aside (1177), or the target's name is empty after some other failure: the new file is
    // moved into place, never removed with the earlier one gone.
    if (erro == ERROR_UNABLE_TO_MOVE_REPLACEMENT || erro == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 ||
        !existe(destino)) {
        if (!mover(origem, destino)) {
            const auto erro_movendo = erro_do_windows();
            // The earlier file back at its name if it can be; the new one stays for the player.
            if (!existe(destino) && existe(reserva)) {
                (void)mover(reserva, destino);
            }
            origem_mantida = true;
            return erro_movendo;
        }
        remover_reserva(reserva, destino);
        return {};
    }
    remover_reserva(reserva, destino);
    return erro_do_windows(erro);
}

std::error_code sincronizar_pasta(const fs::path&) {
    return {};
}

bool ligacao_seguivel(const fs::path&) {
    return true;
}

bool pode_gravar(const fs::path& caminho) {
    return ::_waccess(caminho.c_str(), 2) == 0;
}

std::error_code criar_pasta_privada(const fs::path& dentro_de, fs::path& criada) {
    // The user's temporary folder is private to the user on Windows.
    std::random_device fonte;
    for (int tentativa = 0; tentativa < 100; ++tentativa) {
        auto candidata = dentro_de / (L"quinzola-" + std::to_wstring(fonte()));
        std::error_code erro;
        if (fs::create_directory(candidata, erro)) {
            criada = std::move(candidata);
            return {};
        }
        if (erro) {
            return erro;
        }
    }
    return std::make_error_code(std::errc::file_exists);
}

} // namespace quinzola::interno::sistema
