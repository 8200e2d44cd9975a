// The secure connection: the server's certificate and name verified, a chain sent without its
// intermediate completed from the address its certificate names, and a wrong clock named.

#include "alocacao_impossivel.h"
#include "fonte_https_comum.h"

#include <QDateTime>
#include <QtTest>

class TesteCertificados : public FixturaFonteHttps {
    Q_OBJECT

private slots:
    void initTestCase() { preparar(true, true); }
    void cleanup() { conferir_mensagens(); }
    void tls_data();
    void tls();
    void tls_redirecionamento_para_http();
    void padroes();
    void intermediario_data();
    void intermediario();
    void intermediario_cancelado();
    void intermediario_sem_memoria();
    void certificados_ilegiveis();
    void parada_no_segundo_pedido();
    void relogio_errado_data();
    void relogio_errado();
};

void TesteCertificados::tls_data() {
    QTest::addColumn<bool>("confiar");
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<bool>("sucesso");
    QTest::newRow("autoassinado, sem âncora") << false << QByteArray("127.0.0.1") << false;
    QTest::newRow("autoassinado como âncora") << true << QByteArray("127.0.0.1") << true;
    QTest::newRow("âncora certa, nome errado") << true << QByteArray("localhost") << false;
}

void TesteCertificados::tls() {
    QFETCH(bool, confiar);
    QFETCH(QByteArray, host);
    QFETCH(bool, sucesso);
    auto servidor = servidor_tls();
    QVERIFY(servidor->ouvir());
    const QByteArray resposta = resposta_http(200, planilha_);
    servidor->responder([&](const Pedido&) { return fixa(resposta); });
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
        QVERIFY(servidor->pedidos().isEmpty());
        // A certificate failure is not tried again.
        QCOMPARE(servidor->apertos(), 1);
    }
}

void TesteCertificados::tls_redirecionamento_para_http() {
    ServidorLocal inseguro;
    QVERIFY(inseguro.ouvir());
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
    QCOMPARE(inseguro.conexoes(), 0);
}

// What the program runs with, as behaviour rather than as numbers: a plain http address is
// refused before any connection; a chain sent without its intermediate is completed from the
// address its certificate names, over http, with an intermediate of up to 64 KB, and that
// address is waited for longer than a second. (The retry policy's defaults: tst_repeticao.)
void TesteCertificados::padroes() {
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
        pem.append(tamanho - pem.size(), '\n');
        return resposta_http(200, pem);
    };
    for (const qsizetype tamanho : {qsizetype(64 * 1024), qsizetype(64 * 1024 + 1)}) {
        const QByteArray resposta_aia = intermediario_de(tamanho);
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
    const qsizetype antes = aia_->pedidos().size();
    auto servidor = servidor_tls(folha_, chave_folha_);
    QVERIFY(servidor->ouvir());
    FonteHttps fonte(opcoes_do_programa(*servidor));
    std::stop_source parar;
    Chamada chamada(fonte, parar.get_token());
    while (aia_->pedidos().size() == antes && !chamada.pronta()) {
        QTest::qWait(5);
    }
    QTest::qWait(1000);
    QVERIFY(!chamada.pronta());
    parar.request_stop();
    const Desfecho d = chamada.esperar();
    QVERIFY2(d.parada, qPrintable(d.erro));
}

namespace {

const QByteArray CALADO = "<calado>";

} // namespace

void TesteCertificados::intermediario_data() {
    QTest::addColumn<bool>("aia_https");
    QTest::addColumn<bool>("completar");
    QTest::addColumn<QByteArray>("resposta_aia");
    QTest::addColumn<int>("tempo_aia_ms");
    QTest::addColumn<QList<QByteArray>>("passos");
    QTest::addColumn<bool>("sucesso");
    QTest::addColumn<int>("pedidos_aia");
    QTest::addColumn<int>("pedidos");
    QTest::addColumn<QStringList>("mensagem");
    const QSslCertificate intermediario(intermediario_pem_, QSsl::Pem);
    const QByteArray der =
        resposta_http(200, intermediario.toDer(), {"Content-Type: application/pkix-cert"});
    const QByteArray planilha = resposta_http(200, planilha_);
    const QList<QByteArray> so_planilha{planilha};
    const QStringList nao_confiavel{
        "o servidor de resultados enviou um certificado de segurança incompleto, e ",
        "; tente mais tarde."};
    QByteArray grande(70 * 1024, '\0');
    for (qsizetype i = 0; i < grande.size(); ++i) {
        grande[i] = static_cast<char>(i * 7919 % 251);
    }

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
    QTest::newRow("intermediário certo, depois 503 e planilha")
        << false << true << der << 0 << QList<QByteArray>{resposta_http(503, {}), planilha} << true
        << 1 << 2 << QStringList();
    QTest::newRow("AC feita em casa")
        << false << true << resposta_http(200, feita_em_casa_pem_) << 0 << so_planilha << false << 1
        << 0 << nao_confiavel + QStringList{"não vem de uma fonte confiável"};
    QTest::newRow("emissor que não é autoridade")
        << false << true << resposta_http(200, nao_ca_pem_) << 0 << so_planilha << false << 1 << 0
        << nao_confiavel + QStringList{"o que veio para completá-lo não serve para isso"};
    QTest::newRow("a própria folha")
        << false << true << resposta_http(200, folha_.toDer()) << 0 << so_planilha << false << 1
        << 0 << nao_confiavel + QStringList{"não é a parte que falta"};
    QTest::newRow("página HTML") << false << true
                                 << resposta_http(200, PAGINA_HTML, {"Content-Type: text/html"})
                                 << 0 << so_planilha << false << 1 << 0 << nao_confiavel;
    QTest::newRow("404") << false << true << resposta_http(404, {}) << 0 << so_planilha << false
                         << 1 << 0
                         << nao_confiavel + QStringList{"respondeu com um erro (status 404)"};
    // The connection drops before the body's announced length arrived: libcurl's 18.
    QTest::newRow("conexão cai no meio")
        << false << true << der.left(der.size() - 100) << 0 << so_planilha << false << 1 << 0
        << nao_confiavel + QStringList{"não foi possível baixar o que falta nele (código 18)"};
    QTest::newRow("endereço calado")
        << false << true << CALADO << 1000 << so_planilha << false << 1 << 0
        << nao_confiavel + QStringList{"indicado para completá-lo não respondeu a tempo"};
    QTest::newRow("grande demais, com tamanho")
        << false << true << resposta_http(200, grande) << 0 << so_planilha << false << 1 << 0
        << nao_confiavel + QStringList{"grande demais (mais de 64 KB)"};
    QTest::newRow("grande demais, sem tamanho")
        << false << true << resposta_http(200, grande, {}, false) << 0 << so_planilha << false << 1
        << 0 << nao_confiavel + QStringList{"grande demais (mais de 64 KB)"};
}

void TesteCertificados::intermediario() {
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
    QCOMPARE(aia.pedidos().size() - antes, qsizetype(pedidos_aia));
    QCOMPARE(servidor->pedidos().size(), pedidos);
    if (pedidos_aia > 0) {
        const Pedido& p = aia.pedidos().last();
        QCOMPARE(p.metodo, QByteArray("GET"));
        QCOMPARE(p.caminho, QByteArray("/intermediario.cer"));
    }
}

void TesteCertificados::intermediario_cancelado() {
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
    while (aia_->pedidos().size() == antes && !chamada.pronta()) {
        QTest::qWait(5);
    }
    QVERIFY(!chamada.pronta());
    parar.request_stop();
    const Desfecho d = chamada.esperar();
    QVERIFY(!d.tabela.has_value());
    QVERIFY2(d.parada, qPrintable(d.erro));
    QVERIFY(d.erro.isEmpty());
    QVERIFY(servidor->pedidos().isEmpty());
}

// Memory running out while the intermediate arrives is said as such, not as a failed download.
void TesteCertificados::intermediario_sem_memoria() {
    const QSslCertificate intermediario(intermediario_pem_, QSsl::Pem);
    // Without a length, the buffer is sized to the cap at the first byte.
    const QByteArray der = resposta_http(200, intermediario.toDer(), {}, false);
    aia_->responder([der](const Pedido&) { return fixa(der); });
    auto servidor = servidor_tls(folha_, chave_folha_);
    QVERIFY(servidor->ouvir());
    servidor->responder([&](const Pedido&) { return fixa(resposta_http(200, planilha_)); });
    OpcoesTransporte o;
    o.url = servidor->url("/resultados", "https").toStdString();
    o.arquivo_ca = arquivo_raiz_.toStdString();
    o.completar_cadeia = true;
    o.permitir_http_local = true;
    o.max_intermediario = ALOCACAO_IMPOSSIVEL;
    FonteHttps fonte(o);

    const Desfecho d = executar(fonte);
    QVERIFY(!d.tabela.has_value());
    QVERIFY(!d.outra_excecao);
    QVERIFY(!d.parada);
    QVERIFY2(d.erro.contains(QString::fromUtf8(
                 "memória insuficiente para ler o histórico; feche outros programas e tente de "
                 "novo.")),
             qPrintable(d.erro));
    QVERIFY(servidor->pedidos().isEmpty());
}

// The trusted certificates cannot be read: the player is told so, and nothing is asked.
void TesteCertificados::certificados_ilegiveis() {
    auto servidor = servidor_tls(folha_, chave_folha_);
    QVERIFY(servidor->ouvir());
    servidor->responder([&](const Pedido&) { return fixa(resposta_http(200, planilha_)); });
    OpcoesTransporte o;
    o.url = servidor->url("/resultados", "https").toStdString();
    o.arquivo_ca = (pasta_.path() + "/nenhum.pem").toStdString();
    o.permitir_http_local = true;
    FonteHttps fonte(o);

    const Desfecho d = executar(fonte);
    QVERIFY(!d.tabela.has_value());
    QVERIFY(!d.outra_excecao);
    QVERIFY2(d.erro.startsWith(QString::fromUtf8(
                 "os certificados de segurança deste computador não puderam ser lidos; atualize "
                 "o sistema e tente de novo")),
             qPrintable(d.erro));
    QVERIFY(servidor->pedidos().isEmpty());
}

void TesteCertificados::relogio_errado_data() {
    QTest::addColumn<bool>("futura");
    QTest::newRow("ainda não vale") << true;
    QTest::newRow("vencida") << false;
}

// A certificate out of its dates by this computer's clock: the clock is named, not the
// certificate, and it is not tried again.
void TesteCertificados::relogio_errado() {
    QFETCH(bool, futura);
    auto servidor = servidor_tls(futura ? futura_ : vencida_, chave_folha_);
    QVERIFY(servidor->ouvir());
    const QByteArray resposta = resposta_http(200, planilha_);
    servidor->responder([&](const Pedido&) { return fixa(resposta); });
    OpcoesTransporte o;
    o.url = servidor->url("/resultados", "https").toStdString();
    o.arquivo_ca = arquivo_raiz_.toStdString();
    FonteHttps fonte(o);

    const QString antes = QDateTime::currentDateTime().toString("dd/MM/yyyy hh:mm");
    const Desfecho d = executar(fonte);
    const QString depois = QDateTime::currentDateTime().toString("dd/MM/yyyy hh:mm");
    QVERIFY(!d.tabela.has_value());
    QVERIFY2(d.erro == "a data ou a hora deste computador parece errada (ele marca " + antes +
                           "); acerte o relógio e tente de novo." ||
                 d.erro == "a data ou a hora deste computador parece errada (ele marca " + depois +
                               "); acerte o relógio e tente de novo.",
             qPrintable(d.erro));
    QVERIFY(servidor->pedidos().isEmpty());
    QCOMPARE(servidor->apertos(), 1);
}

// The intermediate fetched, the second request goes out and the server stays silent: a stop
// then is a stop, as during the first.
void TesteCertificados::parada_no_segundo_pedido() {
    const QByteArray der =
        resposta_http(200, QSslCertificate(intermediario_pem_, QSsl::Pem).toDer());
    aia_->responder([der](const Pedido&) { return fixa(der); });
    auto servidor = servidor_tls(folha_, chave_folha_);
    QVERIFY(servidor->ouvir());
    servidor->responder([](const Pedido&) { return fixa({}, false); });
    OpcoesTransporte o;
    o.url = servidor->url("/resultados", "https").toStdString();
    o.arquivo_ca = arquivo_raiz_.toStdString();
    o.permitir_http_local = true;
    FonteHttps fonte(o);
    std::stop_source parar;

    Chamada chamada(fonte, parar.get_token());
    // The first handshake fails for the missing intermediate: the request seen is the second.
    while (servidor->pedidos().isEmpty() && !chamada.pronta()) {
        QTest::qWait(5);
    }
    QVERIFY(!chamada.pronta());
    parar.request_stop();
    const Desfecho d = chamada.esperar();
    QVERIFY(!d.tabela.has_value());
    QVERIFY2(d.parada, qPrintable(d.erro));
    QVERIFY(d.erro.isEmpty());
    QCOMPARE(servidor->apertos(), 2);
}

QTEST_GUILESS_MAIN(TesteCertificados)

#include "tst_certificados.moc"
