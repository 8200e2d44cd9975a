// The HTTPS source and the writers opened from their one module at first use: a whole load
// through it from a local TLS server, both files saved through it, every way it can be missing or
// wrong, each ending in the player's text, and every place it is never opened from.
#include "app/modulo.h"
#include "app/textos.h"
#include "como_usuario_comum.h"
#include "export/exportar.h"
#include "modulo/modulo.h"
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

#include <sys/stat.h>
#include <unistd.h>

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

// The folder the module is built in.
QString pasta_do_modulo() {
    return QFileInfo(QStringLiteral(QUINZOLA_MODULO_TESTE)).absolutePath();
}

std::shared_ptr<Modulo> modulo_em(const QString& pasta,
                                  const std::string& versao = QUINZOLA_VERSAO) {
    return std::make_shared<Modulo>(pasta, versao);
}

bool mudar_modo(const QString& caminho, unsigned modo) {
    return ::chmod(QFile::encodeName(caminho).constData(), static_cast<mode_t>(modo)) == 0;
}

bool mudar_dono(const QString& caminho, unsigned uid) {
    return ::lchown(QFile::encodeName(caminho).constData(), uid, 0) == 0;
}

// `arquivo` as `pasta`/quinzola-modulo.so, the folders made as needed.
bool plantar(const QString& arquivo, const QString& pasta) {
    const QString destino = QDir(pasta).filePath(modulo::ARQUIVO);
    return QDir().mkpath(pasta) && QFile::copy(arquivo, destino) && mudar_modo(destino, 0644);
}

// Where the planted module leaves its mark when it is opened (modulo_plantado.cpp).
constexpr const char* MARCA = "QUINZOLA_MARCA_PLANTADO";

// Asks a module in `pasta` for its entry points with the planted module's mark armed: whether
// it was opened, and the player's text the refusal gave.
struct Abertura {
    bool aberto = false;
    std::string texto;
};

Abertura abrir_plantado(const QString& pasta, const QString& marca) {
    QFile::remove(marca);
    qputenv(MARCA, QFile::encodeName(marca));
    Abertura abertura;
    GravadorDoModulo gravador(modulo_em(pasta));
    try {
        gravador.salvar_lista_pdf(QDir(QDir::tempPath()).filePath("nunca.pdf").toStdString(),
                                  {{1, 2, 3}});
        abertura.texto = "saved";
    } catch (const ErroGravacao& e) {
        abertura.texto = e.what();
    }
    abertura.aberto = QFileInfo::exists(marca);
    return abertura;
}

} // namespace

class TesteModulo : public QObject {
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

        FonteDoModulo fonte(modulo_em(pasta_do_modulo()), servidor.url("/", "https").toStdString(),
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
        FonteDoModulo fonte(modulo_em(pasta_do_modulo()), "http://127.0.0.1:9/");
        const Desfecho desfecho = buscar(fonte);
        QVERIFY2(desfecho.erro.find("não é https") != std::string::npos, desfecho.erro.c_str());
    }

    void modulo_recusado_data() {
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<QString>("versao");
        QTest::addColumn<bool>("outra_versao");
        QTest::newRow("no file") << "" << QUINZOLA_VERSAO << false;
        QTest::newRow("not a library") << "texto" << QUINZOLA_VERSAO << false;
        QTest::newRow("no entry points")
            << QUINZOLA_MODULO_SEM_ENTRADAS_TESTE << QUINZOLA_VERSAO << false;
        QTest::newRow("no source entry")
            << QUINZOLA_MODULO_SEM_FONTE_TESTE << QUINZOLA_VERSAO << false;
        // Refused when opened: found missing at the first call, it would end the process.
        QTest::newRow("a function missing")
            << QUINZOLA_MODULO_SIMBOLO_AUSENTE_TESTE << QUINZOLA_VERSAO << false;
        QTest::newRow("another version") << QUINZOLA_MODULO_TESTE << "0.0.1-outra" << true;
    }

    // Nothing the player cannot act on: each ends in the Portuguese text that says to reinstall,
    // the same for a failed load and a failed save.
    void modulo_recusado() {
        QFETCH(QString, arquivo);
        QFETCH(QString, versao);
        QFETCH(bool, outra_versao);
        QTemporaryDir pasta;
        if (arquivo == "texto") {
            QFile lixo(pasta.filePath(modulo::ARQUIVO));
            QVERIFY(lixo.open(QIODevice::WriteOnly) && lixo.write("não sou uma biblioteca\n") > 0);
        } else if (!arquivo.isEmpty()) {
            QVERIFY(plantar(arquivo, pasta.path()));
        }
        const auto modulo = modulo_em(pasta.path(), versao.toStdString());
        const std::string esperado =
            outra_versao ? textos::MODULO_OUTRA_VERSAO : textos::MODULO_AUSENTE;

        FonteDoModulo fonte(modulo, "https://127.0.0.1:9/");
        QCOMPARE(buscar(fonte).erro, esperado);
        // Asked again, it fails the same way rather than crash on a half-open module.
        QCOMPARE(buscar(fonte).erro, esperado);

        GravadorDoModulo gravador(modulo);
        const auto destino = std::filesystem::path(pasta_.filePath("recusado.pdf").toStdString());
        for (int vez = 0; vez < 2; ++vez) {
            try {
                gravador.salvar_lista_pdf(destino, {{1, 2, 3}});
                QFAIL("saved through a refused module");
            } catch (const ErroGravacao& e) {
                QCOMPARE(std::string(e.what()), esperado);
            }
        }
        QVERIFY(!std::filesystem::exists(destino));
    }

    // A module that finds no memory for its source: the load fails as out of memory, and asked
    // again, the same, never a call through nothing.
    void fonte_sem_memoria_no_modulo() {
        QTemporaryDir pasta;
        QVERIFY(plantar(QUINZOLA_MODULO_FONTE_NULA_TESTE, pasta.path()));
        FonteDoModulo fonte(modulo_em(pasta.path()), "https://127.0.0.1:9/");
        for (int vez = 0; vez < 2; ++vez) {
            QVERIFY_THROWS_EXCEPTION(std::bad_alloc, fonte.buscar_historico(ID_JOGO, {}));
        }
    }

    // Both files through the module, and a writer's own failure through it intact.
    void grava_pelo_modulo() {
        GravadorDoModulo gravador(modulo_em(pasta_do_modulo()));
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

    // The source and the writers share one module, opened and checked once: once the first load
    // opened it, a save goes through it even with the file gone.
    void um_modulo_para_os_dois() {
        QTemporaryDir pasta;
        QVERIFY(plantar(QUINZOLA_MODULO_TESTE, pasta.path()));
        const auto modulo = modulo_em(pasta.path());
        FonteDoModulo fonte(modulo, "http://127.0.0.1:9/");
        QVERIFY(buscar(fonte).erro.find("não é https") != std::string::npos);
        QVERIFY(QFile::remove(pasta.filePath(modulo::ARQUIVO)));
        GravadorDoModulo gravador(modulo);
        const QString pdf = pasta_.filePath("um.pdf");
        gravador.salvar_lista_pdf(pdf.toStdString(),
                                  {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}});
        QVERIFY(QFileInfo(pdf).size() > 0);
        // Another module object looks again, and finds nothing.
        GravadorDoModulo outro(modulo_em(pasta.path()));
        QVERIFY_THROWS_EXCEPTION(ErroGravacao, outro.salvar_lista_pdf(pdf.toStdString(), {{1}}));
    }

    // A module put in place after a failed load is used by the next one.
    void tenta_de_novo_depois_de_falhar() {
        const QString depois = pasta_.filePath("depois");
        FonteDoModulo fonte(modulo_em(depois), "http://127.0.0.1:9/");
        QCOMPARE(buscar(fonte).erro, std::string(textos::MODULO_AUSENTE));
        QVERIFY(plantar(QUINZOLA_MODULO_TESTE, depois));
        const Desfecho desfecho = buscar(fonte);
        QVERIFY2(desfecho.erro.find("não é https") != std::string::npos, desfecho.erro.c_str());
    }

    void nunca_aberto_data() {
        QTest::addColumn<QString>("pedida");
        QTest::addColumn<QString>("plantada");
        QTest::addColumn<int>("modo_pasta");
        QTest::addColumn<int>("modo_acima");
        QTest::addColumn<int>("modo_arquivo");
        QTest::addColumn<bool>("aberto");
        // The folder asked for and the one the module is planted in, relative to a fresh folder
        // that is also the current one; that folder's mode, its parent's and the file's.
        // A trusted place opens it, which shows the mark can be seen.
        QTest::newRow("a trusted folder") << "@/acima/pasta"
                                          << "acima/pasta" << 0755 << 0755 << 0644 << true;
        QTest::newRow("a sticky shared folder above")
            << "@/acima/pasta"
            << "acima/pasta" << 0755 << 01777 << 0644 << true;
        QTest::newRow("the current folder") << "."
                                            << "" << 0755 << 0755 << 0644 << false;
        QTest::newRow("an empty folder") << ""
                                         << "" << 0755 << 0755 << 0644 << false;
        QTest::newRow("a relative folder") << "acima/pasta"
                                           << "acima/pasta" << 0755 << 0755 << 0644 << false;
        QTest::newRow("a world-writable parent") << "@/acima/pasta"
                                                 << "acima/pasta" << 0755 << 0777 << 0644 << false;
        QTest::newRow("a group-writable parent") << "@/acima/pasta"
                                                 << "acima/pasta" << 0755 << 0775 << 0644 << false;
        QTest::newRow("a world-writable folder") << "@/acima/pasta"
                                                 << "acima/pasta" << 0777 << 0755 << 0644 << false;
        QTest::newRow("a sticky shared folder of its own")
            << "@/acima/pasta"
            << "acima/pasta" << 01777 << 0755 << 0644 << false;
        QTest::newRow("a group-writable module") << "@/acima/pasta"
                                                 << "acima/pasta" << 0755 << 0755 << 0664 << false;
        QTest::newRow("a world-writable module") << "@/acima/pasta"
                                                 << "acima/pasta" << 0755 << 0755 << 0646 << false;
        // Through a link in a trusted folder, to a module in a world-writable one.
        QTest::newRow("a link to an open folder") << "@/ligada"
                                                  << "acima/pasta" << 0755 << 0777 << 0644 << false;
    }

    // A module planted where the program must not trust it is never opened: not even its
    // constructors run. Each refusal is the player's "reinstale" text.
    void nunca_aberto() {
        QFETCH(QString, pedida);
        QFETCH(QString, plantada);
        QFETCH(int, modo_pasta);
        QFETCH(int, modo_acima);
        QFETCH(int, modo_arquivo);
        QFETCH(bool, aberto);
        QTemporaryDir base;
        QVERIFY(base.isValid());
        const QString atual = QDir::currentPath();
        QVERIFY(QDir::setCurrent(base.path()));
        const auto voltar = qScopeGuard([&atual] { QDir::setCurrent(atual); });
        const QString pasta = plantada.isEmpty() ? base.path() : base.filePath(plantada);
        QVERIFY(plantar(QUINZOLA_MODULO_PLANTADO_TESTE, pasta));
        QVERIFY(mudar_modo(QDir(pasta).filePath(modulo::ARQUIVO), unsigned(modo_arquivo)));
        QVERIFY(mudar_modo(pasta, unsigned(modo_pasta)));
        if (!plantada.isEmpty()) {
            QVERIFY(mudar_modo(QFileInfo(pasta).absolutePath(), unsigned(modo_acima)));
        }
        if (pedida == "@/ligada") {
            QVERIFY(QDir().mkpath(base.filePath("ligada")));
            QVERIFY(QFile::link(QDir(pasta).filePath(modulo::ARQUIVO),
                                base.filePath("ligada/quinzola-modulo.so")));
        }
        const QString pedida_real = QString(pedida).replace("@", base.path());

        const Abertura abertura = abrir_plantado(pedida_real, base.filePath("marca"));
        QCOMPARE(abertura.aberto, aberto);
        // Opened or not, a module with no entry points is refused in the same words.
        QCOMPARE(abertura.texto, std::string(textos::MODULO_AUSENTE));
    }

    void de_outro_usuario_data() {
        QTest::addColumn<int>("dono_arquivo");
        QTest::addColumn<int>("dono_pasta");
        QTest::addColumn<int>("dono_acima");
        QTest::addColumn<bool>("aberto");
        // -1: the ordinary user the case runs as; 0: root; anything else: a third user.
        QTest::newRow("root's module in root's folders") << 0 << 0 << 0 << true;
        QTest::newRow("the user's own module and folders") << -1 << -1 << -1 << true;
        QTest::newRow("root's module in the user's folder") << 0 << -1 << -1 << true;
        QTest::newRow("a third user's module") << 54321 << 0 << 0 << false;
        QTest::newRow("a third user's folder") << 0 << 54321 << 0 << false;
        QTest::newRow("a third user's folder above") << 0 << 0 << 54321 << false;
    }

    // As an ordinary user: root's files and the user's own are trusted, anyone else's never.
    void de_outro_usuario() {
        QFETCH(int, dono_arquivo);
        QFETCH(int, dono_pasta);
        QFETCH(int, dono_acima);
        QFETCH(bool, aberto);
        COMO_USUARIO_COMUM_PREPARANDO(([=](const QString& preparada, unsigned uid, unsigned) {
            const auto dono = [uid](int quem) { return quem < 0 ? uid : unsigned(quem); };
            const QString acima = preparada + "/acima";
            const QString pasta = acima + "/pasta";
            return plantar(QUINZOLA_MODULO_PLANTADO_TESTE, pasta) &&
                   mudar_dono(QDir(pasta).filePath(modulo::ARQUIVO), dono(dono_arquivo)) &&
                   mudar_dono(pasta, dono(dono_pasta)) && mudar_dono(acima, dono(dono_acima));
        }));
        const QString preparada = qEnvironmentVariable(apoio::PASTA_PREPARADA);
        if (preparada.isEmpty()) {
            QSKIP("only root can give files to other users; this case runs when the suite runs "
                  "as root");
        }
        QVERIFY(::geteuid() != 0);
        const Abertura abertura =
            abrir_plantado(preparada + "/acima/pasta", QDir(QDir::tempPath()).filePath("marca"));
        QCOMPARE(abertura.aberto, aberto);
        QCOMPARE(abertura.texto, std::string(textos::MODULO_AUSENTE));
    }
};

QTEST_GUILESS_MAIN(TesteModulo)
#include "tst_modulo.moc"
