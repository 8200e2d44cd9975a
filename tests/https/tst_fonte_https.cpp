/*
 * Checks the https history source end to end against servers on this machine: the table or message
 * it gives, how many requests it makes and how long it waits between them. A typical test scripts
 * a ServidorLocal, fills an OpcoesTransporte and runs the load through Chamada, whose worker
 * thread blocks in buscar_historico while the test thread's event loop answers the sockets. The
 * outcome comes back as a Desfecho, read once the worker has ended. initTestCase must come first,
 * since it makes the workbook and the certificates that the rows share. The two servers that hand
 * out the intermediate live for the whole run, so tests compare their request counts as
 * differences.
 */
#include "history/https/fonte_https.h"
#include "history/tabela.h"
#include "history/xlsx/leitor_xlsx.h"
#include "nomes_calados.h"
#include "planilhas_teste.h"
#include "proxy_local.h"
#include "servidor_local.h"
#include "texto_do_jogador.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <xlsxwriter.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

using namespace quinzola;

// Allocations this big fail as they would once memory runs out, so that a test can make the
// download's buffer throw inside libcurl's callback; every other one is malloc's.
constexpr std::size_t ALOCACAO_IMPOSSIVEL = std::size_t{1} << 40;

// Replaces the allocator of the whole program, Qt's and the standard library's C++ allocations
// included, so whatever it refuses is refused on every thread. Only the size decides: a request
// below the limit fails here just when malloc itself fails.
void* operator new(std::size_t n) {
    // The limit itself has to fail, not only what is above it: falta_de_memoria_ao_receber sets
    // the body cap to exactly this number. With a plain "greater than", the request would go to
    // malloc, which may well grant address space that it cannot back with memory.
    if (n >= ALOCACAO_IMPOSSIVEL) {
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would be taken here for a lack of memory, while operator
    // new must give a distinct pointer even for zero bytes. Asking for one byte settles both.
    if (void* p = std::malloc(n == 0 ? 1 : n)) {
        return p;
    }
    throw std::bad_alloc();
}

// Goes through the single-object form so that arrays meet the same limit and the same failure.
void* operator new[](std::size_t n) {
    return operator new(n);
}

// The delete forms are replaced together with new because memory from malloc has to go back
// through free; pairing it with another library's delete would corrupt the heap. free accepts
// null, as delete must.
void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete[](void* p) noexcept {
    std::free(p);
}

// The compiler may call the sized form when it knows the object's size. free needs no size, so it
// is ignored, but this form has to end in the same place as the plain one.
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

// One expected row, used twice: planilha_oficial writes it and conferir_tabela compares the loaded
// table with it. The balls are kept in column order, which need not be ascending.
struct Sorteio {
    long long concurso;
    const char* data;
    std::array<int, 15> bolas;
};

// The numbers 3001 to 3004 serve as row labels in the loaded table, in this order. The last draw
// ends in 1, 3, 5 after 24, so a load that sorted the balls would not match it, as the comparison
// goes position by position.
const std::vector<Sorteio> SORTEIOS = {
    {3001, "02/01/2024", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    {3002, "04/01/2024", {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}},
    {3003, "06/01/2024", {1, 2, 3, 4, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25}},
    {3004, "09/01/2024", {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 1, 3, 5}},
};

// Gives 20 names: 2 before the balls, 15 balls and 3 after. The order fixes the column numbers
// used when writing and checking: balls in 2 to 16, then 17, 18 and 19. A column added here needs
// a cell in planilha_oficial too, and moves those indexes.
QStringList cabecalho_oficial() {
    QStringList c{"Concurso", "Data Sorteio"};
    for (int i = 1; i <= 15; ++i) {
        c << QStringLiteral("Bola%1").arg(i);
    }
    c << "Ganhadores 15 acertos"
      << "Cidade / UF"
      << "Rateio 15 acertos";
    return c;
}

// A workbook shaped like the official one, written to disk by libxlsxwriter and read back.
QByteArray planilha_oficial(const QString& pasta) {
    // libxlsxwriter takes the path as a C string, so it is turned into the file system's own
    // encoding. The byte array must outlive the calls that use its pointer, which is why it has a
    // name.
    const QByteArray caminho = QFile::encodeName(pasta + "/resultados.xlsx");
    lxw_workbook* livro = workbook_new(caminho.constData());
    if (livro == nullptr) {
        return {};
    }
    // A null sheet name lets the library choose its default one. The worksheet belongs to the
    // workbook and is released with it, so it has no clean-up of its own.
    lxw_worksheet* folha = workbook_add_worksheet(livro, nullptr);
    const QStringList cabecalho = cabecalho_oficial();
    for (int c = 0; c < cabecalho.size(); ++c) {
        worksheet_write_string(folha, 0, static_cast<lxw_col_t>(c),
                               cabecalho[c].toUtf8().constData(), nullptr);
    }
    for (std::size_t i = 0; i < SORTEIOS.size(); ++i) {
        const Sorteio& s = SORTEIOS[i];
        // Row 0 holds the header, so draw i goes to row i + 1: 3001 is in row 1 and 3004 in row 4.
        const auto linha = static_cast<lxw_row_t>(i + 1);
        worksheet_write_number(folha, linha, 0, static_cast<double>(s.concurso), nullptr);
        worksheet_write_string(folha, linha, 1, s.data, nullptr);
        for (lxw_col_t b = 0; b < 15; ++b) {
            // Ball b goes to column 2 + b: the first to column 2, the fifteenth to column 16,
            // leaving 17 for the number of winners. conferir_tabela reads with the same offset.
            worksheet_write_number(folha, linha, 2 + b, s.bolas[b], nullptr);
        }
        // Gives 0, 1, 2, 0 for the four draws, so the column has rows with and without winners.
        worksheet_write_number(folha, linha, 17, static_cast<double>(i % 3), nullptr);
        worksheet_write_string(folha, linha, 18, "São Paulo/SP", nullptr);
        worksheet_write_string(folha, linha, 19, "R$1.234.567,89", nullptr);
    }
    // Closing is what writes the file and frees the workbook, so the bytes can be read only after
    // it and neither livro nor folha may be used again. A failed write gives an empty array, which
    // initTestCase refuses.
    if (workbook_close(livro) != LXW_NO_ERROR) {
        return {};
    }
    QFile arquivo(QString::fromLocal8Bit(caminho));
    if (!arquivo.open(QIODevice::ReadOnly)) {
        return {};
    }
    return arquivo.readAll();
}

// Turned into a QStringList so that QCOMPARE can print the first name that differs. The strings
// are read as UTF-8.
QStringList nomes(const std::vector<std::string>& colunas) {
    QStringList l;
    for (const std::string& c : colunas) {
        l << QString::fromStdString(c);
    }
    return l;
}

// The QtTest macros return only from the function they stand in. A failure here marks the test as
// failed but lets the caller go on, so a caller whose next steps depend on a good table has to ask
// QTest::currentTestFailed() itself, as sucesso does.
void conferir_tabela(const TabelaHistorico& tabela) {
    QCOMPARE(nomes(tabela.colunas), cabecalho_oficial());
    QCOMPARE(tabela.num_linhas(), SORTEIOS.size());
    for (std::size_t i = 0; i < SORTEIOS.size(); ++i) {
        QCOMPARE(tabela.rotulo(i), SORTEIOS[i].concurso);
        // Each row must be as wide as the header before it is indexed: the loop below reads cells
        // 2 to 16 without a bounds check.
        QCOMPARE(tabela.linhas[i].size(), tabela.colunas.size());
        for (std::size_t b = 0; b < 15; ++b) {
            // Compared as a number, so the text form of the cell does not matter. A cell that does
            // not read as a number gives no value, and has to fail before it is dereferenced.
            const std::optional<double> v = leitura_numerica(tabela.linhas[i][2 + b]);
            QVERIFY(v.has_value());
            QCOMPARE(*v, static_cast<double>(SORTEIOS[i].bolas[b]));
        }
    }
}

// Only the address, the leave to use plain http on this machine and the waits differ from the
// defaults; every other limit stays as the program has it, and a test changes just the one it is
// about. Without permitir_http_local an http address is refused before connecting, as
// endereco_recusado shows.
OpcoesTransporte opcoes_locais(const QByteArray& url) {
    OpcoesTransporte o;
    o.url = url.toStdString();
    o.permitir_http_local = true;
    // Short waits between tries; what they are made of is tested apart.
    o.repeticao.esperas = {std::chrono::milliseconds(10), std::chrono::milliseconds(30)};
    return o;
}

// Plain integers, so that a failed comparison prints the waits; 10 ms and 30 ms become {10, 30}.
QList<int> em_ms(const std::vector<std::chrono::milliseconds>& esperas) {
    QList<int> l;
    for (const auto& e : esperas) {
        l << static_cast<int>(e.count());
    }
    return l;
}

// What the error box shows.
QString caixa_de_erro(const QString& erro) {
    // The prefix takes 15 characters, and the tests that allow 300 in the box measure it too, so
    // the message itself has 285 left.
    return QStringLiteral("Erro na carga: ") + erro;
}

// Looks for Unicode control characters, among them the escape that starts a terminal colour code,
// and also tabs and line breaks: a message has to be one line of plain text.
bool tem_controle(const QString& texto) {
    return std::any_of(texto.begin(), texto.end(),
                       [](QChar c) { return c.category() == QChar::Other_Control; });
}

const QByteArray TIPO_PLANILHA =
    "Content-Type: application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
const QByteArray PAGINA_HTML =
    "<!DOCTYPE html><html><head><title>Acesso negado</title></head><body><h1>Acesso "
    "negado</h1></body></html>";

// Steps of a scripted server: raw answers, or this marker for a reset connection.
const QByteArray DERRUBAR = "<derrubar>";

// How one load ended. Exactly one of the four is expected to be set: a table, an error text, a
// stop or an exception of some other type. Tests check the ones that must be unset as well, so
// that a stop is not reported as a failure.
struct Desfecho {
    std::optional<TabelaHistorico> tabela;
    QString erro;
    // Ended by the stop request: no failure to report.
    bool parada = false;
    bool outra_excecao = false;
};

// One call of the source on a thread of its own; the test's event loop keeps serving meanwhile.
class Chamada {
public:
    // The thread starts as the object is built. The source is held by reference and must outlive
    // the call, so tests declare it first; the stop token and the game's id are copied into the
    // thread and may be temporaries.
    explicit Chamada(FonteHttps& fonte, std::stop_token parar = {},
                     std::string id = std::string(ID_JOGO))
        : thread_([this, &fonte, parar, id] {
              try {
                  desfecho_.tabela = fonte.buscar_historico(id, parar);
              } catch (const ErroFonte& e) {
                  // The source's messages are UTF-8, so their accents survive only if they are
                  // decoded as such.
                  desfecho_.erro = QString::fromUtf8(e.what());
              } catch (const CargaParada&) {
                  desfecho_.parada = true;
              } catch (...) {
                  // An exception that left the thread's function would end the whole test program.
                  // Here it becomes a flag, and the test that ran the call fails by itself.
                  desfecho_.outra_excecao = true;
              }
              // Written last, after the outcome is complete. The atomic store is what makes
              // desfecho_ visible to the thread that reads true here, so nothing may be added to
              // the outcome below it.
              pronta_ = true;
          }) {}
    // A check that fails returns from the test before esperar is called, and destroying a thread
    // that can still be joined terminates the program. Joining here also keeps the members alive
    // until the thread has stopped using them.
    ~Chamada() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    bool pronta() const { return pronta_; }
    // May be called once for each object, since the thread can be joined only once. The reference
    // points into this object, so callers copy the outcome if they keep it longer.
    const Desfecho& esperar() {
        while (!pronta_) {
            // Waits by running the event loop, not by blocking: the local servers live on this
            // thread, and a plain join would leave them unable to answer the request being waited
            // for.
            QTest::qWait(5);
        }
        thread_.join();
        if (!desfecho_.erro.isEmpty()) {
            // Recorded on the test's thread, after the join, so the shared list needs no lock.
            mensagens_vistas().append(desfecho_.erro);
        }
        return desfecho_;
    }

    // Every failure's text the calls of one test row ended with, for the check after it.
    static QStringList& mensagens_vistas() {
        static QStringList vistas;
        return vistas;
    }

private:
    // The order of these three members matters. They are built as declared, so the outcome and the
    // flag exist before the thread that writes to them starts; with thread_ first, it could write
    // to members not yet built.
    Desfecho desfecho_;
    std::atomic<bool> pronta_{false};
    std::thread thread_;
};

// The temporary Chamada lives until the end of this statement, so the outcome is copied out before
// it goes away.
Desfecho executar(FonteHttps& fonte) {
    return Chamada(fonte).esperar();
}

// With fechar set, the server closes the connection after the bytes, which is also what ends an
// answer sent without a length. With it unset the connection stays open, so fixa({}, false) is a
// server that takes the request and says nothing.
Resposta fixa(const QByteArray& bytes, bool fechar = true) {
    return Resposta{bytes, fechar};
}

} // namespace

// QtTest runs the private slots in the order they are declared. A slot ending in _data fills the
// rows of the one with the same name, which then runs once for each row; cleanup runs after every
// row. The _data slots run after initTestCase, so they may use planilha_ and the certificates.
class TesteFonteHttps : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void sucesso_data();
    void sucesso();
    void status_recusado_data();
    void status_recusado();
    void corpo_invalido_data();
    void corpo_invalido();
    void corpo_truncado_data();
    void corpo_truncado();
    void sem_resposta_data();
    void sem_resposta();
    void cancelamento_data();
    void cancelamento();
    void porta_recusada();
    void conexao_sem_resposta();
    void corpo_grande_data();
    void corpo_grande();
    void limite_padrao_de_50_mb_data();
    void limite_padrao_de_50_mb();
    void falta_de_memoria_ao_receber_data();
    void falta_de_memoria_ao_receber();
    void redirecionamentos_data();
    void redirecionamentos();
    void endereco_recusado_data();
    void endereco_recusado();
    void jogo_desconhecido();
    void chamadas_concorrentes();
    void tls_data();
    void tls();
    void tls_redirecionamento_para_http();
    void tls_conexao_derrubada_data();
    void tls_conexao_derrubada();
    void so_navegador();
    void repeticoes_data();
    void repeticoes();
    void retry_after_data();
    void retry_after();
    void espera_interrompida_data();
    void espera_interrompida();
    void limite_total();
    void padroes();
    void mensagens_curtas_data();
    void mensagens_curtas();
    void intermediario_data();
    void intermediario();
    void intermediario_cancelado();
    void tls_derrubada_no_meio_data();
    void tls_derrubada_no_meio();
    void relogio_errado_data();
    void relogio_errado();
    void proxy_data();
    void proxy();
    void proxy_fora_do_ar();
    void proxy_do_ambiente_data();
    void proxy_do_ambiente();
    void parada_durante_o_nome();

private:
    // The server returned is not listening yet. The caller starts it with ouvir(), and its address
    // can be asked for only then, since the port is chosen at that moment.
    std::unique_ptr<ServidorLocal> servidor_tls();
    std::unique_ptr<ServidorLocal> servidor_tls(const QSslCertificate& certificado,
                                                const QSslKey& chave);
    void gerar_cadeia();

    // Holds the workbook, the keys and the certificate files, and is deleted with this object. The
    // files have to last that long because the options pass the trust anchors by path and each
    // load opens them again.
    QTemporaryDir pasta_;
    QByteArray planilha_;
    // Empty when TLS can be tested, otherwise the reason it cannot. Each test that needs a
    // certificate looks here first, because the certificates and keys below are null when it is
    // filled.
    QString tls_indisponivel_;
    // The self-signed certificate as a file. It is both what servidor_tls() presents and, when a
    // test passes this path as arquivo_ca, the anchor that makes it trusted.
    QString arquivo_certificado_;
    QSslCertificate certificado_;
    QSslKey chave_;

    // A root, an intermediate under it, and a leaf for 127.0.0.1 under the intermediate whose
    // caIssuers address is on aia_; plus a self-made CA with the intermediate's name and key.
    std::unique_ptr<ServidorLocal> aia_;
    // The anchor for the tests of the chain: a load given this file trusts the root alone and
    // needs the intermediate from somewhere else to reach the leaf.
    QString arquivo_raiz_;
    QByteArray intermediario_pem_;
    QByteArray intermediario_p7c_;
    QByteArray feita_em_casa_pem_;
    // Offered in place of the intermediate. The leaf's signature checks out against its key, so
    // only its lack of authority can be the reason to refuse it.
    QByteArray nao_ca_pem_;
    QSslCertificate folha_;
    QSslKey chave_folha_;
    // The same key, with its caIssuers address on aia_tls_, over https.
    QSslCertificate folha_aia_https_;
    // Has to keep its port for the whole run, as aia_ does: the port is written inside the leaf's
    // certificate, and a server made anew would not be where that certificate points.
    std::unique_ptr<ServidorLocal> aia_tls_;
    // Leaves for 127.0.0.1 straight under the root, with folha.key: one whose dates have not
    // begun, one whose dates are over.
    QSslCertificate futura_;
    QSslCertificate vencida_;
};

void TesteFonteHttps::initTestCase() {
    // Nothing here may go through a proxy: every server is on this machine.
    qputenv("no_proxy", "*");
    // Both spellings are set because programs differ in the one they read. proxy_do_ambiente takes
    // both away for its own load and puts them back.
    qputenv("NO_PROXY", "*");
    QVERIFY(pasta_.isValid());
    planilha_ = planilha_oficial(pasta_.path());
    QVERIFY(!planilha_.isEmpty());

    if (!QSslSocket::supportsSsl()) {
        tls_indisponivel_ = "o QtNetwork não tem suporte a TLS neste sistema";
        // Returns without failing, so the tests over plain http still run. Those that need TLS
        // fail one by one with this reason. The workbook is made before this point because both
        // kinds need it.
        return;
    }
    const QString openssl = QStandardPaths::findExecutable("openssl");
    if (openssl.isEmpty()) {
        tls_indisponivel_ = "o programa openssl, que gera o certificado de teste, não foi achado";
        return;
    }
    arquivo_certificado_ = pasta_.filePath("certificado.pem");
    const QString arquivo_chave = pasta_.filePath("chave.pem");
    QProcess gerar;
    // A self-signed certificate whose key has no passphrase, so that it can be read without asking
    // for one. The address is in subjectAltName because a client matches an IP address against
    // that field; "localhost" is not in it, which gives the row with the wrong name in tls_data.
    gerar.start(openssl,
                {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                 "-nodes", "-keyout", arquivo_chave, "-out", arquivo_certificado_, "-days", "2",
                 "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    // False when the program did not start or took longer than a minute. The exit code means
    // something only after this has passed.
    QVERIFY(gerar.waitForFinished(60000));
    QVERIFY2(gerar.exitCode() == 0, gerar.readAllStandardError().constData());
    QFile c(arquivo_certificado_);
    QFile k(arquivo_chave);
    QVERIFY(c.open(QIODevice::ReadOnly));
    QVERIFY(k.open(QIODevice::ReadOnly));
    certificado_ = QSslCertificate(c.readAll(), QSsl::Pem);
    // The algorithm has to be the one the key was made with: read as another kind, it would come
    // out null, which the checks below catch.
    chave_ = QSslKey(k.readAll(), QSsl::Ec, QSsl::Pem);
    QVERIFY(!certificado_.isNull());
    QVERIFY(!chave_.isNull());
    // Comes last because a failed check inside it returns only from it: nothing after this line
    // can then run on half-made certificates.
    gerar_cadeia();
}

// Whatever a test row ended with, the player reads Portuguese and is told what to do.
void TesteFonteHttps::cleanup() {
    QStringList& vistas = Chamada::mensagens_vistas();
    const QStringList mensagens = vistas;
    // Emptied before the checks, which run on the copy. A failing check returns at once, and
    // whatever was still in the list would be charged to the next row.
    vistas.clear();
    for (const QString& m : mensagens) {
        QVERIFY2(prosa_inglesa(m).isEmpty(), qPrintable(prosa_inglesa(m) + ": " + m));
        QVERIFY2(diz_o_que_fazer(m), qPrintable(m));
    }
}

namespace {

// Runs the openssl program in `pasta`; empty when it went well, otherwise what it said.
QString openssl(const QString& pasta, const QStringList& argumentos) {
    QProcess p;
    // The steps name their files without a path, so all of them have to run in the same folder to
    // find what the earlier ones wrote.
    p.setWorkingDirectory(pasta);
    p.start(QStandardPaths::findExecutable("openssl"), argumentos);
    if (!p.waitForFinished(60000)) {
        return "openssl não terminou";
    }
    // A program that crashed has no meaningful exit code, so how it ended is looked at first.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        return QString::fromLocal8Bit(p.readAllStandardError());
    }
    return {};
}

// A file that cannot be opened reads as empty. The certificates and keys made from it are then
// null, and gerar_cadeia checks the results for emptiness or null instead of each reading.
QByteArray ler_arquivo(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Arguments that make a new P-256 key without a passphrase. Appended only to the steps that need a
// fresh key: the self-made authority reuses the intermediate's key, so it must not have them.
const QStringList CHAVE_EC{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};

} // namespace

// The order follows what depends on what. Both servers listen first because the leaves carry their
// ports; then come the configuration, the chain, the two leaves out of their dates and the reading
// of the files; last, the https server gets a certificate that did not exist when it began to
// listen.
void TesteFonteHttps::gerar_cadeia() {
    aia_ = std::make_unique<ServidorLocal>();
    QVERIFY(aia_->ouvir());
    // Its certificate is set once made; the leaves need its port first.
    auto ssl = std::make_unique<QSslServer>();
    // Kept because ownership passes to aia_tls_ on the next line, while the certificate is set
    // only at the end. It stays valid as long as aia_tls_ holds the server.
    QSslServer* ssl_aia = ssl.get();
    aia_tls_ = std::make_unique<ServidorLocal>(std::move(ssl));
    QVERIFY(aia_tls_->ouvir());
    const QString pasta = pasta_.filePath("cadeia");
    QVERIFY(QDir().mkpath(pasta));
    QFile config(pasta + "/openssl.cnf");
    QVERIFY(config.open(QIODevice::WriteOnly));
    // Each section is a set of extensions that a step picks by name. pathlen:0 lets the
    // intermediate sign leaves but no further authority. keyid:always makes a leaf name its signer
    // by key, and the intermediate, the self-made authority and nao_ca share one name and one key,
    // so the leaf points to all three alike and only a full check of the chain can tell them
    // apart.
    config.write("[req]\ndistinguished_name = dn\n[dn]\n"
                 "[raiz]\nbasicConstraints = critical,CA:TRUE\n"
                 "keyUsage = critical,keyCertSign,cRLSign\nsubjectKeyIdentifier = hash\n"
                 "[intermediario]\nbasicConstraints = critical,CA:TRUE,pathlen:0\n"
                 "keyUsage = critical,keyCertSign,cRLSign\nsubjectKeyIdentifier = hash\n"
                 "authorityKeyIdentifier = keyid:always\n"
                 "[nao_ca]\nbasicConstraints = critical,CA:FALSE\n"
                 "keyUsage = critical,keyCertSign,digitalSignature\nsubjectKeyIdentifier = hash\n"
                 "authorityKeyIdentifier = keyid:always\n"
                 "[folha]\nbasicConstraints = critical,CA:FALSE\n"
                 "keyUsage = critical,digitalSignature\nextendedKeyUsage = serverAuth\n"
                 "subjectAltName = IP:127.0.0.1\nsubjectKeyIdentifier = hash\n"
                 "authorityKeyIdentifier = keyid:always\n"
                 "authorityInfoAccess = caIssuers;URI:" +
                 aia_->url("/intermediario.cer") +
                 "\n"
                 "[folha_https]\nbasicConstraints = critical,CA:FALSE\n"
                 "keyUsage = critical,digitalSignature\nextendedKeyUsage = serverAuth\n"
                 "subjectAltName = IP:127.0.0.1\nsubjectKeyIdentifier = hash\n"
                 "authorityKeyIdentifier = keyid:always\n"
                 "authorityInfoAccess = caIssuers;URI:" +
                 aia_tls_->url("/intermediario.cer", "https") + "\n");
    // Closed before the first step so that the text is on disk when another program opens it.
    config.close();
    const QStringList comum{"-config", "openssl.cnf", "-days", "2"};
    const QString nome_intermediario = "/O=Quinzola Testes/CN=Intermediaria de Teste";
    // Runs from top to bottom, each step reading what earlier ones wrote: the root, the
    // intermediate's request, its certificate, then the leaves it signs. The serial numbers differ
    // under each signer, 2 and 5 under the root, 3 and 4 under the intermediate, because an issuer
    // and a serial together must name a single certificate.
    const QList<QStringList> passos = {
        QStringList{"req", "-x509", "-extensions", "raiz", "-keyout", "raiz.key", "-out",
                    "raiz.pem", "-subj", "/O=Quinzola Testes/CN=Raiz de Teste"} +
            CHAVE_EC + comum,
        QStringList{"req", "-new", "-keyout", "intermediario.key", "-out", "intermediario.csr",
                    "-subj", nome_intermediario, "-config", "openssl.cnf"} +
            CHAVE_EC,
        QStringList{"x509", "-req", "-in", "intermediario.csr", "-CA", "raiz.pem", "-CAkey",
                    "raiz.key", "-set_serial", "2", "-extfile", "openssl.cnf", "-extensions",
                    "intermediario", "-days", "2", "-out", "intermediario.pem"},
        // Same name and key as the intermediate, signed by the root, but no authority: it may
        // sign certificates by its key usage, and yet its basic constraints deny it.
        QStringList{"x509", "-req", "-in", "intermediario.csr", "-CA", "raiz.pem", "-CAkey",
                    "raiz.key", "-set_serial", "5", "-extfile", "openssl.cnf", "-extensions",
                    "nao_ca", "-days", "2", "-out", "nao_ca.pem"},
        // Same name and key as the intermediate, but signed by itself: in a store it would be
        // a root that the leaf chains to.
        QStringList{"req", "-x509", "-extensions", "raiz", "-key", "intermediario.key", "-out",
                    "feita_em_casa.pem", "-subj", nome_intermediario} +
            comum,
        QStringList{"req", "-new", "-keyout", "folha.key", "-out", "folha.csr", "-subj",
                    "/CN=127.0.0.1", "-config", "openssl.cnf"} +
            CHAVE_EC,
        // The bundle form some authorities publish (.p7c).
        QStringList{"crl2pkcs7", "-nocrl", "-certfile", "intermediario.pem", "-outform", "DER",
                    "-out", "intermediario.p7c"},
        QStringList{"x509", "-req", "-in", "folha.csr", "-CA", "intermediario.pem", "-CAkey",
                    "intermediario.key", "-set_serial", "3", "-extfile", "openssl.cnf",
                    "-extensions", "folha", "-days", "2", "-out", "folha.pem"},
        QStringList{"x509", "-req", "-in", "folha.csr", "-CA", "intermediario.pem", "-CAkey",
                    "intermediario.key", "-set_serial", "4", "-extfile", "openssl.cnf",
                    "-extensions", "folha_https", "-days", "2", "-out", "folha_https.pem"},
    };
    // Stops at the first step that fails and shows its command, since the later ones would only
    // complain about missing files.
    for (const QStringList& passo : passos) {
        const QString erro = openssl(pasta, passo);
        QVERIFY2(erro.isEmpty(), qPrintable(passo.join(' ') + ": " + erro));
    }
    // Out of their dates by this computer's clock, signed by the root through its own small CA.
    QFile ca(pasta + "/ca.cnf");
    QVERIFY(ca.open(QIODevice::WriteOnly));
    // The "ca" command is used here because it takes a start and an end date, while the steps
    // above only count days from now. unique_subject = no is needed: both certificates come from
    // the same request and share a subject, and the second would otherwise be refused as a
    // duplicate.
    ca.write("[ca]\ndefault_ca = teste\n[teste]\ndatabase = index.txt\nnew_certs_dir = .\n"
             "certificate = raiz.pem\nprivate_key = raiz.key\ndefault_md = sha256\n"
             "policy = politica\nunique_subject = no\nserial = serial\n[politica]\ncommonName = "
             "supplied\n"
             "[direta]\nbasicConstraints = critical,CA:FALSE\n"
             "keyUsage = critical,digitalSignature\nextendedKeyUsage = serverAuth\n"
             "subjectAltName = IP:127.0.0.1\n");
    ca.close();
    QFile indice(pasta + "/index.txt");
    QVERIFY(indice.open(QIODevice::WriteOnly));
    // An empty file is a valid database with no certificates issued. The command does not create
    // it, so it has to exist beforehand.
    indice.close();
    QFile serie(pasta + "/serial");
    QVERIFY(serie.open(QIODevice::WriteOnly));
    // The serial is read as hexadecimal, so the first certificate gets 16 and the next 17, clear
    // of the 2 and 5 already given under this root.
    serie.write("10\n");
    serie.close();
    // One period of validity lies far ahead and the other is long over, so the clock of the
    // machine running the tests need not be exact. Both use the leaf's request, so chave_folha_ is
    // the key for the two of them.
    const QList<QStringList> datas = {
        {"ca", "-batch", "-config", "ca.cnf", "-extensions", "direta", "-in", "folha.csr",
         "-startdate", "20991201000000Z", "-enddate", "20991231000000Z", "-out", "futura.pem"},
        {"ca", "-batch", "-config", "ca.cnf", "-extensions", "direta", "-in", "folha.csr",
         "-startdate", "20090101000000Z", "-enddate", "20090201000000Z", "-out", "vencida.pem"},
    };
    for (const QStringList& passo : datas) {
        const QString erro = openssl(pasta, passo);
        QVERIFY2(erro.isEmpty(), qPrintable(passo.join(' ') + ": " + erro));
    }
    // Data that is not a certificate gives a null object and no error, hence the checks after the
    // readings.
    futura_ = QSslCertificate(ler_arquivo(pasta + "/futura.pem"), QSsl::Pem);
    vencida_ = QSslCertificate(ler_arquivo(pasta + "/vencida.pem"), QSsl::Pem);
    QVERIFY(!futura_.isNull());
    QVERIFY(!vencida_.isNull());

    arquivo_raiz_ = pasta + "/raiz.pem";
    intermediario_pem_ = ler_arquivo(pasta + "/intermediario.pem");
    feita_em_casa_pem_ = ler_arquivo(pasta + "/feita_em_casa.pem");
    nao_ca_pem_ = ler_arquivo(pasta + "/nao_ca.pem");
    QVERIFY(!nao_ca_pem_.isEmpty());
    intermediario_p7c_ = ler_arquivo(pasta + "/intermediario.p7c");
    QVERIFY(!intermediario_p7c_.isEmpty());
    folha_ = QSslCertificate(ler_arquivo(pasta + "/folha.pem"), QSsl::Pem);
    chave_folha_ = QSslKey(ler_arquivo(pasta + "/folha.key"), QSsl::Ec, QSsl::Pem);
    QVERIFY(!intermediario_pem_.isEmpty());
    QVERIFY(!feita_em_casa_pem_.isEmpty());
    folha_aia_https_ = QSslCertificate(ler_arquivo(pasta + "/folha_https.pem"), QSsl::Pem);
    QVERIFY(!folha_.isNull());
    QVERIFY(!chave_folha_.isNull());
    QVERIFY(!folha_aia_https_.isNull());

    // The https address of the intermediate sends its whole chain.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // The leaf goes first and its issuer after it. Unlike the servers made by servidor_tls, this
    // one sends the intermediate, so a client that trusts the root can fetch from it without
    // having to complete yet another chain.
    tls.setLocalCertificateChain({folha_, QSslCertificate(intermediario_pem_, QSsl::Pem)});
    tls.setPrivateKey(chave_folha_);
    // The server asks nothing of the client's side: the loads present no certificate of their own.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    ssl_aia->setSslConfiguration(tls);
}

// The self-signed server, for tests where the trust anchor is arquivo_certificado_ or where having
// no anchor is the point.
std::unique_ptr<ServidorLocal> TesteFonteHttps::servidor_tls() {
    return servidor_tls(certificado_, chave_);
}

// Sends its own certificate alone, without any chain.
std::unique_ptr<ServidorLocal> TesteFonteHttps::servidor_tls(const QSslCertificate& certificado,
                                                             const QSslKey& chave) {
    return std::make_unique<ServidorLocal>(ouvinte_tls(certificado, chave));
}

// The same workbook framed in different ways: with a length, in chunks, compressed, and ended by
// closing. sucesso expects the same table from each, so the framing must leave no trace in the
// result.
void TesteFonteHttps::sucesso_data() {
    QTest::addColumn<QByteArray>("resposta");
    QTest::newRow("com tamanho") << resposta_http(200, planilha_);
    QTest::newRow("em pedaços") << resposta_em_pedacos(planilha_);
    // qCompress gives a zlib stream after a 4-byte length: HTTP's "deflate".
    QTest::newRow("comprimida") << resposta_http(200, qCompress(planilha_, 9).mid(4),
                                                 {"Content-Encoding: deflate"});
    // Header names ignore case and spaces around a value do not count, so this has to be
    // decompressed just like the row above.
    QTest::newRow("comprimida, cabeçalho em maiúsculas")
        << resposta_http(200, qCompress(planilha_, 9).mid(4), {"CONTENT-ENCODING:  deflate "});
    QTest::newRow("codificação identidade")
        << resposta_http(200, planilha_, {"Content-Encoding: identity"});
    // With no length and no chunks, the end of the connection is the end of the body. That makes a
    // plain close a success here, where corpo_truncado has a length or chunks that show something
    // is missing.
    QTest::newRow("sem tamanho, até fechar") << resposta_http(200, planilha_, {}, false);
}

void TesteFonteHttps::sucesso() {
    QFETCH(QByteArray, resposta);
    ServidorLocal servidor;
    QVERIFY(servidor.ouvir());
    // Captured by reference, so resposta has to outlive the server's last answer; it is declared
    // first and goes away last. The other tests that capture this way rely on the same order.
    servidor.responder([&](const Pedido&) { return fixa(resposta); });
    FonteHttps fonte(opcoes_locais(servidor.url("/resultados?modalidade=quinzola")));

    const Desfecho d = executar(fonte);
    QVERIFY2(d.tabela.has_value(), qPrintable(d.erro));
    conferir_tabela(*d.tabela);
    // conferir_tabela can fail without ending this function, and the header checks below would
    // then pile more failures onto the first.
    if (QTest::currentTestFailed()) {
        return;
    }
    QCOMPARE(servidor.pedidos().size(), 1);
    // Valid only because the count was checked just before: first() on an empty list is not
    // allowed.
    const Pedido& p = servidor.pedidos().first();
    QCOMPARE(p.metodo, QByteArray("GET"));
    QCOMPARE(p.caminho, QByteArray("/resultados?modalidade=quinzola"));
    // Headers are looked up by lower-case names, while their values keep their case. The versions
    // in the browser's name are left out of the check so that they can change without breaking it.
    QVERIFY(p.cabecalhos.value("user-agent").startsWith("Mozilla/5.0 ("));
    QVERIFY(p.cabecalhos.value("accept").startsWith(
        "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"));
    QVERIFY(p.cabecalhos.value("accept-language").startsWith("pt-BR"));
    QCOMPARE(p.cabecalhos.value("referer"), QByteArray("https://loterias.caixa.gov.br/"));
    QCOMPARE(p.cabecalhos.value("origin"), QByteArray("https://loterias.caixa.gov.br"));
    // Compression has to be offered in the request, otherwise a server has no reason to use the
    // encoding that sucesso_data tries.
    QVERIFY(p.cabecalhos.value("accept-encoding").contains("deflate"));
}

void TesteFonteHttps::status_recusado_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("tamanho_corpo");
    // Zero leaves the default cap in place, as status_recusado only sets a value above zero.
    QTest::addColumn<qint64>("max_corpo");
    QTest::addColumn<int>("pedidos");
    // A flaky node's statuses are asked three times in all; the others once.
    QTest::newRow("404") << 404 << 120 << qint64(0) << 3;
    QTest::newRow("500") << 500 << 0 << qint64(0) << 3;
    // The body of 5000 bytes is over the cap of 1000, and yet the status has to be what is
    // reported: an error page's size must neither hide the reason nor prevent the two further
    // tries.
    QTest::newRow("503 com corpo acima do limite") << 503 << 5000 << qint64(1000) << 3;
    // A redirect with no address to follow ends as an ordinary refused status, asked once.
    QTest::newRow("301 sem destino") << 301 << 10 << qint64(0) << 1;
    QTest::newRow("401") << 401 << 10 << qint64(0) << 1;
    QTest::newRow("501") << 501 << 10 << qint64(0) << 1;
}

void TesteFonteHttps::status_recusado() {
    QFETCH(int, status);
    QFETCH(int, tamanho_corpo);
    QFETCH(qint64, max_corpo);
    QFETCH(int, pedidos);
    ServidorLocal servidor;
    QVERIFY(servidor.ouvir());
    const QByteArray resposta = resposta_http(status, QByteArray(tamanho_corpo, 'e'));
    servidor.responder([&](const Pedido&) { return fixa(resposta); });
    OpcoesTransporte o = opcoes_locais(servidor.url());
    if (max_corpo > 0) {
        o.max_corpo = static_cast<std::size_t>(max_corpo);
    }
    FonteHttps fonte(o);

    const Desfecho d = executar(fonte);
    QVERIFY(!d.tabela.has_value());
    // Rules out an exception of a type the caller does not expect; without this line such a run
    // would fail below on an empty message that explains nothing.
    QVERIFY(!d.outra_excecao);
    QVERIFY2(d.erro.contains(QStringLiteral("status %1").arg(status)), qPrintable(d.erro));
    QCOMPARE(servidor.pedidos().size(), pedidos);
}

void TesteFonteHttps::corpo_invalido_data() {
    QTest::addColumn<QByteArray>("corpo");
    QTest::addColumn<QByteArray>("tipo");
    // What the message says; empty where the workbook reader speaks, unchanged.
    QTest::addColumn<QStringList>("mensagem");
    // Shared by the rows where a web page came instead of the workbook, whichever of the two signs
    // gave it away, the type or the body.
    const QStringList pagina{"página da web", "manutenção"};
    QTest::newRow("página HTML")
        << QByteArray("<!DOCTYPE html><html><body><h1>Manutenção</h1></body></html>")
        << QByteArray("Content-Type: text/html; charset=utf-8") << pagina;
    // With no type declared, only the body can tell, and the page begins after a line break and
    // two spaces, so looking at the first byte alone would miss it.
    QTest::newRow("página HTML sem tipo")
        << QByteArray("\r\n  <html><body>Sistema em manutenção</body></html>") << QByteArray()
        << pagina;
    QTest::newRow("página XHTML") << QByteArray("<?xml version=\"1.0\"?><html/>")
                                  << QByteArray("Content-Type: application/xhtml+xml") << pagina;
    // The body is a good workbook and only the header says otherwise, so the declared type is
    // enough to refuse it. It is in capitals because types are compared without regard to case.
    QTest::newRow("tipo HTML, corpo de planilha")
        << planilha_ << QByteArray("Content-Type: TEXT/HTML") << pagina;
    QTest::newRow("vazio") << QByteArray() << TIPO_PLANILHA << QStringList{"resposta vazia"};
    QTest::newRow("JSON") << QByteArray(R"({"erro":"modalidade inexistente"})")
                          << QByteArray("Content-Type: application/json")
                          << QStringList{"não é uma planilha"};
    // Only a zip's local header opens a workbook; "PK" alone is any text's start.
    QTest::newRow("PK sem zip") << QByteArray("PKG 2027: serviço indisponível") << TIPO_PLANILHA
                                << QStringList{"enviou algo que não é uma planilha"};
    // The length sent is that of the half, so the transfer itself is complete. It still starts
    // like a zip, but a zip's directory is at the end and is gone, so the fault is found by the
    // workbook reader and not by the checks on the answer.
    QTest::newRow("planilha pela metade")
        << planilha_.left(planilha_.size() / 2) << TIPO_PLANILHA << QStringList();
}

void TesteFonteHttps::corpo_invalido() {
    QFETCH(QByteArray, corpo);
    QFETCH(QByteArray, tipo);
    QFETCH(QStringList, mensagem);
    ServidorLocal servidor;
    QVERIFY(servidor.ouvir());
    // Without a type the list is empty, not a list with one empty line, which would end the
    // headers early.
    const QByteArray resposta =
        resposta_http(200, corpo, tipo.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{tipo});
    servidor.responder([&](const Pedido&) { return fixa(resposta); });
    FonteHttps fonte(opcoes_locais(servidor.url()));

    const Desfecho d = executar(fonte);
    QVERIFY(!d.tabela.has_value());
    QVERIFY(!d.outra_excecao);
    // Wrong content is not tried again.
    QCOMPARE(servidor.pedidos().size(), 1);
    if (!mensagem.isEmpty()) {
        for (const QString& m : mensagem) {
            QVERIFY2(d.erro.contains(m), qPrintable(d.erro));
        }
        return;
    }
    // The reader's own message reaches the player, with what to do.
    QString esperado;
    // Runs the reader directly on the same bytes to learn what it says, so the test does not
    // repeat the reader's wording. If the reader did not throw, esperado stays empty and the next
    // check fails.
    try {
        ler_planilha(std::string_view(corpo.constData(), static_cast<std::size_t>(corpo.size())));
    } catch (const ErroFonte& e) {
        esperado = QString::fromUtf8(e.what());
    }
    QVERIFY(!esperado.isEmpty());
    QCOMPARE(d.erro, esperado + "; tente mais tarde");
}

void TesteFonteHttps::corpo_truncado_data() {
    QTest::addColumn<QByteArray>("resposta");
    const QByteArray inteira = resposta_http(200, planilha_);
    // The headers still promise the whole workbook, but 1000 bytes fewer arrive before the server
    // closes.
    QTest::newRow("tamanho maior que o enviado") << inteira.left(inteira.size() - 1000);
    const QByteArray pedacos = resposta_em_pedacos(planilha_, false);
    // Half of the chunked answer: the closing chunk, which marks the end, is not there, so a close
    // at this point cannot be taken for the end of the body.
    QTest::newRow("pedaços sem o último") << pedacos.left(pedacos.size() / 2);
}

void TesteFonteHttps::corpo_truncado() {
    QFETCH(QByteArray, resposta);
    ServidorLocal servidor;
    QVERIFY(servidor.ouvir());
    servidor.responder([&](const Pedido&) { return fixa(resposta); });
    FonteHttps fonte(opcoes_locais(servidor.url()));

    const Desfecho d = executar(fonte);
    QVERIFY(!d.tabela.has_value());
    QVERIFY2(d.erro.contains("caiu antes do fim"), qPrintable(d.erro));
    // An orderly close before the promised end is asked for once. It differs from a reset in
    // mid-answer, which tls_derrubada_no_meio sees tried again.
    QCOMPARE(servidor.pedidos().size(), 1);
}

void TesteFonteHttps::sem_resposta_data() {
    QTest::addColumn<QByteArray>("enviado");
    // Which limit ends the call: the minimum speed, or the whole transfer's time.
    QTest::addColumn<bool>("pelo_tempo_total");
    QTest::newRow("calado") << QByteArray() << false;
    // The first 1500 bytes hold the headers and the start of the workbook, then nothing more comes
    // while the connection stays open. The time-out has to work after data has begun to flow, not
    // only before it.
    QTest::newRow("parado no meio") << resposta_http(200, planilha_).left(1500) << false;
    QTest::newRow("calado, tempo total") << QByteArray() << true;
    QTest::newRow("parado no meio, tempo total")
        << resposta_http(200, planilha_).left(1500) << true;
}

void TesteFonteHttps::sem_resposta() {
    QFETCH(QByteArray, enviado);
    QFETCH(bool, pelo_tempo_total);
    ServidorLocal servidor;
    QVERIFY(servidor.ouvir());
    servidor.responder([&](const Pedido&) { return fixa(enviado, false); });
    OpcoesTransporte o = opcoes_locais(servidor.url());
    if (pelo_tempo_total) {
        // No speed limit at all: only the total time can end it.
        o.velocidade_minima = 0;
        // One second for the whole transfer, which keeps the row short.
        o.tempo_total_s = 1;
    } else {
        // Ends the transfer once it has stayed below 100000 bytes per second for one second. A
        // silent server moves nothing at all, so the limit is reached soon after the request.
        o.tempo_lento_s = 1;
        o.velocidade_minima = 100000;
    }
    FonteHttps fonte(o);

    const Desfecho d = executar(fonte);
    QVERIFY(!d.tabela.has_value());
    QVERIFY2(d.erro.contains("não respondeu a tempo"), qPrintable(d.erro));
    // A server that took the request and then went quiet is not asked again, whereas a connection
    // that timed out is, in conexao_sem_resposta.
    QCOMPARE(servidor.pedidos().size(), 1);
}

void TesteFonteHttps::cancelamento_data() {
    QTest::addColumn<bool>("durante");
    QTest::newRow("antes de começar") << false;
    QTest::newRow("com o servidor calado") << true;
}

void TesteFonteHttps::cancelamento() {
    QFETCH(bool, durante);
    ServidorLocal servidor;
    QVERIFY(servidor.ouvir());
    servidor.responder([](const Pedido&) { return fixa({}, false); });
    // Default time-outs: only the stop request can end this call soon.
    FonteHttps fonte(opcoes_locais(servidor.url()));
    std::stop_source parar;
    // A stop requested before the call starts has to keep it from connecting at all, which is
    // checked below by the count of connections.
    if (!durante) {
        parar.request_stop();
    }

    Chamada chamada(fonte, parar.get_token());
    QElapsedTimer relogio;
    if (durante) {
        // The stop must land in the middle of the transfer, so it waits until the server has the
        // request. The second condition keeps a call that ended early from leaving this loop
        // running for ever.
        while (servidor.pedidos().isEmpty() && !chamada.pronta()) {
            QTest::qWait(5);
        }
        QVERIFY(!chamada.pronta());
        parar.request_stop();
        relogio.start();
    }
    const Desfecho d = chamada.esperar();
    if (durante) {
        // Only reported, not compared with a limit: a time bound would make the test depend on how
        // busy the machine is.
        qInfo("a chamada terminou %lld ms depois do pedido de parada", relogio.elapsed());
    } else {
        // A connection made late would show up only after a while, and the event loop has to run
        // for the server to notice it.
        QTest::qWait(200);
        QCOMPARE(servidor.conexoes(), 0);
    }
    QVERIFY(!d.tabela.has_value());
    QVERIFY2(d.parada, qPrintable(d.erro));
    QVERIFY(d.erro.isEmpty());
}

// The system picks a free port and the listener is closed at once, which leaves an address where
// nobody listens, so the connection is refused straight away.
void TesteFonteHttps::porta_recusada() {
    QTcpServer fechado;
    QVERIFY(fechado.listen(QHostAddress::LocalHost, 0));
    const quint16 porta = fechado.serverPort();
    fechado.close();
    OpcoesTransporte o = opcoes_locais("http://127.0.0.1:" + QByteArray::number(porta) + "/");
    std::vector<std::chrono::milliseconds> esperas;
    // Called on the load's thread. The vector needs no lock because the test reads it only after
    // executar has joined that thread; the other tests that record waits this way rely on the same
    // thing.
    o.ao_esperar = [&](std::chrono::milliseconds m) { esperas.push_back(m); };
    FonteHttps fonte(o);

    const Desfecho d = executar(fonte);
    QVERIFY(!d.tabela.has_value());
    QVERIFY2(d.erro.startsWith("não foi possível conectar ao servidor de resultados"),
             qPrintable(d.erro));
    // Three tries, so two waits, as configured.
    QCOMPARE(esperas, o.repeticao.esperas);
}

namespace {

// A listening socket whose accept queue is full, so the system drops new connection requests
// unanswered and a connect can only time out.
class FilaCheia {
public:
    // Any step that fails leaves the port at 0, which the test checks before using it. The address
    // is filled in by getsockname because binding to port 0 lets the system choose the number.
    FilaCheia() {
        ouvinte_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in endereco{};
        endereco.sin_family = AF_INET;
        endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t tamanho = sizeof endereco;
        if (ouvinte_ < 0 ||
            ::bind(ouvinte_, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0 ||
            ::listen(ouvinte_, 0) != 0 ||
            ::getsockname(ouvinte_, reinterpret_cast<sockaddr*>(&endereco), &tamanho) != 0) {
            return;
        }
        porta_ = ntohs(endereco.sin_port);
        // One connection that is never accepted fills the queue.
        cliente_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // Completes although nobody accepts it, since the system finishes the handshake by itself
        // and puts the connection in the queue. With a backlog of 0, Linux keeps one such
        // connection and drops the next requests.
        if (cliente_ < 0 ||
            ::connect(cliente_, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0) {
            porta_ = 0;
        }
    }
    // Each descriptor is closed only if it was opened: -1 marks the ones the constructor did not
    // reach.
    ~FilaCheia() {
        if (cliente_ >= 0) {
            ::close(cliente_);
        }
        if (ouvinte_ >= 0) {
            ::close(ouvinte_);
        }
    }
    // A copy would close the same two descriptors a second time, when the system may already have
    // given those numbers to something else.
    FilaCheia(const FilaCheia&) = delete;
    FilaCheia& operator=(const FilaCheia&) = delete;
    quint16 porta() const { return porta_; }

private:
    int ouvinte_ = -1;
    int cliente_ = -1;
    quint16 porta_ = 0;
};

} // namespace

void TesteFonteHttps::conexao_sem_resposta() {
    FilaCheia fila;
    QVERIFY(fila.porta() != 0);
    OpcoesTransporte o =
        opcoes_locais("http://127.0.0.1:" + QByteArray::number(fila.porta()) + "/");
    // Each try lasts one second, so the two tries and the 10 ms between them take about two
    // seconds.
    o.tempo_conexao_s = 1;
    // A connect that timed out is tried again; how many times in all is the policy's (tested in
    // tst_repeticao), so two tries are enough here.
    o.repeticao.max_tentativas = 2;
    std::vector<std::chrono::milliseconds> esperas;
    o.ao_esperar = [&](std::chrono::milliseconds m) { esperas.push_back(m); };
    FonteHttps fonte(o);

    const Desfecho d = executar(fonte);
    QVERIFY(!d.tabela.has_value());
    QVERIFY2(d.erro.contains("não respondeu a tempo"), qPrintable(d.erro));
    // Two tries have a single wait between them, the first of the configured 10 ms and 30 ms.
    QCOMPARE(em_ms(esperas), QList<int>{10});
}

void TesteFonteHttps::corpo_grande_data() {
    QTest::addColumn<QByteArray>("corpo");
    QTest::addColumn<qint64>("max_corpo");
    QTest::addColumn<bool>("com_tamanho");
    QTest::addColumn<bool>("comprimir");
    QTest::addColumn<bool>("grande_demais");
    // 5000 equal bytes shrink to far less than 1000, so in the compressed row the length sent is
    // within the cap and only the size after decompression is over it. The cap has to count
    // decompressed bytes, or a small answer could fill the memory.
    const QByteArray lixo(5000, 'x');
    const qint64 tamanho = planilha_.size();
    QTest::newRow("5000 bytes, com tamanho") << lixo << qint64(1000) << true << false << true;
    QTest::newRow("5000 bytes, sem tamanho") << lixo << qint64(1000) << false << false << true;
    QTest::newRow("comprimido pequeno, descomprimido acima")
        << lixo << qint64(1000) << true << true << true;
    // These four rows pin the boundary: a body of exactly max_corpo bytes is accepted and one byte
    // more is refused. They come with and without a length because without one the excess can only
    // be noticed while receiving.
    QTest::newRow("planilha 1 byte acima, com tamanho")
        << planilha_ << tamanho - 1 << true << false << true;
    QTest::newRow("planilha 1 byte acima, sem tamanho")
        << planilha_ << tamanho - 1 << false << false << true;
    QTest::newRow("planilha no limite, com tamanho")
        << planilha_ << tamanho << true << false << false;
    QTest::newRow("planilha no limite, sem tamanho")
        << planilha_ << tamanho << false << false << false;
}

void TesteFonteHttps::corpo_grande() {
    QFETCH(QByteArray, corpo);
    QFETCH(qint64, max_corpo);
    QFETCH(bool, com_tamanho);
    QFETCH(bool, comprimir);
    QFETCH(bool, grande_demais);
    ServidorLocal servidor;
    QVERIFY(servidor.ouvir());
    // com_tamanho says whether the answer carries its length; in the compressed case that length
    // counts the compressed bytes.
    const QByteArray resposta = comprimir
                                    ? resposta_http(200, qCompress(corpo, 9).mid(4),
                                                    {"Content-Encoding: deflate"}, com_tamanho)
                                    : resposta_http(200, corpo, {}, com_tamanho);
    servidor.responder([&](const Pedido&) { return fixa(resposta); });
    OpcoesTransporte o = opcoes_locais(servidor.url());
    o.max_corpo = static_cast<std::size_t>(max_corpo);
    FonteHttps fonte(o);

    const Desfecho d = executar(fonte);
    if (grande_demais) {
        QVERIFY(!d.tabela.has_value());
        QVERIFY2(d.erro.contains("grande demais"), qPrintable(d.erro));
        // The cap is not tried again.
        QCOMPARE(servidor.pedidos().size(), 1);
    } else {
        QVERIFY2(d.tabela.has_value(), qPrintable(d.erro));
        conferir_tabela(*d.tabela);
    }
}

void TesteFonteHttps::limite_padrao_de_50_mb_data() {
    QTest::addColumn<int>("excesso");
    QTest::addColumn<bool>("com_tamanho");
    QTest::newRow("50 MB") << 0 << true;
    QTest::newRow("50 MB e 1 byte, com tamanho") << 1 << true;
    QTest::newRow("50 MB e 1 byte, sem tamanho") << 1 << false;
}

// The cap the program runs with: a workbook of exactly 50 MB comes through, one byte more is
// refused as too big, whether the server gives the length or not.
void TesteFonteHttps::limite_padrao_de_50_mb() {
    QFETCH(int, excesso);
    QFETCH(bool, com_tamanho);
    // 52428800 bytes, counting a megabyte as 1024 times 1024.
    constexpr std::size_t CINQUENTA_MB = 50u * 1024u * 1024u;
    // A small workbook brought to size by a stored part that nothing in it names.
    const auto planilha_de = [](std::size_t enchimento) {
        auto partes = teste::partes_minimas(
            R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Concurso</t></is></c></row>)"
            R"(<row r="2"><c r="A2"><v>3001</v></c></row>)");
        // A byte of filler adds exactly one byte to the zip, because the part is stored and not
        // compressed. Building with no filler therefore measures everything else, that part's own
        // entries included.
        partes.emplace_back("xl/media/enchimento.bin", std::string(enchimento, '\0'));
        return teste::zip_de(partes, false);
    };
    const std::size_t tamanho = CINQUENTA_MB + static_cast<std::size_t>(excesso);
    // The filler is the wanted size less that of the zip with an empty filler: if the empty one
    // took 2000 bytes, the filler would be 52426800. The next line confirms the sum, since the
    // boundary means nothing if the body is a byte off.
    QByteArray corpo = QByteArray::fromStdString(planilha_de(tamanho - planilha_de(0).size()));
    QCOMPARE(static_cast<std::size_t>(corpo.size()), tamanho);
    const QByteArray resposta = resposta_http(200, corpo, {TIPO_PLANILHA}, com_tamanho);
    // resposta already holds its own copy of the 50 MB, so this one is let go before the load
    // makes more.
    corpo.clear();
    ServidorLocal servidor;
    QVERIFY(servidor.ouvir());
    servidor.responder([&](const Pedido&) { return fixa(resposta); });
    // The options the program runs with, but for the local address.
    FonteHttps fonte(opcoes_locais(servidor.url()));

    const Desfecho d = executar(fonte);
    if (excesso == 0) {
        QVERIFY2(d.tabela.has_value(), qPrintable(d.erro));
        QCOMPARE(nomes(d.tabela->colunas), QStringList{"Concurso"});
        // The header row is not counted, so the two rows written give one row of data.
        QCOMPARE(d.tabela->num_linhas(), std::size_t{1});
        QCOMPARE(d.tabela->rotulo(0), 3001LL);
    } else {
        QVERIFY(!d.tabela.has_value());
        QCOMPARE(d.erro, QString::fromUtf8("a resposta do servidor de resultados é grande demais "
                                           "(mais de 50 MB); tente mais tarde"));
        QCOMPARE(servidor.pedidos().size(), 1);
    }
}

void TesteFonteHttps::falta_de_memoria_ao_receber_data() {
    QTest::addColumn<QByteArray>("resposta");
    // Without a length that counts the body, the buffer is sized to the cap at the first byte;
    // with a cap no memory can hold, that allocation throws inside libcurl's callback.
    QTest::newRow("sem tamanho") << resposta_http(200, planilha_, {}, false);
    QTest::newRow("comprimida") << resposta_http(200, qCompress(planilha_, 9).mid(4),
                                                 {"Content-Encoding: deflate"});
}

void TesteFonteHttps::falta_de_memoria_ao_receber() {
    QFETCH(QByteArray, resposta);
    ServidorLocal servidor;
    QVERIFY(servidor.ouvir());
    servidor.responder([&](const Pedido&) { return fixa(resposta); });
    OpcoesTransporte o = opcoes_locais(servidor.url());
    // Equal to the size at which operator new above refuses, so an allocation of the whole cap
    // throws, however much memory the machine has.
    o.max_corpo = ALOCACAO_IMPOSSIVEL;
    FonteHttps fonte(o);

    const Desfecho d = executar(fonte);
    QVERIFY(!d.tabela.has_value());
    // A std::bad_alloc that came through as it is would set this flag. The source has to turn it
    // into a message of its own, and must not take it for a stop either.
    QVERIFY(!d.outra_excecao);
    QVERIFY(!d.parada);
    QVERIFY2(d.erro.contains(QString::fromUtf8(
                 "memória insuficiente para ler o histórico; feche outros programas e tente de "
                 "novo")),
             qPrintable(d.erro));
    // Not a flaky answer: asked once.
    QCOMPARE(servidor.pedidos().size(), 1);
}

// The limit is five redirects: five still reach the workbook and a sixth is refused. An endless
// loop has to end by the same count.
void TesteFonteHttps::redirecionamentos_data() {
    QTest::addColumn<int>("saltos");
    QTest::addColumn<bool>("laco");
    QTest::addColumn<bool>("sucesso");
    QTest::newRow("1 salto") << 1 << false << true;
    QTest::newRow("5 saltos") << 5 << false << true;
    QTest::newRow("6 saltos") << 6 << false << false;
    QTest::newRow("laço") << 0 << true << false;
}

void TesteFonteHttps::redirecionamentos() {
    QFETCH(int, saltos);
    QFETCH(bool, laco);
    QFETCH(bool, sucesso);
    ServidorLocal servidor;
    QVERIFY(servidor.ouvir());
    const QByteArray planilha = resposta_http(200, planilha_);
    // /r/N sends to /r/N-1, alternating absolute and relative addresses; /r/0 is the workbook.
    servidor.responder([&](const Pedido& p) {
        if (p.caminho == "/laco") {
            return fixa(redirecionamento("/laco", 301));
        }
        // Drops the three characters of "/r/" and reads the rest: "/r/5" gives 5. At 0 the
        // workbook is served.
        const int n = p.caminho.mid(3).toInt();
        if (n == 0) {
            return fixa(planilha);
        }
        const QByteArray proximo = "/r/" + QByteArray::number(n - 1);
        // From /r/2 the answer names the full address of /r/1, and from /r/1 just the path /r/0. A
        // chain of two or more redirects thus goes through both forms.
        return fixa(redirecionamento(n % 2 == 0 ? servidor.url(proximo) : proximo));
    });
    FonteHttps fonte(
        opcoes_locais(servidor.url(laco ? "/laco" : "/r/" + QByteArray::number(saltos))));

    const Desfecho d = executar(fonte);
    if (sucesso) {
        QVERIFY2(d.tabela.has_value(), qPrintable(d.erro));
        conferir_tabela(*d.tabela);
        // Each redirect costs a request and the workbook one more: five redirects make six
        // requests.
        QCOMPARE(servidor.pedidos().size(), saltos + 1);
    } else {
        QVERIFY(!d.tabela.has_value());
        QVERIFY2(d.erro.contains("redirecionou vezes demais"), qPrintable(d.erro));
        // The first request and five redirects, no more.
        QCOMPARE(servidor.pedidos().size(), 6);
    }
}

void TesteFonteHttps::endereco_recusado_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("modo_local");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("http fora do modo local") << "http://127.0.0.1:%1/" << false << "não é https";
    // Local mode opens the door to plain http alone. This row and the next keep it from letting in
    // other schemes, among them file, which libcurl could use to read from this computer's disk.
    QTest::newRow("ftp") << "ftp://127.0.0.1:%1/" << true << "não é https";
    QTest::newRow("arquivo local") << "file:///etc/hostname" << true << "não é https";
    // An address without a scheme is refused as invalid instead of being completed with a guessed
    // one.
    QTest::newRow("sem esquema") << "127.0.0.1:%1/" << false << "inválido";
    QTest::newRow("texto qualquer") << "resultados da quinzola" << false << "inválido";
}

void TesteFonteHttps::endereco_recusado() {
    QFETCH(QString, url);
    QFETCH(bool, modo_local);
    QFETCH(QString, mensagem);
    ServidorLocal servidor;
    QVERIFY(servidor.ouvir());
    // The server would give a good workbook, so an address that slipped through would show up as a
    // success and not as some other failure.
    servidor.responder([&](const Pedido&) { return fixa(resposta_http(200, planilha_)); });
    OpcoesTransporte o;
    // The %1 stands for the port, known only once the server listens. Addresses without it are
    // used as they are, because arg() on a text with no marker prints a warning.
    o.url = (url.contains("%1") ? url.arg(servidor.porta()) : url).toStdString();
    o.permitir_http_local = modo_local;
    FonteHttps fonte(o);

    const Desfecho d = executar(fonte);
    QVERIFY(!d.tabela.has_value());
    QVERIFY2(d.erro.contains(mensagem), qPrintable(d.erro));
    // Give a stray connection the time to show up before saying there was none.
    QTest::qWait(200);
    QCOMPARE(servidor.conexoes(), 0);
}

void TesteFonteHttps::jogo_desconhecido() {
    ServidorLocal servidor;
    QVERIFY(servidor.ouvir());
    servidor.responder([&](const Pedido&) { return fixa(resposta_http(200, planilha_)); });
    FonteHttps fonte(opcoes_locais(servidor.url()));

    const Desfecho d = Chamada(fonte, {}, "outra loteria").esperar();
    // The game's id is checked before anything is sent, so the server sees no connection, even
    // though it would have answered with a workbook.
    QVERIFY(!d.tabela.has_value());
    QVERIFY2(d.erro.contains("outra loteria"), qPrintable(d.erro));
    // A name quoted in the message is cut short.
    const Desfecho longo = Chamada(fonte, {}, "loteria " + std::string(100000, 'z')).esperar();
    QVERIFY(!longo.tabela.has_value());
    QVERIFY2(longo.erro.contains("loteria zzzz"), qPrintable(longo.erro));
    // Measured with the box's prefix. An id of more than 100000 characters has to be cut, while
    // its beginning is still shown so that the player can recognise it.
    QVERIFY2(caixa_de_erro(longo.erro).size() <= 300, qPrintable(longo.erro));
    QTest::qWait(200);
    QCOMPARE(servidor.conexoes(), 0);
}

// One source serves several loads at the same time, so buscar_historico must not keep the state of
// a transfer in the object.
void TesteFonteHttps::chamadas_concorrentes() {
    ServidorLocal servidor;
    QVERIFY(servidor.ouvir());
    const QByteArray resposta = resposta_http(200, planilha_);
    servidor.responder([&](const Pedido&) { return fixa(resposta); });
    FonteHttps fonte(opcoes_locais(servidor.url()));

    // Held by pointer because a Chamada cannot be moved: its thread keeps the address of the
    // object, and a growing vector would move its elements.
    std::vector<std::unique_ptr<Chamada>> chamadas;
    for (int i = 0; i < 4; ++i) {
        chamadas.push_back(std::make_unique<Chamada>(fonte));
    }
    for (auto& c : chamadas) {
        // Waiting for the first call runs the event loop that answers all four, so the order of
        // this loop does not hold the others back.
        const Desfecho d = c->esperar();
        QVERIFY2(d.tabela.has_value(), qPrintable(d.erro));
        conferir_tabela(*d.tabela);
    }
    QCOMPARE(servidor.pedidos().size(), 4);
}

void TesteFonteHttps::tls_data() {
    QTest::addColumn<bool>("confiar");
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<bool>("sucesso");
    QTest::newRow("autoassinado, sem âncora") << false << QByteArray("127.0.0.1") << false;
    QTest::newRow("autoassinado como âncora") << true << QByteArray("127.0.0.1") << true;
    // The connection reaches the same server and the certificate is trusted, but it names only
    // 127.0.0.1. Trust in the signer is not enough: the name asked for has to be in the
    // certificate.
    QTest::newRow("âncora certa, nome errado") << true << QByteArray("localhost") << false;
}

void TesteFonteHttps::tls() {
    if (!tls_indisponivel_.isEmpty()) {
        // The certificate checks are the point of these tests: a machine without TLS fails them.
        QFAIL(qPrintable(tls_indisponivel_));
    }
    QFETCH(bool, confiar);
    QFETCH(QByteArray, host);
    QFETCH(bool, sucesso);
    auto servidor = servidor_tls();
    QVERIFY(servidor->ouvir());
    const QByteArray resposta = resposta_http(200, planilha_);
    servidor->responder([&](const Pedido&) { return fixa(resposta); });
    // Starts from the defaults, without the leave to use plain http: these loads run under the
    // rules the program itself has.
    OpcoesTransporte o;
    o.url = servidor->url("/resultados", "https", host).toStdString();
    if (confiar) {
        o.arquivo_ca = arquivo_certificado_.toStdString();
    }
    FonteHttps fonte(o);

    const Desfecho d = executar(fonte);
    if (sucesso) {
        QVERIFY2(d.tabela.has_value(), qPrintable(d.erro));
        conferir_tabela(*d.tabela);
        QCOMPARE(servidor->pedidos().size(), 1);
    } else {
        QVERIFY(!d.tabela.has_value());
        QVERIFY2(d.erro.contains("certificado"), qPrintable(d.erro));
        // The certificate is judged before the request is sent, so a server that fails the check
        // learns nothing of what was wanted.
        QVERIFY(servidor->pedidos().isEmpty());
        // A certificate failure is not tried again.
        QCOMPARE(servidor->apertos(), 1);
    }
}

void TesteFonteHttps::tls_redirecionamento_para_http() {
    if (!tls_indisponivel_.isEmpty()) {
        // The certificate checks are the point of these tests: a machine without TLS fails them.
        QFAIL(qPrintable(tls_indisponivel_));
    }
    ServidorLocal inseguro;
    QVERIFY(inseguro.ouvir());
    // The plain server offers a good workbook, so the scheme of the redirect is the only reason
    // left to refuse it.
    inseguro.responder([&](const Pedido&) { return fixa(resposta_http(200, planilha_)); });
    auto seguro = servidor_tls();
    QVERIFY(seguro->ouvir());
    const QByteArray destino = inseguro.url("/resultados");
    seguro->responder([&](const Pedido&) { return fixa(redirecionamento(destino)); });
    OpcoesTransporte o;
    o.url = seguro->url("/resultados", "https").toStdString();
    o.arquivo_ca = arquivo_certificado_.toStdString();
    FonteHttps fonte(o);

    const Desfecho d = executar(fonte);
    QVERIFY(!d.tabela.has_value());
    QVERIFY2(d.erro.contains("não é https"), qPrintable(d.erro));
    QCOMPARE(seguro->pedidos().size(), 1);
    QTest::qWait(200);
    // The secure server received the first request, but the redirect must be refused before any
    // connection to the plain address is opened.
    QCOMPARE(inseguro.conexoes(), 0);
}

namespace {

// A server that answers each request with the next step, the last one repeated.
void roteirizar(ServidorLocal& servidor, const QList<QByteArray>& passos) {
    // The server is captured by reference because it owns this function and so outlives it. The
    // steps are copied, since callers pass temporary lists.
    servidor.responder([&servidor, passos](const Pedido&) {
        // The request being answered is already counted, so the first one gives index 0. With two
        // steps, requests 1, 2 and 3 get steps 0, 1 and 1. The list must not be empty, or the
        // index would be -1.
        const qsizetype i = std::min(servidor.pedidos().size(), passos.size()) - 1;
        if (passos[i] == DERRUBAR) {
            Resposta r;
            r.derrubar = true;
            return r;
        }
        return fixa(passos[i]);
    });
}

// Resets before a good answer: the load's tries (three) outlast one or two, not a reset every time.
void linhas_de_derrubadas() {
    QTest::addColumn<int>("derrubadas");
    QTest::addColumn<bool>("sucesso");
    QTest::newRow("uma vez") << 1 << true;
    QTest::newRow("duas vezes") << 2 << true;
    // As many resets as there are tries, so none is left for a good answer.
    QTest::newRow("sempre") << 3 << false;
}

} // namespace

void TesteFonteHttps::tls_conexao_derrubada_data() {
    linhas_de_derrubadas();
}

// A reset as the secure connection begins is a dropped connection, not a TLS failure.
void TesteFonteHttps::tls_conexao_derrubada() {
    if (!tls_indisponivel_.isEmpty()) {
        QFAIL(qPrintable(tls_indisponivel_));
    }
    QFETCH(int, derrubadas);
    QFETCH(bool, sucesso);
    auto servidor = servidor_tls();
    QVERIFY(servidor->ouvir());
    // Resets this many connections during the handshake, before any request exists. That is why
    // this test counts handshakes and not requests to know how many tries were made.
    servidor->derrubar_apertos(derrubadas);
    const QByteArray resposta = resposta_http(200, planilha_);
    servidor->responder([&](const Pedido&) { return fixa(resposta); });
    OpcoesTransporte o;
    o.url = servidor->url("/resultados", "https").toStdString();
    o.arquivo_ca = arquivo_certificado_.toStdString();
    // A single wait does not mean a single retry: the last row still makes three tries with it.
    o.repeticao.esperas = {std::chrono::milliseconds(10)};
    FonteHttps fonte(o);

    const Desfecho d = executar(fonte);
    if (sucesso) {
        QVERIFY2(d.tabela.has_value(), qPrintable(d.erro));
        conferir_tabela(*d.tabela);
        QCOMPARE(servidor->pedidos().size(), 1);
    } else {
        QVERIFY(!d.tabela.has_value());
        // The message still speaks of the secure connection, since that is where it broke; what
        // sets it apart from a certificate failure is that it was tried again.
        QVERIFY2(d.erro.contains("falha na conexão segura"), qPrintable(d.erro));
        QVERIFY(servidor->pedidos().isEmpty());
    }
    // One reset gives two handshakes, two give three, and three also give three because the tries
    // run out.
    QCOMPARE(servidor->apertos(), std::min(derrubadas + 1, 3));
}

void TesteFonteHttps::so_navegador() {
    ServidorLocal servidor;
    QVERIFY(servidor.ouvir());
    const QByteArray planilha = resposta_http(200, planilha_, {TIPO_PLANILHA});
    const QByteArray recusa = resposta_http(403, PAGINA_HTML, {"Content-Type: text/html"});
    // Answers only what a browser on the results portal would send.
    servidor.responder([&](const Pedido& p) {
        // All five headers have to be right at once. A miss gets the 403 page, which the source
        // does not try again, so the failure shows up as a refused access.
        const bool navegador =
            p.cabecalhos.value("user-agent").startsWith("Mozilla/5.0 (") &&
            p.cabecalhos.value("accept").startsWith(
                "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet") &&
            p.cabecalhos.value("accept-language").startsWith("pt-BR") &&
            p.cabecalhos.value("referer") == "https://loterias.caixa.gov.br/" &&
            p.cabecalhos.value("origin") == "https://loterias.caixa.gov.br";
        return fixa(navegador ? planilha : recusa);
    });
    FonteHttps fonte(opcoes_locais(servidor.url("/portaldeloterias/api/resultados/download")));

    const Desfecho d = executar(fonte);
    QVERIFY2(d.tabela.has_value(), qPrintable(d.erro));
    conferir_tabela(*d.tabela);
    QCOMPARE(servidor.pedidos().size(), 1);
}

void TesteFonteHttps::repeticoes_data() {
    QTest::addColumn<QList<QByteArray>>("passos");
    QTest::addColumn<bool>("sucesso");
    QTest::addColumn<int>("pedidos");
    QTest::addColumn<QStringList>("mensagem");
    const QByteArray planilha = resposta_http(200, planilha_, {TIPO_PLANILHA});
    // A small page with the given status. It declares no type, and the status still has to decide,
    // not the look of the body.
    const auto status = [](int s) { return resposta_http(s, "<html>erro</html>"); };
    const QByteArray recusa = resposta_http(403, PAGINA_HTML, {"Content-Type: text/html"});
    const QByteArray manutencao = resposta_http(200, PAGINA_HTML, {"Content-Type: text/html"});
    const QStringList indisponivel{"indisponível", "status 503", "tente mais tarde"};
    const QStringList negado{"recusou o acesso", "fora do Brasil"};
    const QStringList pagina{"página da web", "manutenção"};

    QTest::newRow("404, 503, planilha")
        << QList<QByteArray>{status(404), status(503), planilha} << true << 3 << QStringList();
    QTest::newRow("408, 429, planilha")
        << QList<QByteArray>{status(408), status(429), planilha} << true << 3 << QStringList();
    QTest::newRow("502, 504, planilha")
        << QList<QByteArray>{status(502), status(504), planilha} << true << 3 << QStringList();
    // A refused status and a reset connection draw on the same three tries, whatever their order.
    QTest::newRow("500, conexão derrubada, planilha")
        << QList<QByteArray>{status(500), DERRUBAR, planilha} << true << 3 << QStringList();
    QTest::newRow("503 sempre") << QList<QByteArray>{status(503)} << false << 3 << indisponivel;
    // The message speaks of the last answer, 404, and not of the first. The script has two steps
    // and the second repeats, which gives the third request its 404.
    QTest::newRow("504, 404 sempre")
        << QList<QByteArray>{status(504), status(404)} << false << 3 << QStringList{"status 404"};
    QTest::newRow("conexão derrubada sempre")
        << QList<QByteArray>{DERRUBAR} << false << 3 << QStringList{"caiu"};
    QTest::newRow("403 sempre") << QList<QByteArray>{recusa} << false << 1 << negado;
    // A refusal ends the load even when it comes on a retry: one request for the 503, one for the
    // 403 and none after it.
    QTest::newRow("503, 403") << QList<QByteArray>{status(503), recusa} << false << 2 << negado;
    QTest::newRow("200 com HTML") << QList<QByteArray>{manutencao} << false << 1 << pagina;
    // The retry worked and brought a web page; the content is wrong, so the load stops with a try
    // still unused.
    QTest::newRow("503, 200 com HTML")
        << QList<QByteArray>{status(503), manutencao} << false << 2 << pagina;
}

void TesteFonteHttps::repeticoes() {
    QFETCH(QList<QByteArray>, passos);
    QFETCH(bool, sucesso);
    QFETCH(int, pedidos);
    QFETCH(QStringList, mensagem);
    ServidorLocal servidor;
    QVERIFY(servidor.ouvir());
    roteirizar(servidor, passos);
    FonteHttps fonte(opcoes_locais(servidor.url()));

    const Desfecho d = executar(fonte);
    if (sucesso) {
        QVERIFY2(d.tabela.has_value(), qPrintable(d.erro));
        conferir_tabela(*d.tabela);
    } else {
        QVERIFY(!d.tabela.has_value());
        QVERIFY(!d.outra_excecao);
        for (const QString& m : mensagem) {
            QVERIFY2(d.erro.contains(m), qPrintable(d.erro));
        }
    }
    QCOMPARE(servidor.pedidos().size(), pedidos);
}

void TesteFonteHttps::retry_after_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("cabecalho");
    QTest::addColumn<bool>("sucesso");
    // The waits asked for, with 10 ms and 30 ms of our own.
    QTest::addColumn<QList<int>>("esperas");
    // The server asks for more than our first wait of 10 ms, so its 1000 ms are used. In the next
    // row it asks for 0, and our own 10 ms stand.
    QTest::newRow("503, 1 s") << 503 << QByteArray("Retry-After: 1") << true << QList<int>{1000};
    QTest::newRow("503, 0 s") << 503 << QByteArray("Retry-After: 0") << true << QList<int>{10};
    // Ten seconds is the longest wait honoured, as espera_interrompida shows. Above it the load
    // gives up at once: no wait is begun and no second request made, since asking sooner would go
    // against what the server said.
    QTest::newRow("503, 11 s: acima do limite")
        << 503 << QByteArray("Retry-After: 11") << false << QList<int>();
    // The header may also hold a date. One far ahead is a wait above the limit, and one already
    // past, in the next row, asks for nothing, so our own wait is used.
    QTest::newRow("503, data distante")
        << 503 << QByteArray("Retry-After: Fri, 31 Dec 2100 23:59:59 GMT") << false << QList<int>();
    QTest::newRow("503, data passada")
        << 503 << QByteArray("Retry-After: Wed, 21 Oct 2015 07:28:00 GMT") << true
        << QList<int>{10};
    // Seconds that fit in 64 bits, milliseconds that would not.
    QTest::newRow("503, número enorme")
        << 503 << QByteArray("Retry-After: 9000000000000000000") << false << QList<int>();
    // A number that does not fit is treated like the unreadable text below and our own wait is
    // used. The row above fits and is understood, so there the load gives up.
    QTest::newRow("503, número além de 64 bits")
        << 503 << QByteArray("Retry-After: 99999999999999999999999") << true << QList<int>{10};
    QTest::newRow("503, ilegível")
        << 503 << QByteArray("Retry-After: depois") << true << QList<int>{10};
}

void TesteFonteHttps::retry_after() {
    QFETCH(int, status);
    QFETCH(QByteArray, cabecalho);
    QFETCH(bool, sucesso);
    QFETCH(QList<int>, esperas);
    ServidorLocal servidor;
    QVERIFY(servidor.ouvir());
    // The first request gets the status with its Retry-After and the second the workbook, so a
    // retry that happens succeeds.
    roteirizar(servidor, {resposta_http(status, {}, {cabecalho}), resposta_http(200, planilha_)});
    OpcoesTransporte o = opcoes_locais(servidor.url());
    std::vector<std::chrono::milliseconds> pedidas;
    o.ao_esperar = [&](std::chrono::milliseconds m) { pedidas.push_back(m); };
    FonteHttps fonte(o);

    const Desfecho d = executar(fonte);
    // Compared before the outcome: when the wait is wrong, this is the failure that explains the
    // rest.
    QCOMPARE(em_ms(pedidas), esperas);
    if (sucesso) {
        QVERIFY2(d.tabela.has_value(), qPrintable(d.erro));
        conferir_tabela(*d.tabela);
        QCOMPARE(servidor.pedidos().size(), 2);
    } else {
        QVERIFY(!d.tabela.has_value());
        QVERIFY2(d.erro.contains(QStringLiteral("status %1").arg(status)), qPrintable(d.erro));
        QCOMPARE(servidor.pedidos().size(), 1);
    }
}

void TesteFonteHttps::espera_interrompida_data() {
    QTest::addColumn<QByteArray>("cabecalho");
    QTest::addColumn<bool>("espera_longa");
    QTest::addColumn<int>("espera_ms");
    // With the default waits: a Retry-After at the limit is honoured in full.
    QTest::newRow("Retry-After de 10 s") << QByteArray("Retry-After: 10") << false << 10000;
    // A wait that would outlast the test by far unless the stop ends it.
    QTest::newRow("espera própria de 10 min") << QByteArray() << true << 600000;
}

void TesteFonteHttps::espera_interrompida() {
    QFETCH(QByteArray, cabecalho);
    QFETCH(bool, espera_longa);
    QFETCH(int, espera_ms);
    ServidorLocal servidor;
    QVERIFY(servidor.ouvir());
    const QByteArray resposta = resposta_http(
        503, {}, cabecalho.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{cabecalho});
    servidor.responder([&](const Pedido&) { return fixa(resposta); });
    // Built from the defaults and not from opcoes_locais, whose waits are shortened.
    OpcoesTransporte o;
    o.url = servidor.url().toStdString();
    o.permitir_http_local = true;
    if (espera_longa) {
        o.repeticao.esperas = {std::chrono::minutes(10)};
        // A wait that would end after the limit of the whole load is not begun, as limite_total
        // shows. The ten minutes need a limit above 600 s, or the load would fail at once and
        // there would be no wait to interrupt.
        o.tempo_total_s = 3600;
    }
    // Atomic because the load's thread writes it while this one polls it. -1 means that no wait
    // has been asked for, which 0 could not say.
    std::atomic<long long> pedida{-1};
    o.ao_esperar = [&](std::chrono::milliseconds m) { pedida = m.count(); };
    FonteHttps fonte(o);
    std::stop_source parar;

    Chamada chamada(fonte, parar.get_token());
    // The stop is requested only once a wait has been announced, so it interrupts the wait and not
    // the request before it.
    while (pedida < 0 && !chamada.pronta()) {
        QTest::qWait(5);
    }
    QVERIFY(!chamada.pronta());
    parar.request_stop();
    const Desfecho d = chamada.esperar();
    QVERIFY(!d.tabela.has_value());
    QVERIFY2(d.parada, qPrintable(d.erro));
    QVERIFY(d.erro.isEmpty());
    QCOMPARE(pedida.load(), static_cast<long long>(espera_ms));
    // Once stopped, the load must not wake up and ask again.
    QCOMPARE(servidor.pedidos().size(), 1);
}

void TesteFonteHttps::limite_total() {
    ServidorLocal servidor;
    QVERIFY(servidor.ouvir());
    servidor.responder([&](const Pedido&) { return fixa(resposta_http(503, {})); });
    OpcoesTransporte o = opcoes_locais(servidor.url());
    // A wait that would end past the whole load's limit is not begun.
    o.tempo_total_s = 2;
    // Five seconds against a limit of two: waiting would end at least three seconds too late, so
    // the load reports the 503 it already has.
    o.repeticao.esperas = {std::chrono::seconds(5)};
    bool esperou = false;
    o.ao_esperar = [&](std::chrono::milliseconds) { esperou = true; };
    FonteHttps fonte(o);

    const Desfecho d = executar(fonte);
    QVERIFY(!d.tabela.has_value());
    QVERIFY2(d.erro.contains("indisponível"), qPrintable(d.erro));
    QVERIFY(!esperou);
    QCOMPARE(servidor.pedidos().size(), 1);
}

// What the program runs with, as behaviour rather than as numbers: a plain http address is
// refused before any connection; a chain sent without its intermediate is completed from the
// address its certificate names, over http, with an intermediate of up to 64 KB, and that
// address is waited for longer than a second. (The retry policy's defaults: tst_repeticao.)
void TesteFonteHttps::padroes() {
    if (!tls_indisponivel_.isEmpty()) {
        QFAIL(qPrintable(tls_indisponivel_));
    }
    {
        ServidorLocal servidor;
        QVERIFY(servidor.ouvir());
        servidor.responder([&](const Pedido&) { return fixa(resposta_http(200, planilha_)); });
        OpcoesTransporte o;
        o.url = servidor.url().toStdString();
        FonteHttps fonte(o);
        const Desfecho d = executar(fonte);
        QVERIFY(!d.tabela.has_value());
        QVERIFY2(d.erro.contains("não é https"), qPrintable(d.erro));
        QTest::qWait(200);
        QCOMPARE(servidor.conexoes(), 0);
    }

    // Plain http is not allowed in these options, and the intermediate is still fetched over http
    // from the address in the certificate. The rule about https is for the results; the
    // intermediate is judged by the chain it completes.
    const auto opcoes_do_programa = [&](ServidorLocal& servidor) {
        OpcoesTransporte o;
        o.url = servidor.url("/resultados", "https").toStdString();
        // Only the root is trusted: it stands for the system's store.
        o.arquivo_ca = arquivo_raiz_.toStdString();
        return o;
    };
    // The intermediate in PEM, padded with blank lines to the size asked.
    const auto intermediario_de = [&](qsizetype tamanho) {
        QByteArray pem = intermediario_pem_;
        // Blank lines after the certificate do not change how it is read, so the same intermediate
        // comes in at exactly 65536 and 65537 bytes, the last size accepted and the first refused.
        pem.append(tamanho - pem.size(), '\n');
        return resposta_http(200, pem);
    };
    for (const qsizetype tamanho : {qsizetype(64 * 1024), qsizetype(64 * 1024 + 1)}) {
        const QByteArray resposta_aia = intermediario_de(tamanho);
        // Copied into the function because aia_ outlives this loop: a reference to resposta_aia
        // would dangle after the round ends.
        aia_->responder([resposta_aia](const Pedido&) { return fixa(resposta_aia); });
        auto servidor = servidor_tls(folha_, chave_folha_);
        QVERIFY(servidor->ouvir());
        servidor->responder([&](const Pedido&) { return fixa(resposta_http(200, planilha_)); });
        FonteHttps fonte(opcoes_do_programa(*servidor));
        const Desfecho d = executar(fonte);
        if (tamanho == 64 * 1024) {
            QVERIFY2(d.tabela.has_value(), qPrintable(d.erro));
            conferir_tabela(*d.tabela);
        } else {
            QVERIFY(!d.tabela.has_value());
            QVERIFY2(d.erro.contains("grande demais (mais de 64 KB)"), qPrintable(d.erro));
        }
    }

    aia_->responder([](const Pedido&) { return fixa({}, false); });
    // aia_ has been serving other tests and the rounds above, so only what comes after this count
    // belongs to the call below.
    const qsizetype antes = aia_->pedidos().size();
    auto servidor = servidor_tls(folha_, chave_folha_);
    QVERIFY(servidor->ouvir());
    FonteHttps fonte(opcoes_do_programa(*servidor));
    std::stop_source parar;
    Chamada chamada(fonte, parar.get_token());
    while (aia_->pedidos().size() == antes && !chamada.pronta()) {
        QTest::qWait(5);
    }
    // The second is counted from the moment the request for the intermediate arrived. If the call
    // were over by then, the default time for that address would be too short.
    QTest::qWait(1000);
    QVERIFY(!chamada.pronta());
    parar.request_stop();
    const Desfecho d = chamada.esperar();
    QVERIFY2(d.parada, qPrintable(d.erro));
}

void TesteFonteHttps::mensagens_curtas_data() {
    QTest::addColumn<QByteArray>("resposta");
    QTest::addColumn<QStringList>("mensagem");
    const QByteArray motivo(50000, 'a');
    // One megabyte of page, far below the default cap of 50 MB, so the size is not what gets it
    // refused.
    const QByteArray pagina = "<html><body>" + QByteArray(1 << 20, 'x') + "</body></html>";
    // The reason phrase is the server's prose, never the player's: the status alone is named.
    QTest::newRow("418 com motivo enorme")
        << QByteArray("HTTP/1.1 418 " + motivo + "\r\nContent-Length: 0\r\n\r\n")
        << QStringList{"status 418", "tente mais tarde"};
    // The reason phrase carries a byte that is not valid UTF-8, a control character and a terminal
    // colour code. None of them may reach the message.
    QTest::newRow("418 com controles e bytes inválidos")
        << QByteArray("HTTP/1.1 418 Ol\xe1\x01\x1b[31m fim\r\nContent-Length: 0\r\n\r\n")
        << QStringList{"status 418", "tente mais tarde"};
    QTest::newRow("403 com página enorme")
        << resposta_http(403, pagina, {"Content-Type: text/html"})
        << QStringList{"recusou o acesso"};
    QTest::newRow("503 com motivo enorme")
        << QByteArray("HTTP/1.1 503 " + motivo + "\r\nContent-Length: 0\r\n\r\n")
        << QStringList{"indisponível"};
    QTest::newRow("200 com página enorme")
        << resposta_http(200, pagina, {"Content-Type: text/html"}) << QStringList{"manutenção"};
}

void TesteFonteHttps::mensagens_curtas() {
    QFETCH(QByteArray, resposta);
    QFETCH(QStringList, mensagem);
    ServidorLocal servidor;
    QVERIFY(servidor.ouvir());
    servidor.responder([&](const Pedido&) { return fixa(resposta); });
    FonteHttps fonte(opcoes_locais(servidor.url()));

    const Desfecho d = executar(fonte);
    QVERIFY(!d.tabela.has_value());
    for (const QString& m : mensagem) {
        QVERIFY2(d.erro.contains(m), qPrintable(d.erro));
    }
    QVERIFY2(caixa_de_erro(d.erro).size() <= 300, qPrintable(d.erro));
    QVERIFY2(!tem_controle(d.erro), qPrintable(d.erro));
    // Either text would show that the server's reason phrase had been quoted: "aaaa" comes from
    // the enormous ones and "fim" from the one with control characters.
    QVERIFY2(!d.erro.contains("aaaa") && !d.erro.contains("fim"), qPrintable(d.erro));
}

namespace {

// Marks a server that takes the request and stays silent. It is compared with the whole answer,
// and a real one starts with "HTTP/", so the two cannot be confused.
const QByteArray CALADO = "<calado>";

} // namespace

void TesteFonteHttps::intermediario_data() {
    QTest::addColumn<bool>("aia_https");
    QTest::addColumn<bool>("completar");
    QTest::addColumn<QByteArray>("resposta_aia");
    QTest::addColumn<int>("tempo_aia_ms");
    QTest::addColumn<QList<QByteArray>>("passos");
    QTest::addColumn<bool>("sucesso");
    QTest::addColumn<int>("pedidos_aia");
    QTest::addColumn<int>("pedidos");
    QTest::addColumn<QStringList>("mensagem");
    // The tests keep the intermediate as PEM. It is decoded once here to get the binary form,
    // which most of the good rows send.
    const QSslCertificate intermediario(intermediario_pem_, QSsl::Pem);
    const QByteArray der =
        resposta_http(200, intermediario.toDer(), {"Content-Type: application/pkix-cert"});
    const QByteArray planilha = resposta_http(200, planilha_);
    const QList<QByteArray> so_planilha{planilha};
    const QStringList nao_confiavel{"certificado", "não é confiável", "intermediário"};
    // 71680 bytes, above the 65536 allowed for an intermediate.
    QByteArray grande(70 * 1024, '\0');
    for (qsizetype i = 0; i < grande.size(); ++i) {
        // Fills the buffer with values from 0 to 250 in a pattern that repeats every 251 bytes.
        // The product is taken first and then reduced, so the cast has a small number to narrow.
        grande[i] = static_cast<char>(i * 7919 % 251);
    }

    // With completion off, the address in the certificate must not be asked at all, and the leaf
    // alone does not reach the root.
    QTest::newRow("sem completar a cadeia")
        << false << false << der << 0 << so_planilha << false << 0 << 0
        << QStringList{"certificado", "não é confiável"};
    QTest::newRow("intermediário certo, DER")
        << false << true << der << 0 << so_planilha << true << 1 << 1 << QStringList();
    QTest::newRow("intermediário certo, PEM")
        << false << true << resposta_http(200, intermediario_pem_) << 0 << so_planilha << true << 1
        << 1 << QStringList();
    QTest::newRow("intermediário certo, endereço https")
        << true << true << der << 0 << so_planilha << true << 1 << 1 << QStringList();
    QTest::newRow("intermediário certo, PKCS#7")
        << false << true
        << resposta_http(200, intermediario_p7c_, {"Content-Type: application/pkcs7-mime"}) << 0
        << so_planilha << true << 1 << 1 << QStringList();
    // The results are asked for twice and the intermediate once: what was fetched for the first
    // try is kept for the second.
    QTest::newRow("intermediário certo, depois 503 e planilha")
        << false << true << der << 0 << QList<QByteArray>{resposta_http(503, {}), planilha} << true
        << 1 << 2 << QStringList();
    // With this certificate taken as an anchor, the leaf would verify. It comes from the network,
    // so it may only serve as a link, and the chain still has to end in the root that was trusted
    // beforehand.
    QTest::newRow("AC feita em casa")
        << false << true << resposta_http(200, feita_em_casa_pem_) << 0 << so_planilha << false << 1
        << 0 << nao_confiavel + QStringList{"autoridade confiável"};
    QTest::newRow("emissor que não é autoridade")
        << false << true << resposta_http(200, nao_ca_pem_) << 0 << so_planilha << false << 1 << 0
        << nao_confiavel + QStringList{"não é de uma autoridade certificadora"};
    // A good certificate, but not the leaf's issuer, so it does not bring the chain any closer to
    // the root.
    QTest::newRow("a própria folha") << false << true << resposta_http(200, folha_.toDer()) << 0
                                     << so_planilha << false << 1 << 0 << nao_confiavel;
    QTest::newRow("página HTML") << false << true
                                 << resposta_http(200, PAGINA_HTML, {"Content-Type: text/html"})
                                 << 0 << so_planilha << false << 1 << 0 << nao_confiavel;
    // The address of the intermediate is asked once even for a status that the results would be
    // asked for again. The failure is still told as one of trust, with the status as its cause.
    QTest::newRow("404") << false << true << resposta_http(404, {}) << 0 << so_planilha << false
                         << 1 << 0 << nao_confiavel + QStringList{"status 404"};
    QTest::newRow("endereço calado") << false << true << CALADO << 1000 << so_planilha << false << 1
                                     << 0 << nao_confiavel + QStringList{"a tempo"};
    QTest::newRow("grande demais, com tamanho")
        << false << true << resposta_http(200, grande) << 0 << so_planilha << false << 1 << 0
        << nao_confiavel + QStringList{"grande demais"};
    QTest::newRow("grande demais, sem tamanho")
        << false << true << resposta_http(200, grande, {}, false) << 0 << so_planilha << false << 1
        << 0 << nao_confiavel + QStringList{"grande demais"};
}

void TesteFonteHttps::intermediario() {
    if (!tls_indisponivel_.isEmpty()) {
        QFAIL(qPrintable(tls_indisponivel_));
    }
    QFETCH(bool, aia_https);
    QFETCH(bool, completar);
    QFETCH(QByteArray, resposta_aia);
    QFETCH(int, tempo_aia_ms);
    QFETCH(QList<QByteArray>, passos);
    QFETCH(bool, sucesso);
    QFETCH(int, pedidos_aia);
    QFETCH(int, pedidos);
    QFETCH(QStringList, mensagem);
    ServidorLocal& aia = aia_https ? *aia_tls_ : *aia_;
    // Captured by value because aia is one of the shared servers and keeps this function after the
    // test has returned.
    aia.responder([resposta_aia](const Pedido&) {
        return resposta_aia == CALADO ? fixa({}, false) : fixa(resposta_aia);
    });
    const qsizetype antes = aia.pedidos().size();
    // The leaf alone, as a server that forgets its intermediate sends it.
    auto servidor = servidor_tls(aia_https ? folha_aia_https_ : folha_, chave_folha_);
    QVERIFY(servidor->ouvir());
    roteirizar(*servidor, passos);
    OpcoesTransporte o;
    o.url = servidor->url("/resultados", "https").toStdString();
    // Only the root is trusted: it stands for the system's store.
    o.arquivo_ca = arquivo_raiz_.toStdString();
    o.completar_cadeia = completar;
    o.permitir_http_local = true;
    o.repeticao.esperas = {std::chrono::milliseconds(10)};
    // Only the row with the silent address shortens the wait; zero leaves the default for the
    // others.
    if (tempo_aia_ms > 0) {
        o.tempo_intermediario = std::chrono::milliseconds(tempo_aia_ms);
    }
    FonteHttps fonte(o);

    const Desfecho d = executar(fonte);
    if (sucesso) {
        QVERIFY2(d.tabela.has_value(), qPrintable(d.erro));
        conferir_tabela(*d.tabela);
    } else {
        QVERIFY(!d.tabela.has_value());
        QVERIFY(!d.outra_excecao);
        for (const QString& m : mensagem) {
            QVERIFY2(d.erro.contains(m), qPrintable(d.erro));
        }
        QVERIFY2(caixa_de_erro(d.erro).size() <= 300, qPrintable(d.erro));
    }
    // The server's list grows through the whole run, hence the difference from what was there
    // before.
    QCOMPARE(aia.pedidos().size() - antes, qsizetype(pedidos_aia));
    // Zero in the rows that fail: without a chain that can be trusted, the results server gets no
    // request.
    QCOMPARE(servidor->pedidos().size(), pedidos);
    if (pedidos_aia > 0) {
        const Pedido& p = aia.pedidos().last();
        QCOMPARE(p.metodo, QByteArray("GET"));
        // Nothing in the options gives this path, so it can only have been read from the leaf's
        // certificate.
        QCOMPARE(p.caminho, QByteArray("/intermediario.cer"));
    }
}

void TesteFonteHttps::intermediario_cancelado() {
    if (!tls_indisponivel_.isEmpty()) {
        QFAIL(qPrintable(tls_indisponivel_));
    }
    aia_->responder([](const Pedido&) { return fixa({}, false); });
    const qsizetype antes = aia_->pedidos().size();
    auto servidor = servidor_tls(folha_, chave_folha_);
    QVERIFY(servidor->ouvir());
    servidor->responder([&](const Pedido&) { return fixa(resposta_http(200, planilha_)); });
    OpcoesTransporte o;
    o.url = servidor->url("/resultados", "https").toStdString();
    o.arquivo_ca = arquivo_raiz_.toStdString();
    o.permitir_http_local = true;
    FonteHttps fonte(o);
    std::stop_source parar;

    // The address stays silent: only the stop can end the fetch before its 10 s.
    Chamada chamada(fonte, parar.get_token());
    // Waits until the request for the intermediate has arrived, so that the stop finds the load
    // inside that fetch, between the two connections to the results server.
    while (aia_->pedidos().size() == antes && !chamada.pronta()) {
        QTest::qWait(5);
    }
    QVERIFY(!chamada.pronta());
    parar.request_stop();
    const Desfecho d = chamada.esperar();
    QVERIFY(!d.tabela.has_value());
    QVERIFY2(d.parada, qPrintable(d.erro));
    QVERIFY(d.erro.isEmpty());
    // The stop came before the chain was complete, and no request may go out over a connection
    // that has not been verified.
    QVERIFY(servidor->pedidos().isEmpty());
}

void TesteFonteHttps::tls_derrubada_no_meio_data() {
    linhas_de_derrubadas();
}

// A connection reset in the middle of the answer, over TLS: tried again as the policy says.
void TesteFonteHttps::tls_derrubada_no_meio() {
    if (!tls_indisponivel_.isEmpty()) {
        QFAIL(qPrintable(tls_indisponivel_));
    }
    QFETCH(int, derrubadas);
    QFETCH(bool, sucesso);
    auto servidor = servidor_tls();
    QVERIFY(servidor->ouvir());
    const QByteArray inteira = resposta_http(200, planilha_, {TIPO_PLANILHA});
    // Needs no lock: the server calls the function from this thread's event loop, while the load's
    // thread never touches the counter.
    int pedidos = 0;
    servidor->responder([&](const Pedido&) {
        Resposta r;
        r.bytes = inteira;
        // With one reset, the first request gets half of the answer and a broken connection, and
        // the second gets the whole. The half that arrived must not be joined to the new answer,
        // which the check of the table would show.
        if (++pedidos <= derrubadas) {
            r.bytes = inteira.left(inteira.size() / 2);
            r.derrubar = true;
        }
        return r;
    });
    OpcoesTransporte o;
    o.url = servidor->url("/resultados", "https").toStdString();
    o.arquivo_ca = arquivo_certificado_.toStdString();
    o.repeticao.esperas = {std::chrono::milliseconds(10)};
    FonteHttps fonte(o);

    const Desfecho d = executar(fonte);
    if (sucesso) {
        QVERIFY2(d.tabela.has_value(), qPrintable(d.erro));
        conferir_tabela(*d.tabela);
    } else {
        QVERIFY(!d.tabela.has_value());
        QVERIFY2(d.erro.startsWith("a conexão com o servidor de resultados caiu antes do fim"),
                 qPrintable(d.erro));
    }
    // Counted in requests, since here the handshake succeeds each time: one reset gives two, while
    // two and three resets both give three.
    QCOMPARE(servidor->pedidos().size(), std::min(derrubadas + 1, 3));
}

void TesteFonteHttps::relogio_errado_data() {
    QTest::addColumn<bool>("futura");
    QTest::newRow("ainda não vale") << true;
    QTest::newRow("vencida") << false;
}

// A certificate out of its dates by this computer's clock: the clock is named, not the
// certificate, and it is not tried again.
void TesteFonteHttps::relogio_errado() {
    if (!tls_indisponivel_.isEmpty()) {
        QFAIL(qPrintable(tls_indisponivel_));
    }
    QFETCH(bool, futura);
    // Both leaves are signed directly by the root, so no intermediate is missing and the dates are
    // the only thing wrong with them.
    auto servidor = servidor_tls(futura ? futura_ : vencida_, chave_folha_);
    QVERIFY(servidor->ouvir());
    const QByteArray resposta = resposta_http(200, planilha_);
    servidor->responder([&](const Pedido&) { return fixa(resposta); });
    OpcoesTransporte o;
    o.url = servidor->url("/resultados", "https").toStdString();
    o.arquivo_ca = arquivo_raiz_.toStdString();
    FonteHttps fonte(o);

    // The message carries the time to the minute, and the minute may change during the load.
    // Taking the time on both sides and accepting either text keeps the test from failing at that
    // moment.
    const QString antes = QDateTime::currentDateTime().toString("dd/MM/yyyy hh:mm");
    const Desfecho d = executar(fonte);
    const QString depois = QDateTime::currentDateTime().toString("dd/MM/yyyy hh:mm");
    QVERIFY(!d.tabela.has_value());
    QVERIFY2(d.erro == "a data ou a hora deste computador parece errada (agora: " + antes +
                           "); acerte o relógio e tente de novo" ||
                 d.erro == "a data ou a hora deste computador parece errada (agora: " + depois +
                               "); acerte o relógio e tente de novo",
             qPrintable(d.erro));
    QVERIFY(servidor->pedidos().isEmpty());
    QCOMPARE(servidor->apertos(), 1);
}

void TesteFonteHttps::proxy_data() {
    // The mode travels as an int, a type that QtTest columns take as it is, and is cast back to
    // the enum in the test.
    QTest::addColumn<int>("modo");
    // The test's CA as the anchor, or none, so that the server behind the tunnel is untrusted.
    QTest::addColumn<bool>("confiavel");
    QTest::addColumn<bool>("credenciais_do_sistema");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<int>("pedidos_ao_servidor");
    QTest::newRow("túnel") << int(ProxyLocal::Modo::TUNEL) << true << false << "" << 1;
    // The proxy works and the tunnel is open, so the complaint has to be about the server's
    // certificate and not about the proxy. The server gets no request.
    QTest::newRow("túnel, certificado não confiável")
        << int(ProxyLocal::Modo::TUNEL) << false << false
        << "o certificado do servidor de resultados não é confiável" << 0;
    QTest::newRow("pede senha")
        << int(ProxyLocal::Modo::PEDE_SENHA) << true << false
        << "o proxy 127.0.0.1:%1 pediu usuário e senha, que o Quinzola não sabe informar; peça "
           "ao responsável pela rede ou use outra conexão"
        << 0;
    QTest::newRow("pede senha, credenciais do sistema recusadas")
        << int(ProxyLocal::Modo::PEDE_SENHA) << true << true
        << "o proxy 127.0.0.1:%1 pediu usuário e senha" << 0;
    QTest::newRow("recusa") << int(ProxyLocal::Modo::RECUSA) << true << false
                            << "o proxy 127.0.0.1:%1 recusou a conexão" << 0;
}

// Through the proxy the system names: only the tunnel changes, and TLS is still verified end to
// end inside it.
void TesteFonteHttps::proxy() {
    if (!tls_indisponivel_.isEmpty()) {
        QFAIL(qPrintable(tls_indisponivel_));
    }
    QFETCH(int, modo);
    QFETCH(bool, confiavel);
    QFETCH(bool, credenciais_do_sistema);
    QFETCH(QString, mensagem);
    QFETCH(int, pedidos_ao_servidor);
    auto servidor = servidor_tls();
    QVERIFY(servidor->ouvir());
    const QByteArray resposta = resposta_http(200, planilha_, {TIPO_PLANILHA});
    servidor->responder([&](const Pedido&) { return fixa(resposta); });
    ProxyLocal proxy(static_cast<ProxyLocal::Modo>(modo));
    // NTLM alone: Debian's libcurl gives up on Negotiate without a Kerberos ticket, while
    // Windows answers either as the signed-in user. Without the system's credentials, nothing
    // is answered at all.
    proxy.esquemas_autenticacao({"NTLM", "Basic realm=\"rede\""});
    QVERIFY(proxy.ouvir());
    OpcoesTransporte o;
    o.url = servidor->url("/resultados", "https").toStdString();
    if (confiavel) {
        o.arquivo_ca = arquivo_certificado_.toStdString();
    }
    const std::string url_proxy = proxy.url().toStdString();
    std::vector<std::string> perguntados;
    o.proxy = [&](const std::string& url) {
        perguntados.push_back(url);
        // Stands for the system's choice: which proxy to use, and whether the signed-in user's
        // credentials may be offered to it.
        return std::optional<ProxyEscolhido>(ProxyEscolhido{url_proxy, credenciais_do_sistema});
    };
    FonteHttps fonte(o);

    const Desfecho d = executar(fonte);
    // An https address goes through a proxy by asking it to CONNECT to the host and port. The
    // proxy sees this line, while the request for the results travels inside the tunnel.
    const QByteArray connect = "CONNECT 127.0.0.1:" + QByteArray::number(servidor->porta());
    QVERIFY(!proxy.pedidos().isEmpty());
    QVERIFY2(proxy.pedidos().first().startsWith(connect), proxy.pedidos().first().constData());
    QVERIFY(!perguntados.empty());
    // The choice is asked for with the full address of the results, as a system may name different
    // proxies for different addresses.
    QCOMPARE(QString::fromStdString(perguntados.front()), QString::fromStdString(o.url));
    if (mensagem.isEmpty()) {
        QVERIFY2(d.tabela.has_value(), qPrintable(d.erro));
        conferir_tabela(*d.tabela);
    } else {
        QVERIFY(!d.tabela.has_value());
        const QString esperada = mensagem.contains("%1") ? mensagem.arg(proxy.porta()) : mensagem;
        // Compared by its beginning, because some rows give only the first part of the message.
        QVERIFY2(d.erro.startsWith(esperada), qPrintable(d.erro));
    }
    QCOMPARE(servidor->pedidos().size(), pedidos_ao_servidor);
    // The system's credentials are offered only when the system's choice asks for them, and
    // never a password of the program's own.
    if (credenciais_do_sistema) {
        QVERIFY(!proxy.autorizacoes().isEmpty());
        for (const QByteArray& a : proxy.autorizacoes()) {
            // The proxy offers Basic too, which would carry a user name and password. Only the two
            // schemes that answer as the signed-in user may appear.
            QVERIFY2(a.startsWith("NTLM ") || a.startsWith("Negotiate "), a.constData());
        }
    } else {
        QVERIFY(proxy.autorizacoes().isEmpty());
    }
}

void TesteFonteHttps::proxy_fora_do_ar() {
    quint16 porta = 0;
    {
        ProxyLocal fechado;
        QVERIFY(fechado.ouvir());
        // The proxy is destroyed at the end of this block and its port outlives it, so the load is
        // sent to a proxy that is no longer there.
        porta = fechado.porta();
    }
    OpcoesTransporte o;
    // The load should not get as far as this address. The proxy fails first, and the message has
    // to name the proxy, which is what the player can act on.
    o.url = "https://127.0.0.1:9/resultados";
    o.repeticao.esperas = {std::chrono::milliseconds(10)};
    const std::string url_proxy = "http://127.0.0.1:" + std::to_string(porta);
    o.proxy = [&](const std::string&) {
        return std::optional<ProxyEscolhido>(ProxyEscolhido{url_proxy, false});
    };
    FonteHttps fonte(o);

    const Desfecho d = executar(fonte);
    QVERIFY(!d.tabela.has_value());
    QVERIFY2(d.erro.startsWith(QStringLiteral("o proxy 127.0.0.1:%1 não atendeu").arg(porta)),
             qPrintable(d.erro));
}

void TesteFonteHttps::proxy_do_ambiente_data() {
    QTest::addColumn<QByteArray>("variavel");
    QTest::newRow("https_proxy") << QByteArray("https_proxy");
    // libproxy, as the desktop, takes the http proxy for every scheme when no other is named;
    // libcurl alone would go directly.
    QTest::newRow("só http_proxy") << QByteArray("http_proxy");
}

// With no seam, the system's own answer: libproxy reads the environment as the desktop would.
void TesteFonteHttps::proxy_do_ambiente() {
    QFETCH(QByteArray, variavel);
    if (!tls_indisponivel_.isEmpty()) {
        QFAIL(qPrintable(tls_indisponivel_));
    }
    auto servidor = servidor_tls();
    QVERIFY(servidor->ouvir());
    const QByteArray resposta = resposta_http(200, planilha_, {TIPO_PLANILHA});
    servidor->responder([&](const Pedido&) { return fixa(resposta); });
    ProxyLocal proxy;
    QVERIFY(proxy.ouvir());
    // initTestCase keeps every load away from proxies with these two variables, so they have to go
    // before the environment's proxy can take effect.
    const QByteArray sem_proxy = qgetenv("no_proxy");
    const QByteArray sem_proxy_maiusculo = qgetenv("NO_PROXY");
    qunsetenv("no_proxy");
    qunsetenv("NO_PROXY");
    qputenv(variavel.constData(), proxy.url());
    OpcoesTransporte o;
    o.url = servidor->url("/resultados", "https").toStdString();
    o.arquivo_ca = arquivo_certificado_.toStdString();
    FonteHttps fonte(o);

    const Desfecho d = executar(fonte);
    // The environment is put back before the first check. A failing check returns at once, and the
    // later tests would then go through a proxy that no longer exists.
    qunsetenv(variavel.constData());
    qputenv("no_proxy", sem_proxy);
    qputenv("NO_PROXY", sem_proxy_maiusculo);
    QVERIFY2(d.tabela.has_value(), qPrintable(d.erro));
    // The table alone would not prove anything, since the server can also be reached directly. The
    // request seen by the proxy shows which way the load went.
    QCOMPARE(proxy.pedidos().size(), 1);
    QVERIFY2(proxy.pedidos().first().startsWith("CONNECT 127.0.0.1:"),
             proxy.pedidos().first().constData());
}

// A stop while the service's name is being looked up, from a name server that never answers:
// heard at the next look at the stop request, and the call returns without waiting for the
// lookup to give up.
void TesteFonteHttps::parada_durante_o_nome() {
    // These are plain variables although another thread writes them: they are read only after the
    // join. The checks are made there too, because a QtTest macro inside the thread's function
    // would return only from it.
    QString erro_montagem;
    Desfecho d;
    int olhares_depois = -1;
    int consultas_ao_parar = -1;
    int consultas_ao_voltar = -1;
    std::thread t([&] {
        NomesCalados nomes;
        // Two tries, 2 s apart: a lookup that is waited for ends after 4 s.
        erro_montagem = nomes.montar(pasta_.path(), "timeout:2 attempts:2");
        if (!erro_montagem.isEmpty()) {
            return;
        }
        std::stop_source parar;
        OpcoesTransporte o;
        o.url = "https://resultados.quinzola.test/download";
        // Called each time the load looks at the stop request. The first look after a query has
        // arrived makes the request and counts as 1; a further look would find it made and raise
        // the count to 2. The final value therefore says whether the load went on after it could
        // have known.
        o.ao_olhar_parada = [&] {
            if (parar.stop_requested()) {
                ++olhares_depois;
            } else if (nomes.consultas() > 0) {
                // The lookup has reached the server: stop now, mid-lookup.
                consultas_ao_parar = nomes.consultas();
                olhares_depois = 1;
                parar.request_stop();
            }
        };
        FonteHttps fonte(o);
        try {
            // Called directly and not through Chamada, since this already is a thread of its own
            // and no local server needs the event loop meanwhile.
            d.tabela = fonte.buscar_historico(ID_JOGO, parar.get_token());
        } catch (const ErroFonte& e) {
            d.erro = QString::fromUtf8(e.what());
        } catch (const CargaParada&) {
            d.parada = true;
        }
        // Taken as soon as the call returns, so that queries sent later by a lookup left behind
        // are not counted.
        consultas_ao_voltar = nomes.consultas();
    });
    t.join();
    QVERIFY2(erro_montagem.isEmpty(), qPrintable(erro_montagem));
    QVERIFY2(d.parada, qPrintable(d.erro));
    // The look that saw the stop was the last one.
    QCOMPARE(olhares_depois, 1);
    // Shows that the stop really came during a lookup: without a query at the name server the rest
    // would prove nothing.
    QVERIFY(consultas_ao_parar >= 1);
    // Waiting for the lookup would have let the resolver's second try, 2 s later, arrive.
    QVERIFY2(consultas_ao_voltar <= 2,
             qPrintable(QStringLiteral("%1 consultas").arg(consultas_ao_voltar)));
}

// Makes a main with an event loop and no graphical interface, which the sockets need and which
// runs without a display. The include after it brings in the code that moc generates, needed here
// because the class with Q_OBJECT is declared in a .cpp and not in a header.
QTEST_GUILESS_MAIN(TesteFonteHttps)

#include "tst_fonte_https.moc"
