// The HTTPS source opened from its module at the first load: a whole load through it from a
// local TLS server, every way the module can be missing or wrong, each ending in the player's
// text, and where the program looks for the file.
#include "app/fonte_modulo.h"
#include "app/textos.h"
#include "history/https/modulo.h"
#include "servidor_local.h"

#include <planilhas_teste.h>

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QTemporaryDir>
#include <QTest>

#include <future>
#include <memory>
#include <string>

using namespace quinzola;

namespace {

constexpr std::size_t NUM_SORTEIOS = 40;

// The load's outcome: the table's row count, or the text it failed with.
struct Desfecho {
    std::size_t linhas = 0;
    std::string erro;
};

Desfecho buscar(FonteDoModulo& fonte) {
    try {
        return {fonte.buscar_historico(ID_JOGO, {}).num_linhas(), {}};
    } catch (const ErroFonte& e) {
        return {0, e.what()};
    }
}

// Runs the load on a thread of its own while this one serves the local server.
Desfecho buscar_servindo(FonteDoModulo& fonte) {
    auto futuro = std::async(std::launch::async, [&fonte] { return buscar(fonte); });
    const bool acabou = QTest::qWaitFor(
        [&futuro] { return futuro.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        60000);
    if (!acabou) {
        qFatal("the load through the module never ended");
    }
    return futuro.get();
}

} // namespace

class TesteFonteModulo : public QObject {
    Q_OBJECT

    QTemporaryDir pasta_;
    QString certificado_;
    QString chave_;

private slots:
    void initTestCase() {
        QVERIFY(pasta_.isValid());
        certificado_ = pasta_.filePath("servidor.pem");
        chave_ = pasta_.filePath("servidor.key");
        QProcess openssl;
        openssl.start("openssl",
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                       "-nodes", "-keyout", chave_, "-out", certificado_, "-subj", "/CN=127.0.0.1",
                       "-addext", "subjectAltName=IP:127.0.0.1", "-days", "2"});
        QVERIFY(openssl.waitForFinished(60000));
        QCOMPARE(openssl.exitCode(), 0);
    }

    // The module opens, makes its source, and the source loads the whole workbook.
    void carrega_pelo_modulo() {
        QFile c(certificado_);
        QFile k(chave_);
        QVERIFY(c.open(QIODevice::ReadOnly) && k.open(QIODevice::ReadOnly));
        ServidorLocal servidor(ouvinte_tls(QSslCertificate(c.readAll(), QSsl::Pem),
                                           QSslKey(k.readAll(), QSsl::Ec, QSsl::Pem)));
        const std::string planilha = teste::planilha_oficial(NUM_SORTEIOS);
        servidor.responder([&planilha](const Pedido&) {
            return Resposta{resposta_http(200, QByteArray::fromStdString(planilha))};
        });
        QVERIFY(servidor.ouvir());

        FonteDoModulo fonte(QUINZOLA_MODULO_TESTE, servidor.url("/", "https").toStdString(),
                            certificado_.toStdString());
        const Desfecho desfecho = buscar_servindo(fonte);
        QCOMPARE(desfecho.erro, std::string());
        QCOMPARE(desfecho.linhas, NUM_SORTEIOS);
        // The same source again, the module already open.
        QCOMPARE(buscar_servindo(fonte).linhas, NUM_SORTEIOS);
        QCOMPARE(servidor.pedidos().size(), 2);
    }

    // The source's own failures come through the module as the same ErroFonte, its text intact.
    void falha_da_fonte_atravessa_o_modulo() {
        FonteDoModulo fonte(QUINZOLA_MODULO_TESTE, "http://127.0.0.1:9/");
        const Desfecho desfecho = buscar(fonte);
        QVERIFY2(desfecho.erro.find("não é https") != std::string::npos, desfecho.erro.c_str());
    }

    void modulo_recusado_data() {
        QTest::addColumn<QString>("caminho");
        QTest::addColumn<QString>("versao");
        QTest::addColumn<QString>("texto");
        const QString ausente = textos::MODULO_HTTPS_AUSENTE;
        QTest::newRow("no file") << "nenhum/quinzola-https.so" << QUINZOLA_VERSAO << ausente;
        QTest::newRow("not a library") << "texto.so" << QUINZOLA_VERSAO << ausente;
        QTest::newRow("no entry to make a source")
            << QUINZOLA_MODULO_SEM_CRIAR_TESTE << QUINZOLA_VERSAO << ausente;
        QTest::newRow("another version")
            << QUINZOLA_MODULO_TESTE << "0.0.1-outra" << QString(textos::MODULO_HTTPS_OUTRA_VERSAO);
    }

    // Nothing the player cannot act on: each ends in a Portuguese text that says to reinstall.
    void modulo_recusado() {
        QFETCH(QString, caminho);
        QFETCH(QString, versao);
        QFETCH(QString, texto);
        QFile lixo(pasta_.filePath("texto.so"));
        QVERIFY(lixo.open(QIODevice::WriteOnly) && lixo.write("não sou uma biblioteca\n") > 0);
        lixo.close();
        const QString absoluto = QDir(pasta_.path()).filePath(caminho);
        FonteDoModulo fonte(absoluto.toStdString(), "https://127.0.0.1:9/", {},
                            versao.toStdString());
        QCOMPARE(QString::fromStdString(buscar(fonte).erro), texto);
        // Asked again, it fails the same way rather than crash on a half-open module.
        QCOMPARE(QString::fromStdString(buscar(fonte).erro), texto);
    }

    // A module put in place after a failed load is used by the next one.
    void tenta_de_novo_depois_de_falhar() {
        const QString destino = pasta_.filePath("depois/quinzola-https.so");
        FonteDoModulo fonte(destino.toStdString(), "http://127.0.0.1:9/");
        QCOMPARE(buscar(fonte).erro, std::string(textos::MODULO_HTTPS_AUSENTE));
        QVERIFY(QDir().mkpath(pasta_.filePath("depois")));
        QVERIFY(QFile::copy(QUINZOLA_MODULO_TESTE, destino));
        const Desfecho desfecho = buscar(fonte);
        QVERIFY2(desfecho.erro.find("não é https") != std::string::npos, desfecho.erro.c_str());
    }

    // Beside the executable first (the build folder), else the installed modules folder.
    void caminho_do_modulo() {
        const QString bin = pasta_.filePath("prefixo/bin");
        QVERIFY(QDir().mkpath(bin));
        const QString instalado = QDir::cleanPath(
            QDir(bin).filePath(QStringLiteral(QUINZOLA_MODULOS_DESDE_BIN "/quinzola-https.so")));
        QVERIFY(instalado.startsWith(pasta_.filePath("prefixo/")));
        QCOMPARE(QString::fromStdString(caminho_modulo_https(bin)), instalado);

        QFile junto(QDir(bin).filePath("quinzola-https.so"));
        QVERIFY(junto.open(QIODevice::WriteOnly));
        junto.close();
        QCOMPARE(QString::fromStdString(caminho_modulo_https(bin)), junto.fileName());
    }
};

QTEST_GUILESS_MAIN(TesteFonteModulo)
#include "tst_fonte_modulo.moc"
