// The start-up around the window: closing the window ends the process at once even when the
// session bus accepts a connection and never answers, which would hold a thread waiting on it
// for ever.
#include "app/partida.h"

#include <QPalette>
#include <QPixmapCache>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include <dlfcn.h>
#include <pthread.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Set for the copy of this program that starts as the program does.
constexpr const char* COMO_O_PROGRAMA = "QUINZOLA_TESTE_COMO_O_PROGRAMA";
constexpr const char* FECHADA = "janela fechada";

// main.cpp's start-up around a window with one text, closed as soon as it shows.
int como_o_programa(int argc, char* argv[]) {
    quinzola::Partida partida;
    QApplication app(argc, argv);
    partida.preparar(app);
    QLabel janela(QStringLiteral("Quinzola"));
    QTimer::singleShot(0, &janela, [&janela] {
        janela.show();
        QTimer::singleShot(0, &janela, [&janela] { janela.close(); });
    });
    const int saida = app.exec();
    std::printf("%s\n", FECHADA);
    std::fflush(stdout);
    return saida;
}

// A session bus that takes connections and never answers: a socket that listens and never
// accepts, so a client's greeting waits for ever.
class BarramentoMudo {
public:
    explicit BarramentoMudo(const QString& caminho)
        : descritor_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un endereco{};
        endereco.sun_family = AF_UNIX;
        const QByteArray nativo = caminho.toLocal8Bit();
        std::strncpy(endereco.sun_path, nativo.constData(), sizeof(endereco.sun_path) - 1);
        ouvindo_ =
            descritor_ >= 0 &&
            ::bind(descritor_, reinterpret_cast<sockaddr*>(&endereco), sizeof(endereco)) == 0 &&
            ::listen(descritor_, 16) == 0;
    }
    ~BarramentoMudo() {
        if (descritor_ >= 0) {
            ::close(descritor_);
        }
    }
    BarramentoMudo(const BarramentoMudo&) = delete;
    BarramentoMudo& operator=(const BarramentoMudo&) = delete;

    bool ouvindo() const { return ouvindo_; }

private:
    int descritor_;
    bool ouvindo_ = false;
};

// While set, the system gives the process no new thread, as with its limit of threads reached.
std::atomic<bool> sem_threads{false};

} // namespace

// Stands in for the C library's (the program's own comes first); the next one does the work.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* atributos,
                              void* (*rotina)(void*), void* argumento) {
    if (sem_threads.load()) {
        return EAGAIN;
    }
    using Original = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto original = reinterpret_cast<Original>(dlsym(RTLD_NEXT, "pthread_create"));
    return original(thread, atributos, rotina, argumento);
}

class TestePartida : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void botoes_do_qt_em_portugues();
    void tema_escuro();
    void janela_ligada_ao_desktop();
    void cache_de_imagens_limitado();
    void sem_thread_para_as_fontes();
    void fechar_nao_espera_o_barramento();

private:
    // Qt's own cache limit, before the start-up sets the program's.
    int cache_do_qt_kb_ = 0;
};

void TestePartida::initTestCase() {
    cache_do_qt_kb_ = QPixmapCache::cacheLimit();
    static quinzola::Partida partida;
    partida.preparar(*qApp);
}

void TestePartida::botoes_do_qt_em_portugues() {
    // The texts Qt gives its own buttons (those of a box, of a line's menu).
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));
    QCOMPARE(QCoreApplication::translate("QWidgetTextControl", "&Copy"), QStringLiteral("&Copiar"));
}

void TestePartida::tema_escuro() {
    const QPalette paleta = QApplication::palette();
    QVERIFY(paleta.color(QPalette::Window).lightness() < 80);
    QVERIFY(paleta.color(QPalette::WindowText).lightness() > 170);
}

void TestePartida::janela_ligada_ao_desktop() {
    // The name of the installed quinzola.desktop, which pairs the window with its icon.
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("quinzola"));
}

void TestePartida::cache_de_imagens_limitado() {
    QVERIFY(QPixmapCache::cacheLimit() > 0);
    QVERIFY(QPixmapCache::cacheLimit() < cache_do_qt_kb_);
}

// With no thread to be had, the start-up reads the fonts where first needed and goes on.
void TestePartida::sem_thread_para_as_fontes() {
    sem_threads = true;
    std::exception_ptr lancada;
    try {
        quinzola::Partida partida;
        sem_threads = false;
        partida.preparar(*qApp);
    } catch (...) {
        lancada = std::current_exception();
    }
    sem_threads = false;
    QVERIFY(!lancada);
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));
}

void TestePartida::fechar_nao_espera_o_barramento() {
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString soquete = pasta.filePath("barramento");
    const BarramentoMudo barramento(soquete);
    QVERIFY(barramento.ouvindo());

    QProcess programa;
    auto ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(COMO_O_PROGRAMA, "1");
    ambiente.insert("QT_QPA_PLATFORM", "offscreen");
    ambiente.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + soquete);
    programa.setProcessEnvironment(ambiente);
    programa.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(programa.waitForStarted());
    QVERIFY2(QTest::qWaitFor([&programa] { return programa.canReadLine(); }, 60000),
             "the window never closed");
    QCOMPARE(programa.readLine().trimmed(), QByteArray(FECHADA));
    QElapsedTimer desde_o_fecho;
    desde_o_fecho.start();
    // A thread left waiting on the bus would hold the exit for ever; the bound is loose.
    const bool terminou =
        programa.state() == QProcess::NotRunning || programa.waitForFinished(10000);
    if (!terminou) {
        programa.kill();
        programa.waitForFinished();
    }
    QVERIFY2(terminou, "the process outlived its closed window, waiting on the session bus");
    QCOMPARE(programa.exitStatus(), QProcess::NormalExit);
    QCOMPARE(programa.exitCode(), 0);
    qInfo("ended %lld ms after its window closed", static_cast<long long>(desde_o_fecho.elapsed()));
}

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsSet(COMO_O_PROGRAMA)) {
        return como_o_programa(argc, argv);
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    TestePartida teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "tst_partida.moc"
