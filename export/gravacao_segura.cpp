#include "gravacao_segura.h"
#include "arquivo_sistema.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <random>

namespace fs = std::filesystem;

namespace quinzola::detalhe {

namespace {

constexpr int tentativas_de_nome = 100;

// A path quoted in a message keeps this many characters at most, its middle given up: the start
// says where, the end says which file. Two of them and the longest reason fit in the message.
constexpr std::size_t maximo_caminho_na_mensagem = 70;

// Where a UTF-8 character begins.
bool inicio_de_caractere(char c) {
    return (static_cast<unsigned char>(c) & 0xC0u) != 0x80u;
}

std::size_t caracteres(std::string_view texto) {
    std::size_t n = 0;
    for (const char c : texto) {
        n += inicio_de_caractere(c) ? 1 : 0;
    }
    return n;
}

// The byte where the character numbered `k` (from 0) begins, or the end.
std::size_t byte_do_caractere(std::string_view texto, std::size_t k) {
    for (std::size_t i = 0; i < texto.size(); ++i) {
        if (inicio_de_caractere(texto[i]) && k-- == 0) {
            return i;
        }
    }
    return texto.size();
}

std::string caminho_na_mensagem(const fs::path& caminho) {
    const std::string inteiro = texto_caminho(caminho);
    const std::size_t total = caracteres(inteiro);
    if (total <= maximo_caminho_na_mensagem) {
        return inteiro;
    }
    const std::size_t fim = (maximo_caminho_na_mensagem - 1) / 2;
    const std::size_t inicio = maximo_caminho_na_mensagem - 1 - fim;
    return inteiro.substr(0, byte_do_caractere(inteiro, inicio)) + "…" +
           inteiro.substr(byte_do_caractere(inteiro, total - fim));
}

// The whole message within its limit, cut at its end should a system's reason be very long.
std::string dentro_do_limite(std::string mensagem) {
    if (caracteres(mensagem) <= maximo_mensagem_gravacao) {
        return mensagem;
    }
    mensagem.resize(byte_do_caractere(mensagem, maximo_mensagem_gravacao - 1));
    return mensagem + "…";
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
        return "o destino é uma pasta: " + caminho_na_mensagem(destino);
    }
    if (fs::exists(estado) && !fs::is_regular_file(estado)) {
        return "o destino não é um arquivo comum: " + caminho_na_mensagem(destino);
    }
    // A file protected against writing stays as it is, whichever format replaces it.
    if (fs::exists(estado) && !sistema::pode_gravar(destino)) {
        return "o arquivo " + caminho_na_mensagem(destino) + " está protegido contra gravação";
    }
    pasta = destino.parent_path();
    if (pasta.empty()) {
        pasta = ".";
    }
    auto estado_pasta = fs::status(pasta, erro);
    if (!fs::exists(estado_pasta)) {
        return "a pasta " + caminho_na_mensagem(pasta) + " não existe";
    }
    if (!fs::is_directory(estado_pasta)) {
        return caminho_na_mensagem(pasta) + " não é uma pasta";
    }
    return std::nullopt;
}

constexpr int maximo_de_ligacoes = 40; // as the system itself allows

// Follows a chain of symbolic links to the name that holds the data, which may not exist yet.
std::optional<std::string> seguir_ligacoes(const fs::path& destino, fs::path& alvo) {
    alvo = destino;
    for (int passo = 0; passo <= maximo_de_ligacoes; ++passo) {
        std::error_code erro;
        auto estado = fs::symlink_status(alvo, erro);
        if (estado.type() == fs::file_type::not_found) {
            return std::nullopt;
        }
        if (erro) {
            return "não foi possível examinar " + caminho_na_mensagem(alvo) + ": " +
                   descrever_erro(erro);
        }
        if (!fs::is_symlink(estado)) {
            return std::nullopt;
        }
        auto apontado = fs::read_symlink(alvo, erro);
        if (erro) {
            return "não foi possível ler a ligação " + caminho_na_mensagem(alvo) + ": " +
                   descrever_erro(erro);
        }
        // A relative link is read from the link's own folder.
        alvo = apontado.is_absolute() ? apontado : alvo.parent_path() / apontado;
    }
    return "a ligação " + caminho_na_mensagem(destino) + ": " +
           descrever_erro(std::make_error_code(std::errc::too_many_symbolic_link_levels));
}

class etapas {
public:
    explicit etapas(const observador_gravacao* observador) : observador_(observador) {}

    template <typename Acao>
    std::error_code executar(etapa_gravacao etapa, const fs::path& sobre, Acao&& acao) const {
        if (observador_ && observador_->antes_de) {
            if (auto falha = observador_->antes_de(etapa, sobre)) {
                if (etapa == etapa_gravacao::fechar) {
                    // A failing close() still releases the descriptor.
                    acao();
                }
                return falha;
            }
        }
        return acao();
    }

private:
    const observador_gravacao* observador_;
};

// Syncs the file unless an earlier step failed, then closes it whatever happened before.
std::error_code sincronizar_e_fechar(const etapas& passos, const fs::path& sobre,
                                     sistema::descritor arquivo, std::error_code erro) {
    if (!erro) {
        erro = passos.executar(etapa_gravacao::sincronizar_arquivo, sobre,
                               [&] { return sistema::sincronizar(arquivo); });
    }
    if (erro) {
        sistema::fechar(arquivo);
        return erro;
    }
    return passos.executar(etapa_gravacao::fechar, sobre, [&] { return sistema::fechar(arquivo); });
}

// The folder refuses new files but the file itself may be written: overwrite it, as a program
// that saves in place would. The content is whole in memory already, so only the disk can fail.
// What was refused before the file was written in place: a new file in its folder, or the
// replacement of the file itself.
enum class recusa { pasta, substituicao };

std::optional<std::string> gravar_no_lugar(const fs::path& destino, const fs::path& alvo,
                                           std::string_view conteudo, const etapas& passos,
                                           recusa recusada, std::error_code erro_recusa) {
    sistema::descritor arquivo = -1;
    if (auto erro = passos.executar(etapa_gravacao::abrir_no_lugar, alvo,
                                    [&] { return sistema::abrir_existente(alvo, arquivo); })) {
        if (recusada == recusa::substituicao) {
            return "não foi possível substituir " + caminho_na_mensagem(destino) +
                   " nem gravar nele: " + descrever_erro(erro_recusa);
        }
        return "não foi possível gravar na pasta " + caminho_na_mensagem(alvo.parent_path()) +
               " nem no arquivo " + caminho_na_mensagem(destino) + ": " +
               descrever_erro(erro_recusa);
    }
    // Until the first byte goes out the file is intact; afterwards a failure may leave it mixed.
    if (auto erro = passos.executar(etapa_gravacao::reservar_espaco, alvo, [&] {
            return sistema::reservar_espaco(arquivo, conteudo.size());
        })) {
        sistema::fechar(arquivo);
        return "não foi possível gravar " + caminho_na_mensagem(destino) + ": " +
               descrever_erro(erro) + "; o arquivo não foi alterado";
    }
    std::error_code erro = passos.executar(etapa_gravacao::gravar, alvo,
                                           [&] { return sistema::gravar_tudo(arquivo, conteudo); });
    if (!erro) {
        erro = passos.executar(etapa_gravacao::truncar, alvo,
                               [&] { return sistema::truncar(arquivo, conteudo.size()); });
    }
    erro = sincronizar_e_fechar(passos, alvo, arquivo, erro);
    if (erro) {
        return "a gravação de " + caminho_na_mensagem(destino) +
               " falhou no meio: " + descrever_erro(erro) +
               "; o arquivo pode ter ficado incompleto";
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
    struct descricao {
        errc codigo;
        const char* texto;
    };
    static constexpr descricao descricoes[] = {
        {errc::permission_denied, "permissão negada"},
        {errc::operation_not_permitted, "permissão negada"},
        {errc::no_such_file_or_directory, "a pasta não existe"},
        {errc::not_a_directory, "parte do caminho não é uma pasta"},
        {errc::is_a_directory, "o destino é uma pasta"},
        {errc::no_space_on_device, "não há espaço livre no disco"},
        {errc::read_only_file_system, "o disco só permite leitura"},
        {errc::filename_too_long, "o nome do arquivo é longo demais"},
        {errc::device_or_resource_busy, "o arquivo está em uso por outro programa"},
        {errc::text_file_busy, "o arquivo está em uso por outro programa"},
        {errc::too_many_files_open, "há arquivos abertos demais"},
        {errc::too_many_files_open_in_system, "há arquivos abertos demais"},
        {errc::io_error, "erro de leitura ou gravação no disco"},
        {errc::not_enough_memory, "memória insuficiente"},
        {errc::too_many_symbolic_link_levels, "ligações simbólicas em excesso ou em ciclo"},
        {errc::cross_device_link, "o arquivo temporário ficou em outro disco"},
    };
    for (const auto& d : descricoes) {
        if (erro == d.codigo) {
            return d.texto;
        }
    }
    return "erro do sistema " + std::to_string(erro.value()) + " (" + erro.message() + ")";
}

namespace {

std::optional<std::string> gravar(const fs::path& destino, std::string_view conteudo,
                                  const observador_gravacao* observador) {
    fs::path temporario;
    sistema::descritor arquivo = -1;
    try {
        const etapas passos(observador);
        // Saving through a link updates the file it names and keeps the link.
        fs::path alvo;
        if (auto motivo = seguir_ligacoes(destino, alvo)) {
            return motivo;
        }
        fs::path pasta;
        if (auto motivo = verificar_destino(alvo, pasta)) {
            return motivo;
        }
        std::error_code erro_leitura;
        const auto anterior = sistema::ler_dono_e_modo(alvo, erro_leitura);
        if (erro_leitura) {
            return "não foi possível examinar " + caminho_na_mensagem(destino) + ": " +
                   descrever_erro(erro_leitura);
        }

        std::error_code erro_criacao;
        for (int tentativa = 0; tentativa < tentativas_de_nome && arquivo < 0; ++tentativa) {
            auto candidato = nome_temporario(pasta);
            erro_criacao = passos.executar(etapa_gravacao::criar_temporario, candidato, [&] {
                return sistema::criar_exclusivo(candidato, anterior, arquivo);
            });
            if (!erro_criacao) {
                temporario = std::move(candidato);
            } else if (erro_criacao != std::errc::file_exists) {
                break;
            }
        }
        if (arquivo < 0) {
            if (anterior.existe && (erro_criacao == std::errc::permission_denied ||
                                    erro_criacao == std::errc::operation_not_permitted)) {
                return gravar_no_lugar(destino, alvo, conteudo, passos, recusa::pasta,
                                       erro_criacao);
            }
            return "não foi possível criar o arquivo em " + caminho_na_mensagem(pasta) + ": " +
                   descrever_erro(erro_criacao);
        }

        // From here on the new file is reached only through this descriptor, never by its name
        // again, so a link someone puts at that name cannot send the content elsewhere.
        std::error_code erro = passos.executar(etapa_gravacao::ajustar_permissoes, temporario, [&] {
            return sistema::ajustar_dono_e_modo(arquivo, anterior);
        });
        if (!erro) {
            erro = passos.executar(etapa_gravacao::gravar, temporario,
                                   [&] { return sistema::gravar_tudo(arquivo, conteudo); });
        }
        // Synced before the rename: otherwise a power cut could leave an empty file in its place.
        erro = sincronizar_e_fechar(passos, temporario, arquivo, erro);
        arquivo = -1;
        if (erro) {
            remover_silenciosamente(temporario);
            return "não foi possível gravar " + caminho_na_mensagem(destino) + ": " +
                   descrever_erro(erro);
        }

        if (auto erro_troca = passos.executar(etapa_gravacao::substituir, temporario, [&] {
                return sistema::substituir(temporario, alvo);
            })) {
            remover_silenciosamente(temporario);
            // In a folder with the sticky bit (such as /tmp) only a file's owner may replace it,
            // though others may write to it: the file is then written in place, as in a locked
            // folder.
            if (anterior.existe && (erro_troca == std::errc::operation_not_permitted ||
                                    erro_troca == std::errc::permission_denied)) {
                return gravar_no_lugar(destino, alvo, conteudo, passos, recusa::substituicao,
                                       erro_troca);
            }
            return "não foi possível substituir " + caminho_na_mensagem(destino) + ": " +
                   descrever_erro(erro_troca);
        }
        temporario.clear();

        auto erro_pasta = passos.executar(etapa_gravacao::sincronizar_pasta, pasta,
                                          [&] { return sistema::sincronizar_pasta(pasta); });
        // A folder one may write but not list cannot be opened to sync it, and some file
        // systems cannot sync folders at all; the content itself is on the disk either way.
        if (erro_pasta && erro_pasta != std::errc::permission_denied &&
            erro_pasta != std::errc::invalid_argument) {
            return "o arquivo " + caminho_na_mensagem(destino) +
                   " foi gravado, mas o disco não confirmou a troca: " + descrever_erro(erro_pasta);
        }
        return std::nullopt;
    } catch (...) {
        if (arquivo >= 0) {
            sistema::fechar(arquivo);
        }
        if (!temporario.empty()) {
            remover_silenciosamente(temporario);
        }
        return "falha inesperada ao gravar o arquivo";
    }
}

} // namespace

std::optional<std::string> gravar_substituindo(const fs::path& destino, std::string_view conteudo,
                                               const observador_gravacao* observador) {
    auto motivo = gravar(destino, conteudo, observador);
    if (!motivo) {
        return motivo;
    }
    try {
        return dentro_do_limite(std::move(*motivo));
    } catch (...) {
        return "falha inesperada ao gravar o arquivo";
    }
}

} // namespace quinzola::detalhe
