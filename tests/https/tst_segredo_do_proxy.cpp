// No byte of a proxy's credentials reaches the player's message, whatever the address holds:
// the whole load, from the proxy's address to the text of the box. The addresses that libcurl
// cannot read, or would read as a name, are tried in a network of the test's own, where a
// lookup never leaves the machine; the one that reaches a proxy, against the test's own.

#include "history/fonte_resultados.h"
#include "history/https/fonte_https.h"
#include "history/parada.h"
#include "nomes_calados.h"
#include "proxy_local.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace quinzola;

namespace {

// Credentials no message text could hold by chance.
const QString USUARIO = "u7Zk";
const QString SENHA = "Pw/9?q#X@v";

// The load's message for a proxy at `url`, or why there is none.
QString carregar_pelo_proxy(const std::string& url) {
    OpcoesTransporte o;
    o.url = "https://127.0.0.1:9/resultados";
    o.tempo_conexao_s = 5;
    o.tempo_total_s = 30;
    o.repeticao.esperas = {std::chrono::milliseconds(10)};
    o.proxy = [url](const std::string&) {
        return std::optional<ProxyEscolhido>(ProxyEscolhido{url, false});
    };
    FonteHttps fonte(o);
    try {
        fonte.buscar_historico(ID_JOGO, {});
    } catch (const ErroFonte& e) {
        return QString::fromUtf8(e.what());
    } catch (const CargaParada&) {
        return "(parada)";
    }
    return "(carregou)";
}

// Whether any three characters in a row of a secret (the whole of a shorter one) are in `texto`.
bool mostra_segredo(const QString& texto, const QStringList& segredos) {
    for (const QString& s : segredos) {
        const qsizetype n = std::min<qsizetype>(3, s.size());
        for (qsizetype i = 0; i + n <= s.size(); ++i) {
            if (texto.contains(s.mid(i, n))) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

class TesteSegredoDoProxy : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void endereco_ilegivel_data();
    void endereco_ilegivel();
    void proxy_recusa_as_credenciais();

private:
    QTemporaryDir pasta_;
};

void TesteSegredoDoProxy::initTestCase() {
    // Only the proxy each test names.
    qputenv("no_proxy", "*");
    qputenv("NO_PROXY", "*");
    QVERIFY(pasta_.isValid());
}

void TesteSegredoDoProxy::endereco_ilegivel_data() {
    QTest::addColumn<QString>("url");
    // What the message names the proxy by.
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QStringList>("segredos");
    const QStringList ambos{USUARIO, SENHA};
    for (const char* c : {"/", "?", "#", "@", ":"}) {
        const QString senha = "Pw" + QString(c) + "9q";
        QTest::newRow(qPrintable(QString(c) + " na senha"))
            << "http://" + USUARIO + ":" + senha + "@127.0.0.1:9"
            << "127.0.0.1:9" << QStringList{USUARIO, senha};
    }
    QTest::newRow("tudo na senha") << "http://" + USUARIO + ":" + SENHA + "@127.0.0.1:9"
                                   << "127.0.0.1:9" << ambos;
    QTest::newRow("escapes") << "http://" + USUARIO + ":Pw%2F9%3Fq%23X%40v@127.0.0.1:9"
                             << "127.0.0.1:9" << (ambos + QStringList{"Pw%2F9%3Fq%23X%40v"});
    QTest::newRow("IPv6") << "http://" + USUARIO + ":" + SENHA + "@[::1]:9"
                          << "[::1]:9" << ambos;
    QTest::newRow("IPv6 sem porta") << "http://" + USUARIO + ":" + SENHA + "@[::1]"
                                    << "[::1]" << ambos;
    QTest::newRow("socks") << "socks5h://" + USUARIO + ":" + SENHA + "@127.0.0.1:9"
                           << "127.0.0.1:9" << ambos;
    QTest::newRow("sem esquema") << USUARIO + ":" + SENHA + "@127.0.0.1:9"
                                 << "127.0.0.1:9" << ambos;
    // No host at all: the user's name is all libcurl could take for one.
    QTest::newRow("senha sem host")
        << "http://" + USUARIO + ":Pw9q" << USUARIO << QStringList{"Pw9q"};
}

void TesteSegredoDoProxy::endereco_ilegivel() {
    QFETCH(QString, url);
    QFETCH(QString, nome);
    QFETCH(QStringList, segredos);
    QString erro_montagem;
    QString mensagem;
    std::thread t([&] {
        NomesCalados nomes;
        erro_montagem = nomes.montar(pasta_.path(), "timeout:1 attempts:1");
        if (erro_montagem.isEmpty()) {
            mensagem = carregar_pelo_proxy(url.toStdString());
        }
    });
    t.join();
    QVERIFY2(erro_montagem.isEmpty(), qPrintable(erro_montagem));
    // Checked before anything prints the message.
    QVERIFY2(!mostra_segredo(mensagem, segredos), "the message shows a piece of the credentials");
    QVERIFY2(mensagem.startsWith("o proxy " + nome + " "), qPrintable(mensagem));
}

// The credentials reach the proxy, which refuses them: the message names it by host and port.
void TesteSegredoDoProxy::proxy_recusa_as_credenciais() {
    ProxyLocal proxy(ProxyLocal::Modo::PEDE_SENHA);
    QVERIFY(proxy.ouvir());
    const QString porta = QString::number(proxy.porta());
    const std::string url =
        ("http://" + USUARIO + ":Pw%2F9%3Fq%23X%40v@127.0.0.1:" + porta).toStdString();
    std::atomic<bool> pronta = false;
    QString mensagem;
    std::thread t([&] {
        mensagem = carregar_pelo_proxy(url);
        pronta = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(pronta, 60000);
    t.join();
    const QByteArray basic = "Basic " + (USUARIO + ":" + SENHA).toUtf8().toBase64();
    QVERIFY(proxy.autorizacoes().contains(basic));
    QVERIFY2(!mostra_segredo(mensagem, {USUARIO, SENHA, "Pw%2F9%3Fq%23X%40v"}),
             "the message shows a piece of the credentials");
    QVERIFY2(mensagem.startsWith("o proxy 127.0.0.1:" + porta + " "), qPrintable(mensagem));
}

QTEST_GUILESS_MAIN(TesteSegredoDoProxy)
#include "tst_segredo_do_proxy.moc"
