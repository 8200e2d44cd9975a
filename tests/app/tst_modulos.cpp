// The HTTPS source and the writers opened from their modules at first use: a whole load through
// one from a local TLS server, both files saved through the other, every way a module can be
// missing or wrong, each ending in the player's text, and where the program looks for the files.
#include "app/modulos.h"
#include "app/textos.h"
#include "export/exportar.h"
#include "export/modulo.h"
#include "history/https/modulo.h"
#include "servidor_local.h"

#include <planilhas_teste.h>

#include <QFile>
#include <QFileInfo>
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

class TesteModulos : public QObject {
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

        FonteDoModulo fonte(Modulo{QUINZOLA_MODULO_TESTE}, servidor.url("/", "https").toStdString(),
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
        FonteDoModulo fonte(Modulo{QUINZOLA_MODULO_TESTE}, "http://127.0.0.1:9/");
        const Desfecho desfecho = buscar(fonte);
        QVERIFY2(desfecho.erro.find("não é https") != std::string::npos, desfecho.erro.c_str());
    }

    void modulo_recusado_data() {
        QTest::addColumn<QString>("caminho");
        QTest::addColumn<QString>("versao");
        QTest::addColumn<bool>("outra_versao");
        QTest::newRow("no file") << "nenhum/quinzola-https.so" << QUINZOLA_VERSAO << false;
        QTest::newRow("not a library") << "texto.so" << QUINZOLA_VERSAO << false;
        QTest::newRow("no entry to make anything")
            << QUINZOLA_MODULO_SEM_CRIAR_TESTE << QUINZOLA_VERSAO << false;
        QTest::newRow("another version") << ""
                                         << "0.0.1-outra" << true;
    }

    // Nothing the player cannot act on: each ends in a Portuguese text that says to reinstall,
    // the source's as a failed load, the writers' as a failed save.
    void modulo_recusado() {
        QFETCH(QString, caminho);
        QFETCH(QString, versao);
        QFETCH(bool, outra_versao);
        QFile lixo(pasta_.filePath("texto.so"));
        QVERIFY(lixo.open(QIODevice::WriteOnly) && lixo.write("não sou uma biblioteca\n") > 0);
        lixo.close();
        const auto modulo = [&](const char* real) {
            const QString arquivo = caminho.isEmpty() ? QString(real) : caminho;
            return Modulo{QDir(pasta_.path()).filePath(arquivo).toStdString(),
                          versao.toStdString()};
        };

        FonteDoModulo fonte(modulo(QUINZOLA_MODULO_TESTE), "https://127.0.0.1:9/");
        const std::string da_fonte =
            outra_versao ? textos::MODULO_HTTPS_OUTRA_VERSAO : textos::MODULO_HTTPS_AUSENTE;
        QCOMPARE(buscar(fonte).erro, da_fonte);
        // Asked again, it fails the same way rather than crash on a half-open module.
        QCOMPARE(buscar(fonte).erro, da_fonte);

        GravadorDoModulo gravador(modulo(QUINZOLA_MODULO_EXPORTAR_TESTE));
        const std::string do_gravador =
            outra_versao ? textos::MODULO_EXPORTAR_OUTRA_VERSAO : textos::MODULO_EXPORTAR_AUSENTE;
        const auto destino = std::filesystem::path(pasta_.filePath("recusado.pdf").toStdString());
        for (int vez = 0; vez < 2; ++vez) {
            try {
                gravador.salvar_lista_pdf(destino, {{1, 2, 3}});
                QFAIL("saved through a refused module");
            } catch (const ErroGravacao& e) {
                QCOMPARE(std::string(e.what()), do_gravador);
            }
        }
        QVERIFY(!std::filesystem::exists(destino));
    }

    // Both files through the writers' module, and a writer's own failure through it intact.
    void grava_pelo_modulo() {
        GravadorDoModulo gravador(Modulo{QUINZOLA_MODULO_EXPORTAR_TESTE});
        const std::vector<std::vector<int>> jogos{
            {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
            {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}};
        const QString xlsx = pasta_.filePath("jogos.xlsx");
        const QString pdf = pasta_.filePath("jogos.pdf");
        gravador.salvar_xlsx(xlsx.toStdString(), jogos);
        gravador.salvar_lista_pdf(pdf.toStdString(), jogos);
        QFile planilha(xlsx);
        QFile lista(pdf);
        QVERIFY(planilha.open(QIODevice::ReadOnly) && lista.open(QIODevice::ReadOnly));
        QCOMPARE(planilha.read(2), QByteArray("PK"));
        QCOMPARE(lista.read(5), QByteArray("%PDF-"));

        try {
            gravador.salvar_xlsx(pasta_.filePath("nenhuma/jogos.xlsx").toStdString(), jogos);
            QFAIL("saved into a folder that does not exist");
        } catch (const ErroGravacao& e) {
            QVERIFY2(std::string(e.what()).find("nenhuma não existe") != std::string::npos,
                     e.what());
        }
    }

    // A module put in place after a failed load is used by the next one.
    void tenta_de_novo_depois_de_falhar() {
        const QString destino = pasta_.filePath("depois/quinzola-https.so");
        FonteDoModulo fonte(Modulo{destino.toStdString()}, "http://127.0.0.1:9/");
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
        QCOMPARE(QString::fromStdString(caminho_modulo(bin, modulo_https::ARQUIVO)), instalado);

        QFile junto(QDir(bin).filePath("quinzola-https.so"));
        QVERIFY(junto.open(QIODevice::WriteOnly));
        junto.close();
        QCOMPARE(QString::fromStdString(caminho_modulo(bin, modulo_https::ARQUIVO)),
                 junto.fileName());
        // Each module is looked for by its own name.
        QCOMPARE(QString::fromStdString(caminho_modulo(bin, modulo_exportar::ARQUIVO)),
                 QDir::cleanPath(QDir(bin).filePath(
                     QStringLiteral(QUINZOLA_MODULOS_DESDE_BIN "/quinzola-exportar.so"))));
    }
};

QTEST_GUILESS_MAIN(TesteModulos)
#include "tst_modulos.moc"
