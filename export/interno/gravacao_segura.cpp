#include "gravacao_segura.h"

#include "arquivo_sistema.h"
#include "common/texto.h"
#include "export/exportar.h"
#include "textos_gravacao.h"

#include <chrono>
#include <cstdint>
#include <random>
#include <utility>

namespace fs = std::filesystem;

namespace quinzola::interno {

namespace {

constexpr int TENTATIVAS_DE_NOME = 100;

constexpr int MAXIMO_DE_LIGACOES = 40; // as the system itself allows

[[noreturn]] void falhar(const std::string& motivo) {
    throw ErroGravacao(motivo);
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
    static constexpr char HEX[] = "0123456789abcdef";
    std::string nome = ".quinzola-";
    auto valor = gerador();
    for (int i = 0; i < 16; ++i) {
        nome += HEX[valor & 0xF];
        valor >>= 4;
    }
    nome += ".tmp";
    return pasta / nome;
}

void remover_silenciosamente(const fs::path& caminho) {
    std::error_code ignorado;
    fs::remove(caminho, ignorado);
}

// The folder the file goes to, once the target is one a save may replace.
fs::path verificar_destino(const fs::path& destino) {
    if (destino.empty() || !destino.has_filename()) {
        falhar(textos::SEM_NOME);
    }
    std::error_code erro;
    auto estado = fs::status(destino, erro);
    if (fs::is_directory(estado)) {
        falhar(textos::destino_pasta(destino));
    }
    if (fs::exists(estado) && !fs::is_regular_file(estado)) {
        falhar(textos::destino_incomum(destino));
    }
    // A file protected against writing stays as it is, whichever format replaces it.
    if (fs::exists(estado) && !sistema::pode_gravar(destino)) {
        falhar(textos::protegido(destino));
    }
    fs::path pasta = destino.parent_path();
    if (pasta.empty()) {
        pasta = ".";
    }
    auto estado_pasta = fs::status(pasta, erro);
    if (!fs::exists(estado_pasta)) {
        falhar(textos::pasta_inexistente(pasta));
    }
    if (!fs::is_directory(estado_pasta)) {
        falhar(textos::nao_e_pasta(pasta));
    }
    return pasta;
}

// Follows a chain of symbolic links to the name that holds the data, which may not exist yet.
fs::path seguir_ligacoes(const fs::path& destino) {
    fs::path alvo = destino;
    for (int passo = 0; passo <= MAXIMO_DE_LIGACOES; ++passo) {
        std::error_code erro;
        auto estado = fs::symlink_status(alvo, erro);
        if (estado.type() == fs::file_type::not_found) {
            return alvo;
        }
        if (erro) {
            falhar(textos::nao_examinado(alvo, erro));
        }
        if (!fs::is_symlink(estado)) {
            return alvo;
        }
        // The save resolves links itself, so the system's own guard never sees them: another
        // user's link planted in a shared folder would send the save to a file of the player's.
        if (!sistema::ligacao_seguivel(alvo)) {
            falhar(textos::ligacao_alheia(alvo));
        }
        auto apontado = fs::read_symlink(alvo, erro);
        if (erro) {
            falhar(textos::ligacao_ilegivel(alvo, erro));
        }
        // A relative link is read from the link's own folder.
        alvo = apontado.is_absolute() ? apontado : alvo.parent_path() / apontado;
    }
    falhar(textos::ligacao_em_ciclo(
        destino, std::make_error_code(std::errc::too_many_symbolic_link_levels)));
}

class Etapas {
public:
    explicit Etapas(const ObservadorGravacao* observador) : observador_(observador) {}

    template <typename Acao>
    std::error_code executar(EtapaGravacao etapa, const fs::path& sobre, Acao&& acao) const {
        if (observador_ && observador_->antes_de) {
            if (auto falha = observador_->antes_de(etapa, sobre)) {
                if (etapa == EtapaGravacao::FECHAR) {
                    // A failing close() still releases the descriptor.
                    acao();
                }
                return falha;
            }
        }
        return acao();
    }

    // Windows' replace call as a test gives it, if it does.
    const sistema::TrocaDoWindows* troca_simulada() const {
        return observador_ ? &observador_->troca_do_windows : nullptr;
    }

private:
    const ObservadorGravacao* observador_;
};

// A descriptor of the save's, closed on the way out unless it was handed on.
class ArquivoAberto {
public:
    ArquivoAberto() = default;
    ~ArquivoAberto() {
        if (descritor_ != sistema::SEM_ARQUIVO) {
            sistema::fechar(descritor_);
        }
    }
    ArquivoAberto(const ArquivoAberto&) = delete;
    ArquivoAberto& operator=(const ArquivoAberto&) = delete;

    sistema::Descritor& descritor() { return descritor_; }
    bool aberto() const { return descritor_ != sistema::SEM_ARQUIVO; }
    // For the last steps, which close it themselves.
    sistema::Descritor soltar() { return std::exchange(descritor_, sistema::SEM_ARQUIVO); }

private:
    sistema::Descritor descritor_ = sistema::SEM_ARQUIVO;
};

// The new file beside the target, removed on the way out unless it took the target's name.
class Temporario {
public:
    Temporario() = default;
    ~Temporario() { remover(); }
    Temporario(const Temporario&) = delete;
    Temporario& operator=(const Temporario&) = delete;

    const fs::path& caminho() const { return caminho_; }
    void tomar(fs::path caminho) { caminho_ = std::move(caminho); }
    void remover() {
        if (!caminho_.empty()) {
            remover_silenciosamente(std::exchange(caminho_, {}));
        }
    }
    void entregue() { caminho_.clear(); }

private:
    fs::path caminho_;
};

// Syncs the file unless an earlier step failed, then closes it whatever happened before.
std::error_code sincronizar_e_fechar(const Etapas& passos, const fs::path& sobre,
                                     sistema::Descritor arquivo, std::error_code erro) {
    if (!erro) {
        erro = passos.executar(EtapaGravacao::SINCRONIZAR_ARQUIVO, sobre,
                               [&] { return sistema::sincronizar(arquivo); });
    }
    if (erro) {
        sistema::fechar(arquivo);
        return erro;
    }
    return passos.executar(EtapaGravacao::FECHAR, sobre, [&] { return sistema::fechar(arquivo); });
}

// A refusal that writing the file in place may get round, where the file itself may be written.
bool recusa_de_permissao(std::error_code erro) {
    return erro == std::errc::permission_denied || erro == std::errc::operation_not_permitted;
}

// What was refused before the file was written in place: a new file in its folder, or the
// replacement of the file itself.
enum class Recusa { PASTA, SUBSTITUICAO };

// The folder refuses new files but the file itself may be written: overwrite it, as a program
// that saves in place would. The content is whole in memory already, so only the disk can fail.
void gravar_no_lugar(const fs::path& destino, const fs::path& alvo, std::string_view conteudo,
                     const Etapas& passos, Recusa recusada, std::error_code erro_recusa) {
    ArquivoAberto arquivo;
    if (auto erro_abertura = passos.executar(EtapaGravacao::ABRIR_NO_LUGAR, alvo, [&] {
            return sistema::abrir_existente(alvo, arquivo.descritor());
        })) {
        // The file itself held by another program is what the player can act on.
        if (erro_abertura == std::errc::device_or_resource_busy) {
            falhar(textos::nao_gravado(destino, erro_abertura));
        }
        if (recusada == Recusa::SUBSTITUICAO) {
            falhar(textos::nem_substituido_nem_gravado(destino, erro_recusa));
        }
        falhar(textos::nem_pasta_nem_arquivo(alvo.parent_path(), destino, erro_recusa));
    }
    // Until the first byte goes out the file is intact; afterwards a failure may leave it mixed.
    if (auto erro = passos.executar(EtapaGravacao::RESERVAR_ESPACO, alvo, [&] {
            return sistema::reservar_espaco(arquivo.descritor(), conteudo.size());
        })) {
        falhar(textos::sem_espaco_reservado(destino, erro));
    }
    std::error_code erro = passos.executar(EtapaGravacao::GRAVAR, alvo, [&] {
        return sistema::gravar_tudo(arquivo.descritor(), conteudo);
    });
    if (!erro) {
        erro = passos.executar(EtapaGravacao::TRUNCAR, alvo, [&] {
            return sistema::truncar(arquivo.descritor(), conteudo.size());
        });
    }
    erro = sincronizar_e_fechar(passos, alvo, arquivo.soltar(), erro);
    if (erro) {
        falhar(textos::falhou_no_meio(destino, erro));
    }
}

// The earlier file's owners and rights, for its replacement to keep.
sistema::DonoEModo ler_anterior(const fs::path& destino, const fs::path& alvo) {
    std::error_code erro;
    auto anterior = sistema::ler_dono_e_modo(alvo, erro);
    if (erro) {
        falhar(textos::nao_examinado(destino, erro));
    }
    return anterior;
}

// Opens a new file beside the target under a name no one holds; when none could be made, the
// error of the last try.
std::error_code criar_temporario(const Etapas& passos, const fs::path& pasta,
                                 const sistema::DonoEModo& anterior, Temporario& temporario,
                                 ArquivoAberto& arquivo) {
    std::error_code erro;
    for (int tentativa = 0; tentativa < TENTATIVAS_DE_NOME; ++tentativa) {
        auto candidato = nome_temporario(pasta);
        erro = passos.executar(EtapaGravacao::CRIAR_TEMPORARIO, candidato, [&] {
            return sistema::criar_exclusivo(candidato, anterior, arquivo.descritor());
        });
        if (!erro) {
            temporario.tomar(std::move(candidato));
            return {};
        }
        if (erro != std::errc::file_exists) {
            break;
        }
    }
    return erro;
}

// The content into the new file, which is from here on reached only through its descriptor, never
// by its name again, so a link someone puts at that name cannot send the content elsewhere.
void gravar_temporario(const fs::path& destino, std::string_view conteudo, const Etapas& passos,
                       const sistema::DonoEModo& anterior, const Temporario& temporario,
                       ArquivoAberto& arquivo) {
    std::error_code erro =
        passos.executar(EtapaGravacao::AJUSTAR_PERMISSOES, temporario.caminho(), [&] {
            return sistema::ajustar_dono_e_modo(arquivo.descritor(), anterior);
        });
    if (!erro) {
        erro = passos.executar(EtapaGravacao::GRAVAR, temporario.caminho(),
                               [&] { return sistema::gravar_tudo(arquivo.descritor(), conteudo); });
    }
    // Synced before the rename: otherwise a power cut could leave an empty file in its place.
    erro = sincronizar_e_fechar(passos, temporario.caminho(), arquivo.soltar(), erro);
    if (erro) {
        falhar(textos::nao_gravado(destino, erro));
    }
}

// The new file takes the target's name; the refusal when it could not, the new file then gone.
// Where the system lost the target's name on the way and the new file could not take it either,
// the new file alone holds the bets: it stays, and the player is told its name.
std::error_code trocar_pelo_temporario(const fs::path& destino, const fs::path& alvo,
                                       const Etapas& passos, Temporario& temporario) {
    bool mantido = false;
    const auto erro = passos.executar(EtapaGravacao::SUBSTITUIR, temporario.caminho(), [&] {
        return sistema::substituir(temporario.caminho(), alvo, mantido, passos.troca_simulada());
    });
    if (!erro) {
        temporario.entregue();
        return {};
    }
    if (mantido) {
        const fs::path guardado = temporario.caminho();
        temporario.entregue();
        falhar(textos::novo_fora_do_lugar(destino, erro, guardado));
    }
    temporario.remover();
    return erro;
}

// The rename made durable: the folder's list of names synced.
void confirmar_troca(const fs::path& destino, const fs::path& pasta, const Etapas& passos) {
    const auto erro = passos.executar(EtapaGravacao::SINCRONIZAR_PASTA, pasta,
                                      [&] { return sistema::sincronizar_pasta(pasta); });
    // A folder one may write but not list cannot be opened to sync it, and some file systems
    // cannot sync folders at all; the content itself is on the disk either way.
    if (erro && erro != std::errc::permission_denied && erro != std::errc::invalid_argument) {
        falhar(textos::troca_nao_confirmada(destino, erro));
    }
}

} // namespace

std::string texto_caminho(const fs::path& caminho) {
    try {
        auto utf8 = caminho.u8string();
        return std::string(utf8.begin(), utf8.end());
    } catch (...) {
        return textos::CAMINHO_ILEGIVEL;
    }
}

std::string caminho_na_mensagem(const fs::path& caminho) {
    return trecho_no_meio(texto_caminho(caminho), MAX_CAMINHO_NA_MENSAGEM);
}

std::string descrever_erro(std::error_code erro) {
    using std::errc;
    struct Descricao {
        errc codigo;
        const char* texto;
    };
    static constexpr Descricao DESCRICOES[] = {
        {errc::permission_denied, textos::PERMISSAO_NEGADA},
        {errc::operation_not_permitted, textos::PERMISSAO_NEGADA},
        {errc::no_such_file_or_directory, textos::PASTA_INEXISTENTE},
        {errc::not_a_directory, textos::CAMINHO_SEM_PASTA},
        {errc::is_a_directory, textos::DESTINO_PASTA},
        {errc::no_space_on_device, textos::DISCO_CHEIO},
        {errc::read_only_file_system, textos::SO_LEITURA},
        {errc::filename_too_long, textos::NOME_LONGO},
        {errc::device_or_resource_busy, textos::ARQUIVO_ABERTO},
        {errc::text_file_busy, textos::ARQUIVO_ABERTO},
        {errc::too_many_files_open, textos::ABERTOS_DEMAIS},
        {errc::too_many_files_open_in_system, textos::ABERTOS_DEMAIS},
        {errc::io_error, textos::ERRO_DE_DISCO},
        {errc::not_enough_memory, textos::SEM_MEMORIA},
        {errc::too_many_symbolic_link_levels, textos::LIGACOES_EM_CICLO},
        {errc::cross_device_link, textos::OUTRO_DISCO},
    };
    for (const auto& d : DESCRICOES) {
        if (erro == d.codigo) {
            return d.texto;
        }
    }
    // The system's own text is English prose; the player gets its code to quote.
    return textos::erro_do_sistema(erro.value());
}

void gravar_substituindo(const fs::path& destino, std::string_view conteudo,
                         const ObservadorGravacao* observador) {
    const Etapas passos(observador);
    // Saving through a link updates the file it names and keeps the link.
    const fs::path alvo = seguir_ligacoes(destino);
    const fs::path pasta = verificar_destino(alvo);
    const sistema::DonoEModo anterior = ler_anterior(destino, alvo);

    // Declared in this order, so the descriptor is closed before the file is removed.
    Temporario temporario;
    ArquivoAberto arquivo;
    const auto erro_criacao = criar_temporario(passos, pasta, anterior, temporario, arquivo);
    if (!arquivo.aberto()) {
        if (!anterior.existe || !recusa_de_permissao(erro_criacao)) {
            falhar(textos::nao_criado(pasta, erro_criacao));
        }
        gravar_no_lugar(destino, alvo, conteudo, passos, Recusa::PASTA, erro_criacao);
        return;
    }
    gravar_temporario(destino, conteudo, passos, anterior, temporario, arquivo);

    if (const auto erro_troca = trocar_pelo_temporario(destino, alvo, passos, temporario)) {
        // In a folder with the sticky bit (such as /tmp) only a file's owner may replace it,
        // though others may write to it: the file is then written in place, as in a locked
        // folder.
        if (!anterior.existe || !recusa_de_permissao(erro_troca)) {
            falhar(textos::nao_substituido(destino, erro_troca));
        }
        gravar_no_lugar(destino, alvo, conteudo, passos, Recusa::SUBSTITUICAO, erro_troca);
        return;
    }
    confirmar_troca(destino, pasta, passos);
}

} // namespace quinzola::interno
