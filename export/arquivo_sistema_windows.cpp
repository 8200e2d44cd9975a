#include "arquivo_sistema.h"

#include <cerrno>
#include <climits>
#include <random>
#include <string>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

namespace fs = std::filesystem;

namespace quinzola::detalhe::sistema {

namespace {

std::error_code erro_do_sistema() {
    return {errno, std::generic_category()};
}

std::error_code erro_do_windows() {
    return {static_cast<int>(::GetLastError()), std::system_category()};
}

} // namespace

// Windows keeps access rights in the folder's inherited lists, not in bits of the file.
dono_e_modo ler_dono_e_modo(const fs::path& caminho, std::error_code& erro) {
    auto estado = fs::status(caminho, erro);
    if (erro || !fs::exists(estado)) {
        if (erro == std::errc::no_such_file_or_directory) {
            erro.clear();
        }
        return {};
    }
    return {true, static_cast<unsigned>(estado.permissions()) & 0777u, -1, -1};
}

std::error_code criar_exclusivo(const fs::path& caminho, const dono_e_modo&, descritor& arquivo) {
    // Exclusive creation does not follow a link at the name.
    arquivo = ::_wopen(caminho.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                       _S_IREAD | _S_IWRITE);
    return arquivo < 0 ? erro_do_sistema() : std::error_code{};
}

std::error_code ajustar_dono_e_modo(descritor, const dono_e_modo&) {
    return {};
}

std::error_code abrir_existente(const fs::path& caminho, descritor& arquivo) {
    arquivo = ::_wopen(caminho.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
    return arquivo < 0 ? erro_do_sistema() : std::error_code{};
}

std::error_code reservar_espaco(descritor, std::uint64_t) {
    return {};
}

std::error_code gravar_tudo(descritor arquivo, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto parte = static_cast<unsigned>(bytes.size() < INT_MAX ? bytes.size() : INT_MAX);
        const int gravados = ::_write(arquivo, bytes.data(), parte);
        if (gravados < 0) {
            return erro_do_sistema();
        }
        if (gravados == 0) {
            return std::make_error_code(std::errc::io_error);
        }
        bytes.remove_prefix(static_cast<std::size_t>(gravados));
    }
    return {};
}

std::error_code truncar(descritor arquivo, std::uint64_t tamanho) {
    const errno_t erro = ::_chsize_s(arquivo, static_cast<__int64>(tamanho));
    return erro == 0 ? std::error_code{} : std::error_code{erro, std::generic_category()};
}

std::error_code sincronizar(descritor arquivo) {
    auto sistema = reinterpret_cast<HANDLE>(::_get_osfhandle(arquivo));
    if (sistema == INVALID_HANDLE_VALUE) {
        return std::make_error_code(std::errc::bad_file_descriptor);
    }
    return ::FlushFileBuffers(sistema) ? std::error_code{} : erro_do_windows();
}

std::error_code fechar(descritor arquivo) {
    return ::_close(arquivo) == 0 ? std::error_code{} : erro_do_sistema();
}

std::error_code substituir(const fs::path& origem, const fs::path& destino) {
    // Write-through returns only once the new name is on the disk.
    return ::MoveFileExW(origem.c_str(), destino.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? std::error_code{}
               : erro_do_windows();
}

std::error_code sincronizar_pasta(const fs::path&) {
    return {};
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

} // namespace quinzola::detalhe::sistema
