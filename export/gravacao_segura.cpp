#include "gravacao_segura.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <exception>
#include <new>
#include <random>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace quinzola::detalhe {

namespace {

constexpr int tentativas_de_nome = 100;

std::error_code erro_do_sistema() {
    return {errno, std::generic_category()};
}

std::uint64_t semente() {
    auto agora = static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
    try {
        std::random_device dispositivo;
        return (static_cast<std::uint64_t>(dispositivo()) << 32) ^ dispositivo() ^ agora;
    } catch (...) {
        // Some platforms have no entropy device; the name only has to be unlikely to clash.
        return agora;
    }
}

// Hidden and of fixed length, so a long target name cannot make it exceed the name limit.
fs::path nome_temporario(const fs::path& pasta) {
    thread_local std::mt19937_64 gerador{semente()};
    static constexpr char hex[] = "0123456789abcdef";
    std::string nome = ".quinzola-";
    auto valor = gerador();
    for (int i = 0; i < 16; ++i) {
        nome += hex[valor & 0xF];
        valor >>= 4;
    }
    nome += ".tmp";
    return pasta / nome;
}

// Whether this process may write to the existing file `caminho`.
bool pode_gravar(const fs::path& caminho) {
#ifdef _WIN32
    return _waccess(caminho.c_str(), 2) == 0;
#else
    return access(caminho.c_str(), W_OK) == 0;
#endif
}

// Exclusive creation: never reuses or truncates a file that someone else made.
std::FILE* criar_exclusivo(const fs::path& caminho) {
#ifdef _WIN32
    return _wfopen(caminho.c_str(), L"wbx");
#else
    return std::fopen(caminho.c_str(), "wbx");
#endif
}

void remover_silenciosamente(const fs::path& caminho) {
    std::error_code ignorado;
    fs::remove(caminho, ignorado);
}

std::optional<std::string> verificar_destino(const fs::path& destino, fs::path& pasta) {
    if (destino.empty() || !destino.has_filename()) {
        return "nenhum nome de arquivo foi indicado";
    }
    std::error_code erro;
    auto estado = fs::status(destino, erro);
    if (fs::is_directory(estado)) {
        return "o destino é uma pasta: " + texto_caminho(destino);
    }
    if (fs::exists(estado) && !fs::is_regular_file(estado)) {
        return "o destino não é um arquivo comum: " + texto_caminho(destino);
    }
    // A file protected against writing stays as it is, whichever format replaces it.
    if (fs::exists(estado) && !pode_gravar(destino)) {
        return "o arquivo " + texto_caminho(destino) + " está protegido contra gravação";
    }
    pasta = destino.parent_path();
    if (pasta.empty()) {
        pasta = ".";
    }
    auto estado_pasta = fs::status(pasta, erro);
    if (!fs::exists(estado_pasta)) {
        return "a pasta " + texto_caminho(pasta) + " não existe";
    }
    if (!fs::is_directory(estado_pasta)) {
        return texto_caminho(pasta) + " não é uma pasta";
    }
    return std::nullopt;
}

} // namespace

std::string texto_caminho(const fs::path& caminho) {
    try {
        auto utf8 = caminho.u8string();
        return std::string(utf8.begin(), utf8.end());
    } catch (...) {
        return "(caminho ilegível)";
    }
}

std::string descrever_erro(std::error_code erro) {
    using std::errc;
    if (erro == errc::permission_denied || erro == errc::operation_not_permitted) {
        return "permissão negada";
    }
    if (erro == errc::no_such_file_or_directory) {
        return "a pasta não existe";
    }
    if (erro == errc::not_a_directory) {
        return "parte do caminho não é uma pasta";
    }
    if (erro == errc::is_a_directory) {
        return "o destino é uma pasta";
    }
    if (erro == errc::no_space_on_device) {
        return "não há espaço livre no disco";
    }
    if (erro == errc::read_only_file_system) {
        return "o disco só permite leitura";
    }
    if (erro == errc::filename_too_long) {
        return "o nome do arquivo é longo demais";
    }
    if (erro == errc::device_or_resource_busy || erro == errc::text_file_busy) {
        return "o arquivo está em uso por outro programa";
    }
    if (erro == errc::too_many_files_open || erro == errc::too_many_files_open_in_system) {
        return "há arquivos abertos demais";
    }
    if (erro == errc::io_error) {
        return "erro de leitura ou gravação no disco";
    }
    if (erro == errc::not_enough_memory) {
        return "memória insuficiente";
    }
    if (erro == errc::cross_device_link) {
        return "o arquivo temporário ficou em outro disco";
    }
    return "erro do sistema " + std::to_string(erro.value()) + " (" + erro.message() + ")";
}

std::optional<std::string> gravar_substituindo(const fs::path& destino,
                                               const escritor_temporario& escrever) {
    fs::path temporario;
    std::FILE* arquivo = nullptr;
    try {
        // Saving through a link updates the file it points to and keeps the link.
        fs::path alvo = destino;
        std::error_code erro_link;
        if (fs::is_symlink(fs::symlink_status(destino, erro_link))) {
            auto resolvido = fs::canonical(destino, erro_link);
            if (!erro_link) {
                alvo = std::move(resolvido);
            }
        }

        fs::path pasta;
        if (auto motivo = verificar_destino(alvo, pasta)) {
            return motivo;
        }

        std::error_code erro_criacao;
        for (int tentativa = 0; tentativa < tentativas_de_nome && !arquivo; ++tentativa) {
            auto candidato = nome_temporario(pasta);
            errno = 0;
            arquivo = criar_exclusivo(candidato);
            if (arquivo) {
                temporario = std::move(candidato);
            } else {
                erro_criacao = erro_do_sistema();
                if (erro_criacao != std::errc::file_exists) {
                    break;
                }
            }
        }
        if (!arquivo) {
            return "não foi possível criar o arquivo em " + texto_caminho(pasta) + ": " +
                   descrever_erro(erro_criacao);
        }

        std::optional<std::string> motivo;
        try {
            motivo = escrever(arquivo, temporario);
        } catch (const std::bad_alloc&) {
            motivo = "memória insuficiente";
        } catch (const std::exception& e) {
            motivo = std::string("falha inesperada: ") + e.what();
        } catch (...) {
            motivo = "falha inesperada";
        }

        // Buffered bytes reach the disk only here, so a full disk shows up now.
        errno = 0;
        bool fechou = std::fclose(arquivo) == 0;
        arquivo = nullptr;
        if (!motivo && !fechou) {
            motivo = "não foi possível gravar " + texto_caminho(destino) + ": " +
                     descrever_erro(erro_do_sistema());
        }
        if (motivo) {
            remover_silenciosamente(temporario);
            return motivo;
        }

        // Saving over a file keeps who may read it; set only now, since the writers reopen the
        // temporary file by name.
        std::error_code ignorado;
        if (fs::is_regular_file(alvo, ignorado)) {
            fs::permissions(temporario, fs::status(alvo, ignorado).permissions(), ignorado);
        }

        std::error_code erro_troca;
        fs::rename(temporario, alvo, erro_troca);
        if (erro_troca) {
            remover_silenciosamente(temporario);
            return "não foi possível substituir " + texto_caminho(destino) + ": " +
                   descrever_erro(erro_troca);
        }
        return std::nullopt;
    } catch (...) {
        if (arquivo) {
            std::fclose(arquivo);
        }
        if (!temporario.empty()) {
            remover_silenciosamente(temporario);
        }
        return "falha inesperada ao gravar o arquivo";
    }
}

} // namespace quinzola::detalhe
