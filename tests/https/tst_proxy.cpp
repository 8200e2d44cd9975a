// Through the proxy the system names, the test's own CONNECT proxy standing in for a company's.

#include "fonte_https_comum.h"

#include <QtTest>

class TesteProxy : public FixturaFonteHttps {
    Q_OBJECT

private slots:
    void initTestCase() { preparar(true); }
    void cleanup() { conferir_mensagens(); }
    void proxy_data();
    void proxy();
    void proxy_fora_do_ar();
    void proxy_do_ambiente_data();
    void proxy_do_ambiente();
    void direto_apesar_do_ambiente();
    void tempo_esgotado_depois_do_tunel();
    void proxy_calado();
};

void TesteProxy::proxy_data() {
    QTest::addColumn<int>("modo");
    // The test's CA as the anchor, or none, so that the server behind the tunnel is untrusted.
    QTest::addColumn<bool>("confiavel");
    QTest::addColumn<bool>("credenciais_do_sistema");
    // "usuário:senha" written in the proxy's address, or nothing.
    QTest::addColumn<QByteArray>("usuario_e_senha");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<int>("pedidos_ao_servidor");
    const QByteArray nenhum;
    const QByteArray alice = "alice:segredo";
    QTest::newRow("túnel") << int(ProxyLocal::Modo::TUNEL) << true << false << nenhum << "" << 1;
    QTest::newRow("túnel, usuário e senha no endereço")
        << int(ProxyLocal::Modo::TUNEL) << true << false << alice << "" << 1;
    QTest::newRow("túnel, certificado não confiável")
        << int(ProxyLocal::Modo::TUNEL) << false << false << nenhum
        << "o certificado de segurança do servidor de resultados não é confiável" << 0;
    QTest::newRow("pede senha")
        << int(ProxyLocal::Modo::PEDE_SENHA) << true << false << nenhum
        << "o proxy 127.0.0.1:%1 pediu usuário e senha, que o Quinzola não sabe informar; peça "
           "ajuda ao responsável pela rede ou use outra conexão."
        << 0;
    QTest::newRow("pede senha, credenciais do sistema recusadas")
        << int(ProxyLocal::Modo::PEDE_SENHA) << true << true << nenhum
        << "o proxy 127.0.0.1:%1 pediu usuário e senha" << 0;
    // Sent, and refused: the address's own, not a request the program cannot answer.
    QTest::newRow("pede senha, usuário e senha do endereço recusados")
        << int(ProxyLocal::Modo::PEDE_SENHA) << true << false << alice
        << "o proxy 127.0.0.1:%1 recusou o usuário e a senha que estão no endereço dele; "
           "confira-os nas configurações de proxy do sistema."
        << 0;
    QTest::newRow("recusa") << int(ProxyLocal::Modo::RECUSA) << true << false << nenhum
                            << "o proxy 127.0.0.1:%1 recusou a conexão" << 0;
}

// Through the proxy the system names: only the tunnel changes, and TLS is still verified end to
// end inside it.
void TesteProxy::proxy() {
    QFETCH(int, modo);
    QFETCH(bool, confiavel);
    QFETCH(bool, credenciais_do_sistema);
    QFETCH(QByteArray, usuario_e_senha);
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
    const std::string url_proxy =
        usuario_e_senha.isEmpty()
            ? proxy.url().toStdString()
            : ("http://" + usuario_e_senha + "@127.0.0.1:" + QByteArray::number(proxy.porta()))
                  .toStdString();
    std::vector<std::string> perguntados;
    o.proxy = [&](const std::string& url) {
        perguntados.push_back(url);
        return std::optional<ProxyEscolhido>(ProxyEscolhido{url_proxy, credenciais_do_sistema});
    };
    int esperas = 0;
    o.ao_esperar = [&](std::chrono::milliseconds) { ++esperas; };
    FonteHttps fonte(o);

    const Desfecho d = executar(fonte);
    const QByteArray connect = "CONNECT 127.0.0.1:" + QByteArray::number(servidor->porta());
    QVERIFY(!proxy.pedidos().isEmpty());
    QVERIFY2(proxy.pedidos().first().startsWith(connect), proxy.pedidos().first().constData());
    QVERIFY(!perguntados.empty());
    QCOMPARE(QString::fromStdString(perguntados.front()), QString::fromStdString(o.url));
    if (mensagem.isEmpty()) {
        QVERIFY2(d.tabela.has_value(), qPrintable(d.erro));
        conferir_tabela(*d.tabela);
    } else {
        QVERIFY(!d.tabela.has_value());
        const QString esperada = mensagem.contains("%1") ? mensagem.arg(proxy.porta()) : mensagem;
        QVERIFY2(d.erro.startsWith(esperada), qPrintable(d.erro));
        QVERIFY2(!d.erro.contains("alice") && !d.erro.contains("segredo"), qPrintable(d.erro));
        // A refusal, the proxy's as the server's, is not tried again.
        QCOMPARE(esperas, 0);
    }
    QCOMPARE(servidor->pedidos().size(), pedidos_ao_servidor);
    // The system's credentials are offered only when the system's choice asks for them, and
    // never a password of the program's own.
    if (credenciais_do_sistema) {
        QVERIFY(!proxy.autorizacoes().isEmpty());
        for (const QByteArray& a : proxy.autorizacoes()) {
            QVERIFY2(a.startsWith("NTLM ") || a.startsWith("Negotiate "), a.constData());
        }
    } else if (!usuario_e_senha.isEmpty()) {
        QVERIFY(!proxy.autorizacoes().isEmpty());
        for (const QByteArray& a : proxy.autorizacoes()) {
            QCOMPARE(a, "Basic " + usuario_e_senha.toBase64());
        }
    } else {
        QVERIFY(proxy.autorizacoes().isEmpty());
    }
}

void TesteProxy::proxy_fora_do_ar() {
    quint16 porta = 0;
    {
        ProxyLocal fechado;
        QVERIFY(fechado.ouvir());
        porta = fechado.porta();
    }
    OpcoesTransporte o;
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

void TesteProxy::proxy_do_ambiente_data() {
    QTest::addColumn<QByteArray>("variavel");
    QTest::newRow("https_proxy") << QByteArray("https_proxy");
    // libproxy, as the desktop, takes the http proxy for every scheme when no other is named;
    // libcurl alone would go directly.
    QTest::newRow("só http_proxy") << QByteArray("http_proxy");
}

// With no seam, the system's own answer: libproxy reads the environment as the desktop would.
void TesteProxy::proxy_do_ambiente() {
    QFETCH(QByteArray, variavel);
    auto servidor = servidor_tls();
    QVERIFY(servidor->ouvir());
    const QByteArray resposta = resposta_http(200, planilha_, {TIPO_PLANILHA});
    servidor->responder([&](const Pedido&) { return fixa(resposta); });
    ProxyLocal proxy;
    QVERIFY(proxy.ouvir());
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
    qunsetenv(variavel.constData());
    qputenv("no_proxy", sem_proxy);
    qputenv("NO_PROXY", sem_proxy_maiusculo);
    QVERIFY2(d.tabela.has_value(), qPrintable(d.erro));
    QCOMPARE(proxy.pedidos().size(), 1);
    QVERIFY2(proxy.pedidos().first().startsWith("CONNECT 127.0.0.1:"),
             proxy.pedidos().first().constData());
}

// The system sent the address directly: libcurl's own reading of the environment must not
// route it through https_proxy after all.
void TesteProxy::direto_apesar_do_ambiente() {
    auto servidor = servidor_tls();
    QVERIFY(servidor->ouvir());
    const QByteArray resposta = resposta_http(200, planilha_, {TIPO_PLANILHA});
    servidor->responder([&](const Pedido&) { return fixa(resposta); });
    ProxyLocal proxy;
    QVERIFY(proxy.ouvir());
    const QByteArray sem_proxy = qgetenv("no_proxy");
    const QByteArray sem_proxy_maiusculo = qgetenv("NO_PROXY");
    qunsetenv("no_proxy");
    qunsetenv("NO_PROXY");
    qputenv("https_proxy", proxy.url());
    OpcoesTransporte o;
    o.url = servidor->url("/resultados", "https").toStdString();
    o.arquivo_ca = arquivo_certificado_.toStdString();
    o.proxy = [](const std::string&) { return std::optional<ProxyEscolhido>(ProxyEscolhido{}); };
    FonteHttps fonte(o);

    const Desfecho d = executar(fonte);
    qunsetenv("https_proxy");
    qputenv("no_proxy", sem_proxy);
    qputenv("NO_PROXY", sem_proxy_maiusculo);
    QVERIFY2(d.tabela.has_value(), qPrintable(d.erro));
    QVERIFY(proxy.pedidos().isEmpty());
    QCOMPARE(servidor->pedidos().size(), 1);
}

// The proxy made the tunnel, and the server behind it stayed silent: the server is named, not
// the proxy, which worked.
void TesteProxy::tempo_esgotado_depois_do_tunel() {
    auto servidor = servidor_tls();
    QVERIFY(servidor->ouvir());
    servidor->responder([](const Pedido&) { return fixa({}, false); });
    ProxyLocal proxy;
    QVERIFY(proxy.ouvir());
    OpcoesTransporte o;
    o.url = servidor->url("/resultados", "https").toStdString();
    o.arquivo_ca = arquivo_certificado_.toStdString();
    o.tempo_total_s = 1;
    const std::string url_proxy = proxy.url().toStdString();
    o.proxy = [&](const std::string&) {
        return std::optional<ProxyEscolhido>(ProxyEscolhido{url_proxy, false});
    };
    FonteHttps fonte(o);

    const Desfecho d = executar(fonte);
    QVERIFY(!d.tabela.has_value());
    QVERIFY2(d.erro.startsWith("o servidor de resultados não respondeu a tempo"),
             qPrintable(d.erro));
    QCOMPARE(proxy.pedidos().size(), 1);
    QCOMPARE(servidor->pedidos().size(), 1);
}

// A proxy that takes the connection and never makes the tunnel is the proxy's fault, not the
// server's, which was never reached.
void TesteProxy::proxy_calado() {
    ProxyLocal proxy(ProxyLocal::Modo::CALADO);
    QVERIFY(proxy.ouvir());
    OpcoesTransporte o;
    o.url = "https://127.0.0.1:9/resultados";
    o.tempo_total_s = 1;
    const std::string url_proxy = proxy.url().toStdString();
    o.proxy = [&](const std::string&) {
        return std::optional<ProxyEscolhido>(ProxyEscolhido{url_proxy, false});
    };
    FonteHttps fonte(o);

    const Desfecho d = executar(fonte);
    QVERIFY(!d.tabela.has_value());
    QVERIFY2(
        d.erro.startsWith(QStringLiteral("o proxy 127.0.0.1:%1 não atendeu").arg(proxy.porta())),
        qPrintable(d.erro));
    QCOMPARE(proxy.pedidos().size(), 1);
}

QTEST_GUILESS_MAIN(TesteProxy)

#include "tst_proxy.moc"
