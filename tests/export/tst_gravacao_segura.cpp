#include "apoio_exportar.h"
#include "arquivo_sistema.h"
#include "common/texto.h"
#include "como_usuario_comum.h"
#include "export/exportar.h"
#include "gravacao_segura.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using quinzola::interno::EtapaGravacao;
using quinzola::interno::gravar_substituindo;
using quinzola::interno::ObservadorGravacao;

Q_DECLARE_METATYPE(EtapaGravacao)

namespace {

// The save of the given format: the reason it failed, or nothing.
std::optional<std::string> salvar(const QString& formato, const fs::path& destino) {
    const auto jogos = apoio::jogos_de_teste(5, 15);
    return apoio::falha_de([&] {
        if (formato == "xlsx") {
            quinzola::salvar_xlsx(destino, jogos);
        } else {
            quinzola::salvar_lista_pdf(destino, jogos);
        }
    });
}

QByteArray inicio_do_formato(const QString& formato) {
    return formato == "xlsx" ? QByteArray("PK") : QByteArray("%PDF-");
}

// Whether the file ends where its format says it ends: a workbook's zip with its last record (the
// writer leaves no comment after it), a PDF with its end-of-file mark.
bool acaba_no_fim_do_formato(const QString& formato, const QByteArray& dados) {
    if (formato == "xlsx") {
        constexpr int FIM_DO_ZIP = 22;
        return dados.size() >= FIM_DO_ZIP &&
               dados.mid(dados.size() - FIM_DO_ZIP, 4) == QByteArray("PK\x05\x06", 4) &&
               dados.endsWith(QByteArray(2, '\0'));
    }
    return dados.endsWith("%%EOF\n");
}

// The rows of a test that runs once per format.
void linhas_por_formato() {
    QTest::addColumn<QString>("formato");
    QTest::addRow("xlsx") << "xlsx";
    QTest::addRow("pdf") << "pdf";
}

const QByteArray anterior = "conteúdo anterior, que deve sobreviver intacto";
const std::string novo = "conteúdo novo, gravado por inteiro";

const char* nome_da_etapa(EtapaGravacao etapa) {
    switch (etapa) {
    case EtapaGravacao::CRIAR_TEMPORARIO:
        return "criar_temporario";
    case EtapaGravacao::AJUSTAR_PERMISSOES:
        return "ajustar_permissoes";
    case EtapaGravacao::GRAVAR:
        return "gravar";
    case EtapaGravacao::SINCRONIZAR_ARQUIVO:
        return "sincronizar_arquivo";
    case EtapaGravacao::FECHAR:
        return "fechar";
    case EtapaGravacao::SUBSTITUIR:
        return "substituir";
    case EtapaGravacao::SINCRONIZAR_PASTA:
        return "sincronizar_pasta";
    case EtapaGravacao::ABRIR_NO_LUGAR:
        return "abrir_no_lugar";
    case EtapaGravacao::RESERVAR_ESPACO:
        return "reservar_espaco";
    case EtapaGravacao::TRUNCAR:
        return "truncar";
    }
    return "?";
}

// Every step a save took, with the file or folder it concerned and, for a file, its state then.
struct PassoVisto {
    EtapaGravacao etapa;
    fs::path sobre;
    bool existia = false;
    std::uintmax_t tamanho = 0;
    unsigned modo = 0;
    long dono = -1;
    long grupo = -1;
};

struct Registro {
    std::vector<PassoVisto> passos;
    // A step made to fail, as a full disk or failing device would, and the error it gives.
    std::optional<EtapaGravacao> falhar_em;
    std::error_code falha = std::make_error_code(std::errc::io_error);

    ObservadorGravacao observador() {
        return {[this](EtapaGravacao etapa, const fs::path& sobre) -> std::error_code {
            PassoVisto visto{etapa, sobre};
#ifndef _WIN32
            struct stat dados {};
            if (::stat(sobre.c_str(), &dados) == 0) {
                visto.existia = true;
                visto.tamanho = static_cast<std::uintmax_t>(dados.st_size);
                visto.modo = dados.st_mode & 07777;
                visto.dono = static_cast<long>(dados.st_uid);
                visto.grupo = static_cast<long>(dados.st_gid);
            }
#else
            std::error_code erro;
            visto.existia = fs::exists(sobre, erro);
#endif
            passos.push_back(visto);
            return falhar_em == etapa ? falha : std::error_code{};
        }};
    }

    QStringList etapas() const {
        QStringList nomes;
        for (const auto& passo : passos) {
            nomes << nome_da_etapa(passo.etapa);
        }
        return nomes;
    }
};

#ifndef _WIN32
unsigned modo_de(const QString& caminho) {
    struct stat dados {};
    return ::stat(QFile::encodeName(caminho).constData(), &dados) == 0 ? dados.st_mode & 07777
                                                                       : 0xFFFFu;
}

ino_t inode_de(const QString& caminho) {
    struct stat dados {};
    return ::lstat(QFile::encodeName(caminho).constData(), &dados) == 0 ? dados.st_ino : 0;
}

bool mudar_modo(const QString& caminho, unsigned modo) {
    return ::chmod(QFile::encodeName(caminho).constData(), static_cast<mode_t>(modo)) == 0;
}

// Sets the process's umask for the life of the object.
class MascaraTemporaria {
public:
    explicit MascaraTemporaria(unsigned mascara) : antes_(::umask(static_cast<mode_t>(mascara))) {}
    ~MascaraTemporaria() { ::umask(antes_); }

private:
    mode_t antes_;
};

// A folder whose list of names the owner may read but not change, opened again on the way out.
class PastaTrancada {
public:
    explicit PastaTrancada(QString caminho) : caminho_(std::move(caminho)) {}
    bool trancar() { return mudar_modo(caminho_, 0500); }
    ~PastaTrancada() { mudar_modo(caminho_, 0700); }

private:
    QString caminho_;
};
#endif

QString texto(const std::optional<std::string>& motivo) {
    return motivo ? QString::fromStdString(*motivo) : QString();
}

// What a save did, in order: its steps as a test's observer notes them, and each file or folder
// the system put on the disk (the fsync and fdatasync calls, seen below).
std::mutex diario_mutex;
QStringList* diario = nullptr;

void anotar_no_diario(const QString& linha) {
    std::lock_guard trava(diario_mutex);
    if (diario) {
        diario->append(linha);
    }
}

// Notes everything in `linhas` while it lives.
class Diario {
public:
    explicit Diario(QStringList& linhas) {
        std::lock_guard trava(diario_mutex);
        diario = &linhas;
    }
    ~Diario() {
        std::lock_guard trava(diario_mutex);
        diario = nullptr;
    }
    Diario(const Diario&) = delete;
    Diario& operator=(const Diario&) = delete;
};

QString no_disco(const fs::path& caminho) {
    return "no disco: " + QString::fromStdString(caminho.string());
}

QString reservados(std::size_t bytes, const fs::path& caminho) {
    return QString("reservados %1 bytes: ").arg(bytes) + QString::fromStdString(caminho.string());
}

#ifndef _WIN32
QString caminho_do_descritor(int descritor) {
    std::error_code erro;
    const auto caminho = fs::read_symlink("/proc/self/fd/" + std::to_string(descritor), erro);
    return erro ? QString("?") : QString::fromStdString(caminho.string());
}
#endif

} // namespace

#ifndef _WIN32
// This program is linked with --wrap for these calls, so the save's own calls come here first: a
// save that skipped one would still show every step to an observer, but not here.
extern "C" int __real_fsync(int descritor);
extern "C" int __real_fdatasync(int descritor);
extern "C" int __real_fallocate(int descritor, int modo, off_t inicio, off_t tamanho);
extern "C" int __real_fallocate64(int descritor, int modo, off64_t inicio, off64_t tamanho);

extern "C" int __wrap_fsync(int descritor) {
    const int resultado = __real_fsync(descritor);
    if (resultado == 0) {
        anotar_no_diario("no disco: " + caminho_do_descritor(descritor));
    }
    return resultado;
}

extern "C" int __wrap_fdatasync(int descritor) {
    const int resultado = __real_fdatasync(descritor);
    if (resultado == 0) {
        anotar_no_diario("no disco: " + caminho_do_descritor(descritor));
    }
    return resultado;
}

// When not zero, what every fallocate answers instead of reserving, as a file system without it
// (or a full disk) would.
std::atomic<int> erro_de_fallocate{0};

// Noted when asked, whether or not the file system can reserve ahead.
extern "C" int __wrap_fallocate(int descritor, int modo, off_t inicio, off_t tamanho) {
    anotar_no_diario(QString("reservados %1 bytes: ").arg(tamanho) +
                     caminho_do_descritor(descritor));
    if (const int erro = erro_de_fallocate.load()) {
        errno = erro;
        return -1;
    }
    return __real_fallocate(descritor, modo, inicio, tamanho);
}

extern "C" int __wrap_fallocate64(int descritor, int modo, off64_t inicio, off64_t tamanho) {
    anotar_no_diario(QString("reservados %1 bytes: ").arg(tamanho) +
                     caminho_do_descritor(descritor));
    if (const int erro = erro_de_fallocate.load()) {
        errno = erro;
        return -1;
    }
    return __real_fallocate64(descritor, modo, inicio, tamanho);
}

namespace {

// Makes fallocate answer `erro` while it lives.
class FallocateFalhando {
public:
    explicit FallocateFalhando(int erro) { erro_de_fallocate = erro; }
    ~FallocateFalhando() { erro_de_fallocate = 0; }
    FallocateFalhando(const FallocateFalhando&) = delete;
    FallocateFalhando& operator=(const FallocateFalhando&) = delete;
};

} // namespace
#endif

class TesteGravacaoSegura : public QObject {
    Q_OBJECT

private slots:
    void abrir_no_lugar_so_arquivo_comum();
    void destino_impossivel_data();
    void destino_impossivel();
    void falha_chega_como_erro_do_programa_data();
    void falha_chega_como_erro_do_programa();

    void etapas_em_ordem_data();
    void etapas_em_ordem();
    void gravacao_chega_ao_disco_data();
    void gravacao_chega_ao_disco();
    void falha_numa_etapa_preserva_o_anterior_data();
    void falha_numa_etapa_preserva_o_anterior();
    void falha_ao_sincronizar_a_pasta_data();
    void falha_ao_sincronizar_a_pasta();

    void temporario_nunca_mais_aberto_que_o_final_data();
    void temporario_nunca_mais_aberto_que_o_final();
    void temporario_plantado_nunca_e_reusado_data();
    void temporario_plantado_nunca_e_reusado();
    void substituto_mantem_permissoes_do_anterior_data();
    void substituto_mantem_permissoes_do_anterior();
    void substituto_mantem_dono_e_grupo();
    void grupo_alheio_nao_ganha_acesso_data();
    void grupo_alheio_nao_ganha_acesso();

    void ligacao_simbolica_atualiza_o_arquivo_apontado_data();
    void ligacao_simbolica_atualiza_o_arquivo_apontado();
    void ligacao_pendente_cria_o_alvo_na_pasta_dele_data();
    void ligacao_pendente_cria_o_alvo_na_pasta_dele();
    void ligacoes_em_ciclo_sao_recusadas();
    void ligacao_para_dentro_de_um_arquivo();
    void ligacao_fisica_vira_arquivo_novo();

    void criacao_recusada_grava_no_lugar();
    void ligacao_posta_antes_de_gravar_no_lugar();
    void falha_ao_gravar_no_lugar_data();
    void falha_ao_gravar_no_lugar();
    void reserva_de_espaco_pelo_sistema_data();
    void reserva_de_espaco_pelo_sistema();
    void aberto_em_outro_programa_ao_gravar_no_lugar_data();
    void aberto_em_outro_programa_ao_gravar_no_lugar();
    void nome_sem_pasta_vai_para_a_pasta_atual_data();
    void nome_sem_pasta_vai_para_a_pasta_atual();

    void arquivo_protegido_fica_como_estava_data();
    void arquivo_protegido_fica_como_estava();
    void pasta_trancada_sem_arquivo_anterior_data();
    void pasta_trancada_sem_arquivo_anterior();
    void pasta_trancada_com_arquivo_gravavel_data();
    void pasta_trancada_com_arquivo_gravavel();
    void pasta_trancada_com_arquivo_protegido_data();
    void pasta_trancada_com_arquivo_protegido();
    void substituicao_recusada_grava_no_lugar_data();
    void substituicao_recusada_grava_no_lugar();
    void substituicao_e_escrita_recusadas();
    void pasta_pegajosa_com_arquivo_alheio_data();
    void pasta_pegajosa_com_arquivo_alheio();
    void ligacao_alheia_em_pasta_pegajosa_data();
    void ligacao_alheia_em_pasta_pegajosa();
    void caminhos_longos_cortados_no_meio();
    void erro_sem_descricao_diz_so_o_codigo();
};

void TesteGravacaoSegura::destino_impossivel_data() {
    QTest::addColumn<QString>("formato");
    QTest::addColumn<QString>("situacao");
    QTest::addColumn<QString>("trecho_do_motivo");
    for (const QString formato : {"xlsx", "pdf"}) {
        const QByteArray f = formato.toUtf8();
        QTest::addRow("%s: pasta inexistente", f.constData()) << formato << "pasta inexistente"
                                                              << "não existe";
        QTest::addRow("%s: pasta que é um arquivo", f.constData())
            << formato << "pasta que é um arquivo"
            << "arquivo.txt não é uma pasta";
        QTest::addRow("%s: destino que é uma pasta", f.constData())
            << formato << "destino que é uma pasta"
            << "pasta";
        QTest::addRow("%s: caminho vazio", f.constData()) << formato << "caminho vazio"
                                                          << "nenhum nome de arquivo foi indicado";
#ifndef _WIN32
        // Renamed over, a named pipe another program reads from would be gone for it.
        QTest::addRow("%s: destino que é um fifo", f.constData())
            << formato << "destino que é um fifo"
            << "o destino não é um arquivo comum";
#endif
    }
}

void TesteGravacaoSegura::destino_impossivel() {
    QFETCH(QString, formato);
    QFETCH(QString, situacao);
    QFETCH(QString, trecho_do_motivo);
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString nome = "jogos." + formato;
    QString destino;
    QString preservado; // a file that must come out unchanged
    if (situacao == "pasta inexistente") {
        destino = pasta.filePath("nao_existe/" + nome);
    } else if (situacao == "pasta que é um arquivo") {
        preservado = pasta.filePath("arquivo.txt");
        QVERIFY(apoio::gravar_arquivo(preservado, anterior));
        destino = preservado + "/" + nome;
    } else if (situacao == "destino que é uma pasta") {
        destino = pasta.filePath(nome);
        QVERIFY(QDir(pasta.path()).mkdir(nome));
        preservado = destino + "/dentro.txt";
        QVERIFY(apoio::gravar_arquivo(preservado, anterior));
    }
#ifndef _WIN32
    if (situacao == "destino que é um fifo") {
        destino = pasta.filePath(nome);
        QCOMPARE(::mkfifo(QFile::encodeName(destino).constData(), 0600), 0);
    }
#endif
    const QStringList antes = apoio::conteudo_da_pasta(pasta.path());

    const auto motivo = salvar(formato, apoio::caminho(destino));
    QVERIFY(motivo);
    QVERIFY(!motivo->empty());
    QVERIFY2(QString::fromStdString(*motivo).contains(trecho_do_motivo), motivo->c_str());
    QCOMPARE(apoio::conteudo_da_pasta(pasta.path()), antes);
    if (!preservado.isEmpty()) {
        QCOMPARE(apoio::ler_arquivo(preservado), anterior);
    }
#ifndef _WIN32
    if (situacao == "destino que é um fifo") {
        struct stat dados {};
        QCOMPARE(::lstat(QFile::encodeName(destino).constData(), &dados), 0);
        QVERIFY(S_ISFIFO(dados.st_mode));
    }
#endif
    if (situacao == "destino que é uma pasta") {
        QVERIFY(QFileInfo(destino).isDir());
        QCOMPARE(apoio::conteudo_da_pasta(destino), QStringList{"dentro.txt"});
    }
}

void TesteGravacaoSegura::falha_chega_como_erro_do_programa_data() {
    linhas_por_formato();
}

void TesteGravacaoSegura::falha_chega_como_erro_do_programa() {
    // The window catches the one failure type every library throws: a failed save is one.
    QFETCH(QString, formato);
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const auto destino = apoio::caminho(pasta.filePath("nao_existe/jogos." + formato));
    const auto jogos = apoio::jogos_de_teste(2, 15);
    try {
        if (formato == "xlsx") {
            quinzola::salvar_xlsx(destino, jogos);
        } else {
            quinzola::salvar_lista_pdf(destino, jogos);
        }
        QFAIL("a save into a missing folder succeeded");
    } catch (const quinzola::Erro& erro) {
        const QString texto = QString::fromUtf8(erro.what());
        QVERIFY2(texto.startsWith("a pasta ") && texto.endsWith("nao_existe não existe"),
                 erro.what());
    }
    QCOMPARE(apoio::conteudo_da_pasta(pasta.path()), QStringList{});
}

void TesteGravacaoSegura::etapas_em_ordem_data() {
    QTest::addColumn<bool>("com_anterior");
    QTest::addRow("arquivo novo") << false;
    QTest::addRow("sobre arquivo") << true;
}

void TesteGravacaoSegura::etapas_em_ordem() {
    QFETCH(bool, com_anterior);
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString destino = pasta.filePath("jogos.pdf");
    if (com_anterior) {
        QVERIFY(apoio::gravar_arquivo(destino, anterior));
    }

    Registro visto;
    const auto observador = visto.observador();
    const auto motivo =
        apoio::falha_de([&] { gravar_substituindo(apoio::caminho(destino), novo, &observador); });
    QVERIFY2(!motivo, motivo ? motivo->c_str() : "");
    // Synced before it takes the target's name, and the folder synced after.
    QCOMPARE(visto.etapas(),
             (QStringList{"criar_temporario", "ajustar_permissoes", "gravar", "sincronizar_arquivo",
                          "fechar", "substituir", "sincronizar_pasta"}));

    const fs::path temporario = visto.passos[0].sobre;
    QVERIFY(!visto.passos[0].existia);
    QCOMPARE(QString::fromStdString(temporario.parent_path().string()), pasta.path());
    QVERIFY(temporario.filename() != fs::path("jogos.pdf"));
    for (std::size_t i = 1; i <= 5; ++i) {
        QCOMPARE(visto.passos[i].sobre, temporario);
        QVERIFY(visto.passos[i].existia);
    }
    QCOMPARE(visto.passos[2].tamanho, std::uintmax_t{0});
    // The whole content is in the new file before it replaces the old one.
    QCOMPARE(visto.passos[5].tamanho, std::uintmax_t(novo.size()));
    QCOMPARE(QString::fromStdString(visto.passos[6].sobre.string()), pasta.path());

    QCOMPARE(apoio::ler_arquivo(destino), QByteArray::fromStdString(novo));
    QCOMPARE(apoio::conteudo_da_pasta(pasta.path()), QStringList{"jogos.pdf"});
}

void TesteGravacaoSegura::gravacao_chega_ao_disco_data() {
    QTest::addColumn<bool>("com_anterior");
    QTest::addColumn<bool>("no_lugar");
    QTest::addRow("arquivo novo") << false << false;
    QTest::addRow("sobre arquivo") << true << false;
    QTest::addRow("no lugar, pasta sem arquivos novos") << true << true;
}

// The system calls themselves: the new file reaches the disk before it takes the target's name,
// and the folder after; a file written in place has its room claimed before the first byte goes
// out, and reaches the disk before it is closed.
void TesteGravacaoSegura::gravacao_chega_ao_disco() {
    QFETCH(bool, com_anterior);
    QFETCH(bool, no_lugar);
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString destino = pasta.filePath("jogos.pdf");
    if (com_anterior) {
        QVERIFY(apoio::gravar_arquivo(destino, anterior));
    }
    const fs::path pasta_real = fs::canonical(apoio::caminho(pasta.path()));

    fs::path temporario;
    const ObservadorGravacao observador{
        [&](EtapaGravacao etapa, const fs::path& sobre) -> std::error_code {
            anotar_no_diario(nome_da_etapa(etapa));
            if (etapa == EtapaGravacao::CRIAR_TEMPORARIO) {
                temporario = sobre;
                if (no_lugar) {
                    return std::make_error_code(std::errc::permission_denied);
                }
            }
            return {};
        }};
    QStringList visto;
    std::optional<std::string> motivo;
    {
        const Diario ouvir(visto);
        motivo = apoio::falha_de(
            [&] { gravar_substituindo(apoio::caminho(destino), novo, &observador); });
    }
    QVERIFY2(!motivo, motivo ? motivo->c_str() : "");
    QVERIFY(!temporario.empty());
    const QStringList esperado =
        no_lugar ? QStringList{"criar_temporario",
                               "abrir_no_lugar",
                               "reservar_espaco",
                               reservados(novo.size(), pasta_real / "jogos.pdf"),
                               "gravar",
                               "truncar",
                               "sincronizar_arquivo",
                               no_disco(pasta_real / "jogos.pdf"),
                               "fechar"}
                 : QStringList{"criar_temporario",
                               "ajustar_permissoes",
                               "gravar",
                               "sincronizar_arquivo",
                               no_disco(pasta_real / temporario.filename()),
                               "fechar",
                               "substituir",
                               "sincronizar_pasta",
                               no_disco(pasta_real)};
    // As text, so that a failure shows both sequences whole.
    QCOMPARE(visto.join("; "), esperado.join("; "));
    QCOMPARE(apoio::ler_arquivo(destino), QByteArray::fromStdString(novo));
}

void TesteGravacaoSegura::abrir_no_lugar_so_arquivo_comum() {
    // Writing in place takes a regular file only; a FIFO swapped in at that name neither holds
    // the save (no reader would ever come) nor receives the content.
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString fifo = pasta.filePath("jogos.pdf");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    namespace sistema = quinzola::interno::sistema;
    sistema::Descritor arquivo = -1;
    QVERIFY(bool(sistema::abrir_existente(apoio::caminho(fifo), arquivo)));
    QCOMPARE(arquivo, -1);
    // Nor a device, which opens where a FIFO without a reader does not.
    QVERIFY(bool(sistema::abrir_existente("/dev/null", arquivo)));
    QCOMPARE(arquivo, -1);

    const QString comum = pasta.filePath("jogos.xlsx");
    QVERIFY(apoio::gravar_arquivo(comum, anterior));
    QVERIFY(!sistema::abrir_existente(apoio::caminho(comum), arquivo));
    QVERIFY(arquivo >= 0);
    QVERIFY(!sistema::fechar(arquivo));
}

void TesteGravacaoSegura::falha_numa_etapa_preserva_o_anterior_data() {
    QTest::addColumn<EtapaGravacao>("etapa");
    QTest::addColumn<bool>("com_anterior");
    QTest::addColumn<int>("erro");
    QTest::addColumn<QString>("trecho_do_motivo");
    const EtapaGravacao etapas[] = {
        EtapaGravacao::CRIAR_TEMPORARIO, EtapaGravacao::AJUSTAR_PERMISSOES,
        EtapaGravacao::GRAVAR,           EtapaGravacao::SINCRONIZAR_ARQUIVO,
        EtapaGravacao::FECHAR,           EtapaGravacao::SUBSTITUIR};
    for (auto etapa : etapas) {
        for (bool com_anterior : {true, false}) {
            QTest::addRow("%s, %s, disco cheio", nome_da_etapa(etapa),
                          com_anterior ? "sobre arquivo" : "sem arquivo")
                << etapa << com_anterior << int(std::errc::no_space_on_device)
                << "não há espaço livre no disco";
            QTest::addRow("%s, %s, erro do disco", nome_da_etapa(etapa),
                          com_anterior ? "sobre arquivo" : "sem arquivo")
                << etapa << com_anterior << int(std::errc::io_error)
                << "erro de leitura ou gravação no disco";
        }
    }
}

void TesteGravacaoSegura::falha_numa_etapa_preserva_o_anterior() {
    QFETCH(EtapaGravacao, etapa);
    QFETCH(bool, com_anterior);
    QFETCH(int, erro);
    QFETCH(QString, trecho_do_motivo);
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString destino = pasta.filePath("jogos.pdf");
    if (com_anterior) {
        QVERIFY(apoio::gravar_arquivo(destino, anterior));
    }
    const QStringList antes = apoio::conteudo_da_pasta(pasta.path());
    // Every descriptor the save opened is closed again, whichever step failed.
    const auto descritores_abertos = [] {
        return QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size();
    };
    const auto abertos_antes = descritores_abertos();

    Registro visto;
    visto.falhar_em = etapa;
    visto.falha = std::error_code(erro, std::generic_category());
    const auto observador = visto.observador();
    const auto motivo =
        apoio::falha_de([&] { gravar_substituindo(apoio::caminho(destino), novo, &observador); });
    QCOMPARE(descritores_abertos(), abertos_antes);
    QVERIFY(motivo);
    QVERIFY2(texto(motivo).contains(trecho_do_motivo), motivo->c_str());
    QCOMPARE(nome_da_etapa(visto.passos.back().etapa), nome_da_etapa(etapa));
    QCOMPARE(apoio::conteudo_da_pasta(pasta.path()), antes);
    if (com_anterior) {
        QCOMPARE(apoio::ler_arquivo(destino), anterior);
    }
}

void TesteGravacaoSegura::falha_ao_sincronizar_a_pasta_data() {
    QTest::addColumn<int>("erro");
    QTest::addColumn<bool>("relatada");
    QTest::addRow("erro do disco") << int(std::errc::io_error) << true;
    // A folder that cannot be opened for reading, or a file system that cannot sync folders.
    QTest::addRow("pasta sem leitura") << int(std::errc::permission_denied) << false;
    QTest::addRow("sistema sem suporte") << int(std::errc::invalid_argument) << false;
}

void TesteGravacaoSegura::falha_ao_sincronizar_a_pasta() {
    QFETCH(int, erro);
    QFETCH(bool, relatada);
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString destino = pasta.filePath("jogos.pdf");
    QVERIFY(apoio::gravar_arquivo(destino, anterior));

    Registro visto;
    visto.falhar_em = EtapaGravacao::SINCRONIZAR_PASTA;
    visto.falha = std::error_code(erro, std::generic_category());
    const auto observador = visto.observador();
    const auto motivo =
        apoio::falha_de([&] { gravar_substituindo(apoio::caminho(destino), novo, &observador); });
    QCOMPARE(bool(motivo), relatada);
    if (relatada) {
        QVERIFY2(texto(motivo).contains("foi gravado, mas o disco não confirmou"), motivo->c_str());
    }
    // The rename happened before: the new content is in place either way.
    QCOMPARE(apoio::ler_arquivo(destino), QByteArray::fromStdString(novo));
    QCOMPARE(apoio::conteudo_da_pasta(pasta.path()), QStringList{"jogos.pdf"});
}

void TesteGravacaoSegura::temporario_nunca_mais_aberto_que_o_final_data() {
    QTest::addColumn<int>("modo_anterior"); // -1: no earlier file
    QTest::addColumn<int>("mascara");
    QTest::addColumn<int>("modo_final");
    QTest::addRow("novo, máscara 022") << -1 << 0022 << 0644;
    QTest::addRow("novo, máscara 077") << -1 << 0077 << 0600;
    QTest::addRow("novo, máscara 002") << -1 << 0002 << 0664;
    QTest::addRow("privado 0600") << 0600 << 0022 << 0600;
    QTest::addRow("privado 0600, máscara 0") << 0600 << 0 << 0600;
    QTest::addRow("0640") << 0640 << 0022 << 0640;
    QTest::addRow("0660, máscara 022") << 0660 << 0022 << 0660;
    QTest::addRow("0644, máscara 077") << 0644 << 0077 << 0644;
    QTest::addRow("0604") << 0604 << 0022 << 0604;
}

void TesteGravacaoSegura::temporario_nunca_mais_aberto_que_o_final() {
    QFETCH(int, modo_anterior);
    QFETCH(int, mascara);
    QFETCH(int, modo_final);
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString destino = pasta.filePath("jogos.pdf");
    if (modo_anterior >= 0) {
        QVERIFY(apoio::gravar_arquivo(destino, anterior));
        QVERIFY(mudar_modo(destino, unsigned(modo_anterior)));
    }

    Registro visto;
    const auto observador = visto.observador();
    std::optional<std::string> motivo;
    {
        MascaraTemporaria mascara_do_teste{static_cast<unsigned>(mascara)};
        motivo = apoio::falha_de(
            [&] { gravar_substituindo(apoio::caminho(destino), novo, &observador); });
    }
    QVERIFY2(!motivo, motivo ? motivo->c_str() : "");
    QCOMPARE(modo_de(destino), unsigned(modo_final));
    // From its creation to its handing over, no bit beyond those of the final file.
    int vistos = 0;
    for (const auto& passo : visto.passos) {
        if (passo.existia && passo.etapa != EtapaGravacao::SINCRONIZAR_PASTA) {
            ++vistos;
            QVERIFY2(
                (passo.modo & ~unsigned(modo_final)) == 0,
                qPrintable(
                    QString("%1: modo %2").arg(nome_da_etapa(passo.etapa)).arg(passo.modo, 0, 8)));
        }
    }
    QCOMPARE(vistos, 5);
    QCOMPARE(apoio::ler_arquivo(destino), QByteArray::fromStdString(novo));
}

void TesteGravacaoSegura::temporario_plantado_nunca_e_reusado_data() {
    QTest::addColumn<bool>("ligacao");
    QTest::addRow("arquivo com sobras") << false;
    QTest::addRow("ligação para um arquivo de outra pasta") << true;
}

// Someone puts a file, or a link, at the very name the save picks for its new file, just before
// it is created: the save takes another name, and neither the planted file's bytes reach the
// saved one nor does the content go through the link.
void TesteGravacaoSegura::temporario_plantado_nunca_e_reusado() {
    QFETCH(bool, ligacao);
    QTemporaryDir pasta;
    QTemporaryDir outra_pasta;
    QVERIFY(pasta.isValid() && outra_pasta.isValid());
    const QString destino = pasta.filePath("jogos.pdf");
    QVERIFY(apoio::gravar_arquivo(destino, anterior));
    // Longer than the new content, so leftovers would show at its end.
    const QByteArray sobras = QByteArray(4000, '#');
    const QString alheio = outra_pasta.filePath("alheio.txt");
    QVERIFY(apoio::gravar_arquivo(alheio, sobras));

    std::vector<fs::path> nomes;
    bool plantado = false;
    const ObservadorGravacao observador{[&](EtapaGravacao etapa,
                                            const fs::path& sobre) -> std::error_code {
        if (etapa == EtapaGravacao::CRIAR_TEMPORARIO) {
            nomes.push_back(sobre);
            if (nomes.size() == 1) {
                std::error_code erro;
                if (ligacao) {
                    fs::create_symlink(apoio::caminho(alheio), sobre, erro);
                }
                plantado =
                    ligacao ? !erro
                            : apoio::gravar_arquivo(QString::fromStdString(sobre.string()), sobras);
            }
        }
        return {};
    }};
    const auto motivo =
        apoio::falha_de([&] { gravar_substituindo(apoio::caminho(destino), novo, &observador); });
    QVERIFY(plantado);
    QVERIFY2(!motivo, motivo ? motivo->c_str() : "");
    QCOMPARE(apoio::ler_arquivo(destino), QByteArray::fromStdString(novo));
    QCOMPARE(nomes.size(), std::size_t{2});
    QVERIFY(nomes[1] != nomes[0]);
    // What was planted is left as it was.
    const QString nome_plantado = QString::fromStdString(nomes[0].filename().string());
    QCOMPARE(apoio::conteudo_da_pasta(pasta.path()), (QStringList{nome_plantado, "jogos.pdf"}));
    if (ligacao) {
        QCOMPARE(fs::read_symlink(nomes[0]), apoio::caminho(alheio));
    }
    QCOMPARE(apoio::ler_arquivo(QString::fromStdString(nomes[0].string())), sobras);
    QCOMPARE(apoio::ler_arquivo(alheio), sobras);
}

void TesteGravacaoSegura::substituto_mantem_permissoes_do_anterior_data() {
    linhas_por_formato();
}

void TesteGravacaoSegura::substituto_mantem_permissoes_do_anterior() {
    QFETCH(QString, formato);
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString destino = pasta.filePath("jogos." + formato);
    QVERIFY(apoio::gravar_arquivo(destino, anterior));
    const auto restritas = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QVERIFY(QFile::setPermissions(destino, restritas));

    const auto motivo = salvar(formato, apoio::caminho(destino));
    QVERIFY2(!motivo, motivo ? motivo->c_str() : "");
    QVERIFY(apoio::ler_arquivo(destino).startsWith(inicio_do_formato(formato)));
    const auto bits_unix = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                           QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                           QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(QFile::permissions(destino) & bits_unix, restritas);
}

void TesteGravacaoSegura::substituto_mantem_dono_e_grupo() {
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString destino = pasta.filePath("jogos.pdf");
    QVERIFY(apoio::gravar_arquivo(destino, anterior));
    QVERIFY(mudar_modo(destino, 0640));
    // The administrator saving over someone's file gives it back to them; anyone else keeps
    // their own file.
    uid_t dono = ::getuid();
    gid_t grupo = ::getgid();
    if (::geteuid() == 0) {
        dono = 65534;
        grupo = 65534;
        QVERIFY(::chown(QFile::encodeName(destino).constData(), dono, grupo) == 0);
    }

    Registro visto;
    const auto observador = visto.observador();
    const auto motivo =
        apoio::falha_de([&] { gravar_substituindo(apoio::caminho(destino), novo, &observador); });
    QVERIFY2(!motivo, motivo ? motivo->c_str() : "");
    struct stat dados {};
    QVERIFY(::stat(QFile::encodeName(destino).constData(), &dados) == 0);
    QCOMPARE(dados.st_uid, dono);
    QCOMPARE(dados.st_gid, grupo);
    QCOMPARE(dados.st_mode & 07777, 0640u);
    // The content went in only once the new file had its owners.
    QCOMPARE(nome_da_etapa(visto.passos[2].etapa), "gravar");
    QCOMPARE(visto.passos[2].dono, long(dono));
    QCOMPARE(visto.passos[2].grupo, long(grupo));
    QCOMPARE(apoio::ler_arquivo(destino), QByteArray::fromStdString(novo));
}

void TesteGravacaoSegura::grupo_alheio_nao_ganha_acesso_data() {
    QTest::addColumn<int>("modo_anterior");
    QTest::addColumn<int>("modo_final");
    // The new file's group is the saver's own: its members get no more than everyone else had.
    QTest::addRow("0660 vira 0600") << 0660 << 0600;
    QTest::addRow("0640 vira 0600") << 0640 << 0600;
    QTest::addRow("0664 vira 0644") << 0664 << 0644;
    QTest::addRow("0604 fica") << 0604 << 0604;
}

void TesteGravacaoSegura::grupo_alheio_nao_ganha_acesso() {
    QFETCH(int, modo_anterior);
    QFETCH(int, modo_final);
    // The user's own file, but of a group (root's) the user is not in.
    COMO_USUARIO_COMUM_PREPARANDO(([modo_anterior](const QString& pasta, unsigned uid, unsigned) {
        const QString arquivo = pasta + "/jogos.pdf";
        return apoio::gravar_arquivo(arquivo, anterior) &&
               ::chown(QFile::encodeName(arquivo).constData(), uid, 0) == 0 &&
               mudar_modo(arquivo, unsigned(modo_anterior));
    }));
    const QString preparada = qEnvironmentVariable(apoio::PASTA_PREPARADA);
    if (preparada.isEmpty()) {
        QSKIP("only root can make a file of a group its owner is not in; this case runs when the "
              "suite runs as root");
    }
    const QString destino = preparada + "/jogos.pdf";
    struct stat dados {};
    QVERIFY(::stat(QFile::encodeName(destino).constData(), &dados) == 0);
    QCOMPARE(dados.st_gid, gid_t{0});
    QVERIFY(::getegid() != 0 && ::getgroups(0, nullptr) == 0);

    Registro visto;
    const auto observador = visto.observador();
    const auto motivo =
        apoio::falha_de([&] { gravar_substituindo(apoio::caminho(destino), novo, &observador); });
    QVERIFY2(!motivo, motivo ? motivo->c_str() : "");
    QVERIFY(::stat(QFile::encodeName(destino).constData(), &dados) == 0);
    QCOMPARE(dados.st_gid, ::getegid());
    QCOMPARE(dados.st_mode & 07777, unsigned(modo_final));
    for (const auto& passo : visto.passos) {
        if (passo.existia && passo.etapa != EtapaGravacao::SINCRONIZAR_PASTA) {
            QVERIFY2((passo.modo & ~unsigned(modo_final)) == 0, nome_da_etapa(passo.etapa));
        }
    }
    QCOMPARE(apoio::ler_arquivo(destino), QByteArray::fromStdString(novo));
}

void TesteGravacaoSegura::ligacao_simbolica_atualiza_o_arquivo_apontado_data() {
    QTest::addColumn<QString>("formato");
    QTest::addColumn<bool>("relativa");
    for (const QString formato : {"xlsx", "pdf"}) {
        QTest::addRow("%s, absoluta", qPrintable(formato)) << formato << false;
        QTest::addRow("%s, relativa", qPrintable(formato)) << formato << true;
    }
}

void TesteGravacaoSegura::ligacao_simbolica_atualiza_o_arquivo_apontado() {
    QFETCH(QString, formato);
    QFETCH(bool, relativa);
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    QVERIFY(QDir(pasta.path()).mkdir("real"));
    const QString nome = "jogos." + formato;
    const QString apontado = pasta.filePath("real/" + nome);
    const QString ligacao = pasta.filePath("atalho." + formato);
    QVERIFY(apoio::gravar_arquivo(apontado, anterior));
    std::error_code erro;
    fs::create_symlink(relativa ? fs::path("real") / nome.toStdString() : apoio::caminho(apontado),
                       apoio::caminho(ligacao), erro);
    QVERIFY(!erro);

    const auto motivo = salvar(formato, apoio::caminho(ligacao));
    QVERIFY2(!motivo, motivo ? motivo->c_str() : "");
    QVERIFY(QFileInfo(ligacao).isSymLink());
    QVERIFY(apoio::ler_arquivo(apontado).startsWith(inicio_do_formato(formato)));
    QCOMPARE(apoio::conteudo_da_pasta(pasta.path()), (QStringList{"atalho." + formato, "real"}));
    QCOMPARE(apoio::conteudo_da_pasta(pasta.filePath("real")), QStringList{nome});
}

void TesteGravacaoSegura::ligacao_pendente_cria_o_alvo_na_pasta_dele_data() {
    QTest::addColumn<QString>("forma");
    QTest::addRow("absoluta") << "absoluta";
    QTest::addRow("relativa") << "relativa";
    QTest::addRow("ligação para ligação") << "cadeia";
}

void TesteGravacaoSegura::ligacao_pendente_cria_o_alvo_na_pasta_dele() {
    QFETCH(QString, forma);
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    QVERIFY(QDir(pasta.path()).mkdir("atalhos"));
    QVERIFY(QDir(pasta.path()).mkdir("real"));
    const QString ligacao = pasta.filePath("atalhos/jogos.pdf");
    const QString alvo = pasta.filePath("real/jogos.pdf");
    std::error_code erro;
    if (forma == "absoluta") {
        fs::create_symlink(apoio::caminho(alvo), apoio::caminho(ligacao), erro);
    } else if (forma == "relativa") {
        fs::create_symlink("../real/jogos.pdf", apoio::caminho(ligacao), erro);
    } else {
        fs::create_symlink("intermediaria.pdf", apoio::caminho(ligacao), erro);
        QVERIFY(!erro);
        fs::create_symlink("../real/jogos.pdf",
                           apoio::caminho(pasta.filePath("atalhos/intermediaria.pdf")), erro);
    }
    QVERIFY(!erro);
    const QStringList atalhos = apoio::conteudo_da_pasta(pasta.filePath("atalhos"));

    Registro visto;
    const auto observador = visto.observador();
    const auto motivo =
        apoio::falha_de([&] { gravar_substituindo(apoio::caminho(ligacao), novo, &observador); });
    QVERIFY2(!motivo, motivo ? motivo->c_str() : "");
    QVERIFY(fs::is_symlink(fs::symlink_status(apoio::caminho(ligacao))));
    QCOMPARE(apoio::ler_arquivo(alvo), QByteArray::fromStdString(novo));
    QCOMPARE(apoio::ler_arquivo(ligacao), QByteArray::fromStdString(novo));
    QVERIFY(QFileInfo(alvo).isFile() && !QFileInfo(alvo).isSymLink());
    // The new file was made beside the target, not beside the link.
    QVERIFY(!visto.passos.empty());
    QCOMPARE(QFileInfo(QString::fromStdString(visto.passos[0].sobre.parent_path().string()))
                 .canonicalFilePath(),
             QFileInfo(pasta.filePath("real")).canonicalFilePath());
    QCOMPARE(apoio::conteudo_da_pasta(pasta.filePath("atalhos")), atalhos);
    QCOMPARE(apoio::conteudo_da_pasta(pasta.filePath("real")), QStringList{"jogos.pdf"});
}

void TesteGravacaoSegura::ligacao_para_dentro_de_um_arquivo() {
    // A link naming a file as if it were a folder: the player is told which name is no folder,
    // before anything is tried beside it.
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString arquivo = pasta.filePath("arquivo.txt");
    QVERIFY(apoio::gravar_arquivo(arquivo, anterior));
    std::error_code erro;
    fs::create_symlink("arquivo.txt/jogos.pdf", apoio::caminho(pasta.filePath("jogos.pdf")), erro);
    QVERIFY(!erro);

    const auto motivo = apoio::falha_de([&] {
        quinzola::salvar_lista_pdf(apoio::caminho(pasta.filePath("jogos.pdf")),
                                   apoio::jogos_de_teste(2, 15));
    });
    QVERIFY(motivo);
    QVERIFY2(texto(motivo).endsWith("/arquivo.txt não é uma pasta"), motivo->c_str());
    QCOMPARE(apoio::conteudo_da_pasta(pasta.path()), (QStringList{"arquivo.txt", "jogos.pdf"}));
    QCOMPARE(apoio::ler_arquivo(arquivo), anterior);
    QVERIFY(QFileInfo(pasta.filePath("jogos.pdf")).isSymLink());
}

void TesteGravacaoSegura::ligacoes_em_ciclo_sao_recusadas() {
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    std::error_code erro;
    fs::create_symlink("b.pdf", apoio::caminho(pasta.filePath("a.pdf")), erro);
    QVERIFY(!erro);
    fs::create_symlink("a.pdf", apoio::caminho(pasta.filePath("b.pdf")), erro);
    QVERIFY(!erro);

    const auto motivo = apoio::falha_de([&] {
        quinzola::salvar_lista_pdf(apoio::caminho(pasta.filePath("a.pdf")),
                                   apoio::jogos_de_teste(2, 15));
    });
    QVERIFY(motivo);
    QVERIFY2(texto(motivo).contains("ligações simbólicas em excesso ou em ciclo"), motivo->c_str());
    QCOMPARE(apoio::conteudo_da_pasta(pasta.path()), (QStringList{"a.pdf", "b.pdf"}));
    QVERIFY(QFileInfo(pasta.filePath("a.pdf")).isSymLink());
    QVERIFY(QFileInfo(pasta.filePath("b.pdf")).isSymLink());
}

void TesteGravacaoSegura::ligacao_fisica_vira_arquivo_novo() {
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString destino = pasta.filePath("jogos.pdf");
    const QString outro_nome = pasta.filePath("copia_ligada.pdf");
    QVERIFY(apoio::gravar_arquivo(destino, anterior));
    std::error_code erro;
    fs::create_hard_link(apoio::caminho(destino), apoio::caminho(outro_nome), erro);
    QVERIFY(!erro);
    QCOMPARE(fs::hard_link_count(apoio::caminho(destino)), std::uintmax_t{2});

    const auto motivo =
        apoio::falha_de([&] { gravar_substituindo(apoio::caminho(destino), novo); });
    QVERIFY2(!motivo, motivo ? motivo->c_str() : "");
    // The chosen name holds a new file; the other name keeps the earlier content.
    QCOMPARE(apoio::ler_arquivo(destino), QByteArray::fromStdString(novo));
    QCOMPARE(apoio::ler_arquivo(outro_nome), anterior);
    QCOMPARE(fs::hard_link_count(apoio::caminho(destino)), std::uintmax_t{1});
    QCOMPARE(fs::hard_link_count(apoio::caminho(outro_nome)), std::uintmax_t{1});
    QVERIFY(!fs::equivalent(apoio::caminho(destino), apoio::caminho(outro_nome)));
}

void TesteGravacaoSegura::criacao_recusada_grava_no_lugar() {
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString destino = pasta.filePath("jogos.pdf");
    // Longer than the new content, so what is left over must be cut off.
    const QByteArray longo = anterior + QByteArray(5000, '#');
    QVERIFY(apoio::gravar_arquivo(destino, longo));
#ifndef _WIN32
    const auto inode = inode_de(destino);
#endif

    Registro visto;
    visto.falhar_em = EtapaGravacao::CRIAR_TEMPORARIO;
    visto.falha = std::make_error_code(std::errc::permission_denied);
    const auto observador = visto.observador();
    const auto motivo =
        apoio::falha_de([&] { gravar_substituindo(apoio::caminho(destino), novo, &observador); });
    QVERIFY2(!motivo, motivo ? motivo->c_str() : "");
    QCOMPARE(visto.etapas(), (QStringList{"criar_temporario", "abrir_no_lugar", "reservar_espaco",
                                          "gravar", "truncar", "sincronizar_arquivo", "fechar"}));
    QCOMPARE(apoio::ler_arquivo(destino), QByteArray::fromStdString(novo));
    QCOMPARE(apoio::conteudo_da_pasta(pasta.path()), QStringList{"jogos.pdf"});
#ifndef _WIN32
    QCOMPARE(inode_de(destino), inode);
#endif
}

// The folder refuses new files, and between the checks and the write in place someone puts a
// link to a file of theirs at the file's name: nothing is written through it.
void TesteGravacaoSegura::ligacao_posta_antes_de_gravar_no_lugar() {
    QTemporaryDir pasta;
    QTemporaryDir outra_pasta;
    QVERIFY(pasta.isValid() && outra_pasta.isValid());
    const QString destino = pasta.filePath("jogos.pdf");
    QVERIFY(apoio::gravar_arquivo(destino, anterior));
    const QString alheio = outra_pasta.filePath("alheio.txt");
    const QByteArray do_outro = "conteúdo de outra pessoa";
    QVERIFY(apoio::gravar_arquivo(alheio, do_outro));

    bool trocado = false;
    const ObservadorGravacao observador{
        [&](EtapaGravacao etapa, const fs::path& sobre) -> std::error_code {
            if (etapa == EtapaGravacao::CRIAR_TEMPORARIO) {
                return std::make_error_code(std::errc::permission_denied);
            }
            if (etapa == EtapaGravacao::ABRIR_NO_LUGAR) {
                std::error_code erro;
                trocado = fs::remove(sobre, erro) &&
                          (fs::create_symlink(apoio::caminho(alheio), sobre, erro), !erro);
            }
            return {};
        }};
    const auto motivo =
        apoio::falha_de([&] { gravar_substituindo(apoio::caminho(destino), novo, &observador); });
    QVERIFY(trocado);
    QVERIFY2(motivo, "gravou através da ligação");
    QCOMPARE(apoio::ler_arquivo(alheio), do_outro);
    QCOMPARE(fs::read_symlink(apoio::caminho(destino)), apoio::caminho(alheio));
}

void TesteGravacaoSegura::falha_ao_gravar_no_lugar_data() {
    QTest::addColumn<EtapaGravacao>("etapa");
    QTest::addColumn<int>("erro");
    QTest::addColumn<bool>("intacto");
    QTest::addColumn<QString>("trecho_do_motivo");
    QTest::addRow("sem espaço reservado")
        << EtapaGravacao::RESERVAR_ESPACO << int(std::errc::no_space_on_device) << true
        << "não há espaço livre no disco; o arquivo não foi alterado";
    QTest::addRow("abrir recusado")
        << EtapaGravacao::ABRIR_NO_LUGAR << int(std::errc::permission_denied) << true
        << "permissão negada";
    for (auto etapa : {EtapaGravacao::GRAVAR, EtapaGravacao::TRUNCAR,
                       EtapaGravacao::SINCRONIZAR_ARQUIVO, EtapaGravacao::FECHAR}) {
        QTest::addRow("%s", nome_da_etapa(etapa))
            << etapa << int(std::errc::io_error) << false
            << "falhou no meio: erro de leitura ou gravação no disco; o arquivo pode ter ficado "
               "incompleto";
    }
}

void TesteGravacaoSegura::falha_ao_gravar_no_lugar() {
    QFETCH(EtapaGravacao, etapa);
    QFETCH(int, erro);
    QFETCH(bool, intacto);
    QFETCH(QString, trecho_do_motivo);
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString destino = pasta.filePath("jogos.pdf");
    QVERIFY(apoio::gravar_arquivo(destino, anterior));

    // The folder refuses the new file, then the chosen step fails too.
    std::optional<std::string> motivo;
    std::vector<EtapaGravacao> vistas;
    const ObservadorGravacao observador{[&](EtapaGravacao agora,
                                            const fs::path&) -> std::error_code {
        vistas.push_back(agora);
        if (agora == EtapaGravacao::CRIAR_TEMPORARIO) {
            return std::make_error_code(std::errc::permission_denied);
        }
        return agora == etapa ? std::error_code(erro, std::generic_category()) : std::error_code{};
    }};
    motivo =
        apoio::falha_de([&] { gravar_substituindo(apoio::caminho(destino), novo, &observador); });
    QVERIFY(motivo);
    QVERIFY2(texto(motivo).contains(trecho_do_motivo), motivo->c_str());
    QCOMPARE(nome_da_etapa(vistas.back()), nome_da_etapa(etapa));
    if (intacto) {
        QCOMPARE(apoio::ler_arquivo(destino), anterior);
    }
    QCOMPARE(apoio::conteudo_da_pasta(pasta.path()), QStringList{"jogos.pdf"});
}

void TesteGravacaoSegura::reserva_de_espaco_pelo_sistema_data() {
    QTest::addColumn<int>("erro");
    QTest::addColumn<QString>("motivo_esperado"); // empty: the save goes through
    // File systems that cannot reserve ahead say so in one of these ways; the write itself then
    // tells whether the room is there.
    QTest::newRow("sem suporte (EOPNOTSUPP)") << int(EOPNOTSUPP) << "";
    QTest::newRow("chamada ausente (ENOSYS)") << int(ENOSYS) << "";
    QTest::newRow("modo recusado (EINVAL)") << int(EINVAL) << "";
    QTest::newRow("disco cheio (ENOSPC)")
        << int(ENOSPC) << "não há espaço livre no disco; o arquivo não foi alterado";
}

// The system's own fallocate answers, not an observer's: a file written in place on a file system
// without reservation is still written.
void TesteGravacaoSegura::reserva_de_espaco_pelo_sistema() {
    QFETCH(int, erro);
    QFETCH(QString, motivo_esperado);
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString destino = pasta.filePath("jogos.pdf");
    QVERIFY(apoio::gravar_arquivo(destino, anterior));
    const ObservadorGravacao observador{
        [](EtapaGravacao etapa, const fs::path&) -> std::error_code {
            return etapa == EtapaGravacao::CRIAR_TEMPORARIO
                       ? std::make_error_code(std::errc::permission_denied)
                       : std::error_code{};
        }};
    QStringList visto;
    std::optional<std::string> motivo;
    {
        const Diario ouvir(visto);
        const FallocateFalhando falhando(erro);
        motivo = apoio::falha_de(
            [&] { gravar_substituindo(apoio::caminho(destino), novo, &observador); });
    }
    // The reservation was asked, and answered with the error.
    QVERIFY2(visto.join("; ").contains("reservados"), qPrintable(visto.join("; ")));
    if (motivo_esperado.isEmpty()) {
        QVERIFY2(!motivo, motivo ? motivo->c_str() : "");
        QCOMPARE(apoio::ler_arquivo(destino), QByteArray::fromStdString(novo));
    } else {
        QVERIFY(motivo);
        QVERIFY2(texto(motivo).endsWith(motivo_esperado), motivo->c_str());
        QCOMPARE(apoio::ler_arquivo(destino), anterior);
    }
    QCOMPARE(apoio::conteudo_da_pasta(pasta.path()), QStringList{"jogos.pdf"});
}

void TesteGravacaoSegura::aberto_em_outro_programa_ao_gravar_no_lugar_data() {
    QTest::addColumn<EtapaGravacao>("recusada");
    QTest::newRow("a pasta recusa arquivos novos") << EtapaGravacao::CRIAR_TEMPORARIO;
    QTest::newRow("a substituição é recusada") << EtapaGravacao::SUBSTITUIR;
}

void TesteGravacaoSegura::aberto_em_outro_programa_ao_gravar_no_lugar() {
    // The save falls back to writing in place and the file is held by another program: that is
    // what the player can act on, not the refusal that came before it.
    QFETCH(EtapaGravacao, recusada);
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString destino = pasta.filePath("jogos.xlsx");
    QVERIFY(apoio::gravar_arquivo(destino, anterior));
    const ObservadorGravacao observador{
        [recusada](EtapaGravacao etapa, const fs::path&) -> std::error_code {
            if (etapa == recusada) {
                return std::make_error_code(std::errc::permission_denied);
            }
            return etapa == EtapaGravacao::ABRIR_NO_LUGAR
                       ? std::make_error_code(std::errc::device_or_resource_busy)
                       : std::error_code{};
        }};
    const auto motivo =
        apoio::falha_de([&] { gravar_substituindo(apoio::caminho(destino), novo, &observador); });
    QVERIFY(motivo);
    QCOMPARE(texto(motivo), "não foi possível gravar " + destino +
                                ": o arquivo está aberto em outro programa (o Excel, por "
                                "exemplo); feche-o e salve de novo");
    QCOMPARE(apoio::ler_arquivo(destino), anterior);
    QCOMPARE(apoio::conteudo_da_pasta(pasta.path()), QStringList{"jogos.xlsx"});
}

void TesteGravacaoSegura::nome_sem_pasta_vai_para_a_pasta_atual_data() {
    QTest::addColumn<QString>("formato");
    QTest::addColumn<bool>("com_anterior");
    QTest::addColumn<bool>("por_ligacao");
    QTest::addRow("xlsx, arquivo novo") << "xlsx" << false << false;
    QTest::addRow("pdf, sobre arquivo") << "pdf" << true << false;
    QTest::addRow("pdf, ligação sem pasta") << "pdf" << true << true;
}

void TesteGravacaoSegura::nome_sem_pasta_vai_para_a_pasta_atual() {
    // A bare name, as a command line gives it: the file goes to the current folder.
    QFETCH(QString, formato);
    QFETCH(bool, com_anterior);
    QFETCH(bool, por_ligacao);
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString nome = "jogos." + formato;
    const QString alvo = por_ligacao ? "dados." + formato : nome;
    if (com_anterior) {
        QVERIFY(apoio::gravar_arquivo(pasta.filePath(alvo), anterior));
    }
    if (por_ligacao) {
        // A link named without a folder, naming its file without one either.
        QVERIFY(QFile::link(alvo, pasta.filePath(nome)));
    }
    const QString antes = QDir::currentPath();
    QVERIFY(QDir::setCurrent(pasta.path()));
    const auto motivo = salvar(formato, fs::path(nome.toStdString()));
    QVERIFY(QDir::setCurrent(antes));
    QVERIFY2(!motivo, motivo ? motivo->c_str() : "");
    QVERIFY(apoio::ler_arquivo(pasta.filePath(alvo)).startsWith(inicio_do_formato(formato)));
    QStringList esperado{nome};
    if (por_ligacao) {
        esperado = QStringList{alvo, nome};
        QVERIFY(QFileInfo(pasta.filePath(nome)).isSymLink());
    }
    QCOMPARE(apoio::conteudo_da_pasta(pasta.path()), esperado);
}

void TesteGravacaoSegura::arquivo_protegido_fica_como_estava_data() {
    linhas_por_formato();
}

void TesteGravacaoSegura::arquivo_protegido_fica_como_estava() {
    COMO_USUARIO_COMUM();
    QFETCH(QString, formato);
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString destino = pasta.filePath("jogos." + formato);
    QVERIFY(apoio::gravar_arquivo(destino, anterior));
    QVERIFY(QFile::setPermissions(destino, QFile::ReadOwner | QFile::ReadGroup));

    const auto motivo = salvar(formato, apoio::caminho(destino));
    QVERIFY(motivo);
    QVERIFY2(texto(motivo).contains("protegido contra gravação"), motivo->c_str());
    QCOMPARE(apoio::ler_arquivo(destino), anterior);
    QCOMPARE(apoio::conteudo_da_pasta(pasta.path()), QStringList{"jogos." + formato});
}

void TesteGravacaoSegura::pasta_trancada_sem_arquivo_anterior_data() {
    linhas_por_formato();
}

void TesteGravacaoSegura::pasta_trancada_sem_arquivo_anterior() {
    COMO_USUARIO_COMUM();
    QFETCH(QString, formato);
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString trancada = pasta.filePath("trancada");
    QVERIFY(QDir(pasta.path()).mkdir("trancada"));
    PastaTrancada tranca(trancada);
    QVERIFY(tranca.trancar());

    const auto motivo = salvar(formato, apoio::caminho(trancada + "/jogos." + formato));
    QVERIFY(motivo);
    QVERIFY2(texto(motivo).contains("permissão negada"), motivo->c_str());
    QCOMPARE(apoio::conteudo_da_pasta(trancada), QStringList{});
}

void TesteGravacaoSegura::pasta_trancada_com_arquivo_gravavel_data() {
    linhas_por_formato();
}

void TesteGravacaoSegura::pasta_trancada_com_arquivo_gravavel() {
    COMO_USUARIO_COMUM();
    QFETCH(QString, formato);
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    // The same save in an open folder gives about the size of the file; the one left before it
    // is longer. (A workbook holds the time it was made, so two saves may differ by a byte.)
    const QString livre = pasta.filePath("livre." + formato);
    QVERIFY(!salvar(formato, apoio::caminho(livre)));
    const qint64 tamanho = QFileInfo(livre).size();
    QVERIFY(tamanho > 0);

    const QString trancada = pasta.filePath("trancada");
    QVERIFY(QDir(pasta.path()).mkdir("trancada"));
    const QString destino = trancada + "/jogos." + formato;
    QVERIFY(apoio::gravar_arquivo(destino, QByteArray(int(tamanho) + 20000, '#')));
    QVERIFY(mudar_modo(destino, 0640));
    const auto inode = inode_de(destino);
    PastaTrancada tranca(trancada);
    QVERIFY(tranca.trancar());

    const auto motivo = salvar(formato, apoio::caminho(destino));
    QVERIFY2(!motivo, motivo ? motivo->c_str() : "");
    const QByteArray gravado = apoio::ler_arquivo(destino);
    QVERIFY(gravado.startsWith(inicio_do_formato(formato)));
    // Cut where the new file ends: nothing of the longer one is left behind it.
    QVERIFY(acaba_no_fim_do_formato(formato, gravado));
    QVERIFY(!gravado.contains("###"));
    QCOMPARE(inode_de(destino), inode);
    QCOMPARE(modo_de(destino), 0640u);
    QCOMPARE(apoio::conteudo_da_pasta(trancada), QStringList{"jogos." + formato});
}

void TesteGravacaoSegura::pasta_trancada_com_arquivo_protegido_data() {
    linhas_por_formato();
}

void TesteGravacaoSegura::pasta_trancada_com_arquivo_protegido() {
    COMO_USUARIO_COMUM();
    QFETCH(QString, formato);
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString trancada = pasta.filePath("trancada");
    QVERIFY(QDir(pasta.path()).mkdir("trancada"));
    const QString destino = trancada + "/jogos." + formato;
    QVERIFY(apoio::gravar_arquivo(destino, anterior));
    QVERIFY(mudar_modo(destino, 0440));
    PastaTrancada tranca(trancada);
    QVERIFY(tranca.trancar());

    const auto motivo = salvar(formato, apoio::caminho(destino));
    QVERIFY(motivo);
    QVERIFY2(texto(motivo).contains("protegido contra gravação"), motivo->c_str());
    QCOMPARE(apoio::ler_arquivo(destino), anterior);
    QCOMPARE(apoio::conteudo_da_pasta(trancada), QStringList{"jogos." + formato});
}

void TesteGravacaoSegura::substituicao_recusada_grava_no_lugar_data() {
    QTest::addColumn<int>("erro");
    QTest::addColumn<bool>("com_anterior");
    QTest::addRow("sem permissão, sobre arquivo")
        << int(std::errc::operation_not_permitted) << true;
    QTest::addRow("acesso negado, sobre arquivo") << int(std::errc::permission_denied) << true;
    QTest::addRow("sem permissão, sem arquivo") << int(std::errc::operation_not_permitted) << false;
}

void TesteGravacaoSegura::substituicao_e_escrita_recusadas() {
    // Neither replaced nor writable in place (on Windows, a file another program holds open):
    // the earlier file stays, and the message names the file, not its folder.
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString destino = pasta.filePath("jogos.pdf");
    QVERIFY(apoio::gravar_arquivo(destino, anterior));
    const ObservadorGravacao observador{
        [](EtapaGravacao etapa, const fs::path&) -> std::error_code {
            if (etapa == EtapaGravacao::SUBSTITUIR || etapa == EtapaGravacao::ABRIR_NO_LUGAR) {
                return std::make_error_code(std::errc::permission_denied);
            }
            return {};
        }};
    const auto motivo =
        apoio::falha_de([&] { gravar_substituindo(apoio::caminho(destino), novo, &observador); });
    QVERIFY(motivo);
    QVERIFY2(texto(motivo).startsWith("não foi possível substituir " + destino) &&
                 texto(motivo).endsWith(" nem gravar nele: permissão negada"),
             motivo->c_str());
    QCOMPARE(apoio::ler_arquivo(destino), anterior);
    QCOMPARE(apoio::conteudo_da_pasta(pasta.path()), QStringList{"jogos.pdf"});
}

void TesteGravacaoSegura::substituicao_recusada_grava_no_lugar() {
    // The rename over the file is refused (a sticky folder, the file someone else's): a file the
    // user may write is then written in place; with no file there is nothing to write into.
    QFETCH(int, erro);
    QFETCH(bool, com_anterior);
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString destino = pasta.filePath("jogos.pdf");
    if (com_anterior) {
        QVERIFY(apoio::gravar_arquivo(destino, anterior + QByteArray(3000, '#')));
    }
#ifndef _WIN32
    const auto inode = inode_de(destino);
#endif
    Registro visto;
    visto.falhar_em = EtapaGravacao::SUBSTITUIR;
    visto.falha = std::error_code(erro, std::generic_category());
    const auto observador = visto.observador();
    const auto motivo =
        apoio::falha_de([&] { gravar_substituindo(apoio::caminho(destino), novo, &observador); });
    if (!com_anterior) {
        QVERIFY(motivo);
        QVERIFY2(texto(motivo).contains("não foi possível substituir"), motivo->c_str());
        QCOMPARE(apoio::conteudo_da_pasta(pasta.path()), QStringList{});
        return;
    }
    QVERIFY2(!motivo, motivo ? motivo->c_str() : "");
    QCOMPARE(visto.etapas(),
             (QStringList{"criar_temporario", "ajustar_permissoes", "gravar", "sincronizar_arquivo",
                          "fechar", "substituir", "abrir_no_lugar", "reservar_espaco", "gravar",
                          "truncar", "sincronizar_arquivo", "fechar"}));
    QCOMPARE(apoio::ler_arquivo(destino), QByteArray::fromStdString(novo));
    QCOMPARE(apoio::conteudo_da_pasta(pasta.path()), QStringList{"jogos.pdf"});
#ifndef _WIN32
    QCOMPARE(inode_de(destino), inode);
#endif
}

void TesteGravacaoSegura::pasta_pegajosa_com_arquivo_alheio_data() {
    linhas_por_formato();
}

void TesteGravacaoSegura::pasta_pegajosa_com_arquivo_alheio() {
    QFETCH(QString, formato);
    // A folder anyone may write, with the sticky bit, as /tmp; in it root's file, which anyone may
    // write too. Only its owner may rename over it.
    COMO_USUARIO_COMUM_PREPARANDO(([formato](const QString& pasta, unsigned, unsigned) {
        const QString pegajosa = pasta + "/pegajosa";
        const QString arquivo = pegajosa + "/jogos." + formato;
        return QDir(pasta).mkdir("pegajosa") && mudar_modo(pegajosa, 01777) &&
               apoio::gravar_arquivo(arquivo, anterior + QByteArray(20000, '#')) &&
               ::chown(QFile::encodeName(arquivo).constData(), 0, 0) == 0 &&
               mudar_modo(arquivo, 0666);
    }));
    const QString preparada = qEnvironmentVariable(apoio::PASTA_PREPARADA);
    if (preparada.isEmpty()) {
        QSKIP("only root can give a file to another user; this case runs when the suite runs as "
              "root");
    }
    const QString pegajosa = preparada + "/pegajosa";
    const QString destino = pegajosa + "/jogos." + formato;
    QCOMPARE(modo_de(pegajosa), 01777u);
    const auto inode = inode_de(destino);

    const auto motivo = salvar(formato, apoio::caminho(destino));
    QVERIFY2(!motivo, motivo ? motivo->c_str() : "");
    const QByteArray gravado = apoio::ler_arquivo(destino);
    QVERIFY(gravado.startsWith(inicio_do_formato(formato)));
    QVERIFY(!gravado.contains("###"));
    // The same file, still root's and as open as before.
    QCOMPARE(inode_de(destino), inode);
    struct stat dados {};
    QVERIFY(::stat(QFile::encodeName(destino).constData(), &dados) == 0);
    QCOMPARE(dados.st_uid, uid_t{0});
    QCOMPARE(dados.st_mode & 07777, 0666u);
    QCOMPARE(apoio::conteudo_da_pasta(pegajosa), QStringList{"jogos." + formato});
}

void TesteGravacaoSegura::ligacao_alheia_em_pasta_pegajosa_data() {
    QTest::addColumn<QString>("dono_da_ligacao");
    QTest::addColumn<int>("modo_da_pasta");
    QTest::addColumn<bool>("seguida");
    // The system's own rule: a link in such a folder is followed when it is the user's own or
    // the folder's owner's, and never when it is someone else's.
    QTest::newRow("de um terceiro") << "terceiro" << 01777 << false;
    QTest::newRow("do próprio usuário") << "usuario" << 01777 << true;
    QTest::newRow("do dono da pasta") << "root" << 01777 << true;
    // Sticky but writable by its group only, not by everyone: no shared folder, and the system
    // follows anyone's link there.
    QTest::newRow("de um terceiro, pasta do grupo") << "terceiro" << 01770 << true;
    // Writable by everyone but not sticky: anyone may replace any name there anyway, and the
    // system follows the link.
    QTest::newRow("de um terceiro, pasta aberta sem ser pegajosa") << "terceiro" << 0777 << true;
}

void TesteGravacaoSegura::ligacao_alheia_em_pasta_pegajosa() {
    QFETCH(QString, dono_da_ligacao);
    QFETCH(int, modo_da_pasta);
    QFETCH(bool, seguida);
    // /tmp as it is shared: root's, anyone may write, sticky (or, for a group's folder, only the
    // user's group may write). The player's own file beside it, and at the name the player picks
    // in that folder, a link to that file.
    COMO_USUARIO_COMUM_PREPARANDO(
        ([dono_da_ligacao, modo_da_pasta](const QString& pasta, unsigned uid, unsigned gid) {
            const QString pegajosa = pasta + "/pegajosa";
            const QString meu = pasta + "/meu.pdf";
            const QByteArray ligacao = QFile::encodeName(pegajosa + "/jogos.pdf");
            const unsigned dono = dono_da_ligacao == "usuario" ? uid
                                  : dono_da_ligacao == "root"  ? 0u
                                                               : 4242u;
            return QDir(pasta).mkdir("pegajosa") &&
                   ::chown(QFile::encodeName(pegajosa).constData(), 0, gid) == 0 &&
                   mudar_modo(pegajosa, static_cast<unsigned>(modo_da_pasta)) &&
                   apoio::gravar_arquivo(meu, anterior) &&
                   ::chown(QFile::encodeName(meu).constData(), uid, gid) == 0 &&
                   ::symlink(QFile::encodeName(meu).constData(), ligacao.constData()) == 0 &&
                   ::lchown(ligacao.constData(), dono, dono) == 0;
        }));
    const QString preparada = qEnvironmentVariable(apoio::PASTA_PREPARADA);
    if (preparada.isEmpty()) {
        QSKIP("only root can plant another user's link; this case runs when the suite runs as "
              "root");
    }
    const QString meu = preparada + "/meu.pdf";
    const QString destino = preparada + "/pegajosa/jogos.pdf";
    QCOMPARE(modo_de(preparada + "/pegajosa"), static_cast<unsigned>(modo_da_pasta));
    if (seguida) {
        // The system itself reads through it, as the save then writes through it.
        QCOMPARE(apoio::ler_arquivo(destino), anterior);
    }

    const auto motivo = salvar("pdf", apoio::caminho(destino));
    if (seguida) {
        QVERIFY2(!motivo, motivo ? motivo->c_str() : "");
        QVERIFY(apoio::ler_arquivo(meu).startsWith("%PDF"));
    } else {
        QVERIFY2(motivo, "another user's link in a shared folder was followed");
        QVERIFY2(QString::fromStdString(*motivo).contains("é de outro usuário"), motivo->c_str());
        QCOMPARE(apoio::ler_arquivo(meu), anterior);
    }
    // The link stays a link either way.
    QVERIFY(QFileInfo(destino).isSymLink());
    QCOMPARE(apoio::conteudo_da_pasta(preparada + "/pegajosa"), QStringList{"jogos.pdf"});
}

void TesteGravacaoSegura::caminhos_longos_cortados_no_meio() {
    // Folders whose names run to hundreds of characters, accented ones among them; the message
    // quoting two such paths stays short and whole, each path cut in its middle.
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    QString caminho = pasta.path();
    for (int i = 0; i < 4; ++i) {
        caminho += "/" + QString("seleção-%1-").arg(i).repeated(12);
        QVERIFY(QDir().mkpath(caminho));
    }
    const QString destino = caminho + "/jogos-do-mês.pdf";
    QVERIFY(apoio::gravar_arquivo(destino, anterior));
    QVERIFY(destino.size() > 500);

    // The folder refuses the new file and then the file refuses to be opened: both paths quoted.
    const ObservadorGravacao observador{[](EtapaGravacao etapa,
                                           const fs::path&) -> std::error_code {
        if (etapa == EtapaGravacao::CRIAR_TEMPORARIO || etapa == EtapaGravacao::ABRIR_NO_LUGAR) {
            return std::make_error_code(std::errc::permission_denied);
        }
        return {};
    }};
    const auto motivo =
        apoio::falha_de([&] { gravar_substituindo(apoio::caminho(destino), novo, &observador); });
    QVERIFY(motivo);
    const QString lido = QString::fromUtf8(*motivo);
    // Cut between whole characters: it reads back to the same bytes.
    QCOMPARE(lido.toUtf8(), QByteArray::fromStdString(*motivo));
    QVERIFY2(lido.toUcs4().size() <= qsizetype(quinzola::MAX_MENSAGEM), motivo->c_str());
    QVERIFY2(lido.startsWith("não foi possível gravar na pasta " + pasta.path().left(10)),
             motivo->c_str());
    QVERIFY2(lido.contains("-3-/jogos-do-mês.pdf: permissão negada"), motivo->c_str());
    QCOMPARE(lido.count(QChar(0x2026)), 2);
    QCOMPARE(apoio::ler_arquivo(destino), anterior);
}

void TesteGravacaoSegura::erro_sem_descricao_diz_so_o_codigo() {
    // A failure the save has no words for names its code and what to try, never the system's
    // English text.
    const auto erro = std::make_error_code(std::errc::network_down);
    const QString texto = QString::fromStdString(quinzola::interno::descrever_erro(erro));
    QCOMPARE(texto, QString("erro do sistema (código %1); tente salvar de novo ou em outra pasta")
                        .arg(erro.value()));
    QVERIFY(!texto.contains(QString::fromStdString(erro.message())));
}

QTEST_GUILESS_MAIN(TesteGravacaoSegura)
#include "tst_gravacao_segura.moc"
