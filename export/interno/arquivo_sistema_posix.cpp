#include "arquivo_sistema.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace quinzola::interno::sistema {

namespace {

constexpr unsigned BITS_DE_PERMISSAO = 0777;
constexpr unsigned MODO_DE_ARQUIVO_NOVO = 0666; // the user's umask narrows it, as for any program

std::error_code erro_do_sistema() {
    return {errno, std::generic_category()};
}

// The group's members get no more than everyone else, for while the group is not the earlier one.
unsigned sem_privilegio_de_grupo(unsigned modo) {
    const unsigned outros = modo & 07;
    return (modo & ~070u) | ((modo & 070u) & (outros << 3));
}

} // namespace

DonoEModo ler_dono_e_modo(const fs::path& caminho, std::error_code& erro) {
    erro.clear();
    struct stat dados {};
    if (::stat(caminho.c_str(), &dados) != 0) {
        if (errno != ENOENT) {
            erro = erro_do_sistema();
        }
        return {};
    }
    DonoEModo anterior;
    anterior.existe = true;
    anterior.modo = static_cast<unsigned>(dados.st_mode) & BITS_DE_PERMISSAO;
    anterior.dono = static_cast<std::int64_t>(dados.st_uid);
    anterior.grupo = static_cast<std::int64_t>(dados.st_gid);
    return anterior;
}

std::error_code criar_exclusivo(const fs::path& caminho, const DonoEModo& anterior,
                                Descritor& arquivo) {
    // The umask can only narrow this further.
    const unsigned modo =
        anterior.existe ? sem_privilegio_de_grupo(anterior.modo) : MODO_DE_ARQUIVO_NOVO;
    arquivo = ::open(caminho.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                     static_cast<mode_t>(modo));
    return arquivo < 0 ? erro_do_sistema() : std::error_code{};
}

std::error_code ajustar_dono_e_modo(Descritor arquivo, const DonoEModo& anterior) {
    if (!anterior.existe) {
        return {};
    }
    struct stat dados {};
    if (::fstat(arquivo, &dados) != 0) {
        return erro_do_sistema();
    }
    const auto dono = static_cast<uid_t>(anterior.dono);
    const auto grupo = static_cast<gid_t>(anterior.grupo);
    if (dados.st_uid != dono || dados.st_gid != grupo) {
        // Only the administrator may give a file away; anyone may pick a group they are in.
        if (::fchown(arquivo, dono, grupo) != 0) {
            (void)::fchown(arquivo, static_cast<uid_t>(-1), grupo);
        }
        if (::fstat(arquivo, &dados) != 0) {
            return erro_do_sistema();
        }
    }
    const unsigned modo =
        dados.st_gid == grupo ? anterior.modo : sem_privilegio_de_grupo(anterior.modo);
    return ::fchmod(arquivo, static_cast<mode_t>(modo)) == 0 ? std::error_code{}
                                                             : erro_do_sistema();
}

std::error_code abrir_existente(const fs::path& caminho, Descritor& arquivo) {
    // Non-blocking, so a FIFO put at that name since it was checked cannot hold the save.
    arquivo = ::open(caminho.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (arquivo < 0) {
        return erro_do_sistema();
    }
    std::error_code erro;
    struct stat estado {};
    if (::fstat(arquivo, &estado) != 0) {
        erro = erro_do_sistema();
    } else if (!S_ISREG(estado.st_mode)) {
        erro = std::make_error_code(std::errc::invalid_argument);
    } else if (const int modos = ::fcntl(arquivo, F_GETFL);
               modos < 0 || ::fcntl(arquivo, F_SETFL, modos & ~O_NONBLOCK) != 0) {
        erro = erro_do_sistema();
    }
    if (erro) {
        ::close(arquivo);
        arquivo = SEM_ARQUIVO;
    }
    return erro;
}

std::error_code reservar_espaco(Descritor arquivo, std::uint64_t tamanho) {
#if defined(__linux__) && defined(FALLOC_FL_KEEP_SIZE)
    if (tamanho == 0) {
        return {};
    }
    if (::fallocate(arquivo, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(tamanho)) != 0) {
        // Some file systems cannot reserve ahead; the write itself will then tell.
        if (errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL) {
            return {};
        }
        return erro_do_sistema();
    }
#else
    (void)arquivo;
    (void)tamanho;
#endif
    return {};
}

std::error_code gravar_parte(Descritor arquivo, std::string_view bytes, std::size_t& gravados) {
    for (;;) {
        const ssize_t escritos = ::write(arquivo, bytes.data(), bytes.size());
        if (escritos >= 0) {
            gravados = static_cast<std::size_t>(escritos);
            return {};
        }
        if (errno != EINTR) {
            return erro_do_sistema();
        }
    }
}

std::error_code truncar(Descritor arquivo, std::uint64_t tamanho) {
    while (::ftruncate(arquivo, static_cast<off_t>(tamanho)) != 0) {
        if (errno != EINTR) {
            return erro_do_sistema();
        }
    }
    return {};
}

std::error_code sincronizar(Descritor arquivo) {
    while (::fsync(arquivo) != 0) {
        if (errno != EINTR) {
            return erro_do_sistema();
        }
    }
    return {};
}

std::error_code fechar(Descritor arquivo) {
    // After EINTR the descriptor is already released on Linux; closing again could hit another.
    if (::close(arquivo) != 0 && errno != EINTR) {
        return erro_do_sistema();
    }
    return {};
}

std::error_code substituir(const fs::path& origem, const fs::path& destino, bool& origem_mantida,
                           const TrocaDoWindows*) {
    // A failed rename changes neither name.
    origem_mantida = false;
    return ::rename(origem.c_str(), destino.c_str()) == 0 ? std::error_code{} : erro_do_sistema();
}

std::error_code sincronizar_pasta(const fs::path& pasta) {
    const int aberta = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (aberta < 0) {
        return erro_do_sistema();
    }
    auto erro = sincronizar(aberta);
    ::close(aberta);
    return erro;
}

bool ligacao_seguivel(const fs::path& ligacao) {
    fs::path pasta = ligacao.parent_path();
    if (pasta.empty()) {
        pasta = ".";
    }
    struct stat dados_ligacao {};
    struct stat dados_pasta {};
    if (::lstat(ligacao.c_str(), &dados_ligacao) != 0 || ::stat(pasta.c_str(), &dados_pasta) != 0) {
        return false;
    }
    const bool compartilhada =
        (dados_pasta.st_mode & S_ISVTX) != 0 && (dados_pasta.st_mode & S_IWOTH) != 0;
    return !compartilhada || dados_ligacao.st_uid == ::geteuid() ||
           dados_ligacao.st_uid == dados_pasta.st_uid;
}

bool pode_gravar(const fs::path& caminho) {
    return ::access(caminho.c_str(), W_OK) == 0;
}

std::error_code criar_pasta_privada(const fs::path& dentro_de, fs::path& criada) {
    std::string modelo = (dentro_de / "quinzola-XXXXXX").native();
    std::vector<char> nome(modelo.begin(), modelo.end());
    nome.push_back('\0');
    // mkdtemp makes the folder with mode 0700 under a name no one can guess.
    if (!::mkdtemp(nome.data())) {
        return erro_do_sistema();
    }
    criada = fs::path(nome.data());
    return {};
}

} // namespace quinzola::interno::sistema
