// Tries made again: which failures a second request may mend, resets and answers cut short
// (directly and over TLS), the waits between tries and the whole load's time.

#include "fonte_https_comum.h"

#include <QTcpServer>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class TesteTentativas : public FixturaFonteHttps {
    Q_OBJECT

private slots:
    void initTestCase() { preparar(true); }
    void cleanup() { conferir_mensagens(); }
    void corpo_truncado_data();
    void corpo_truncado();
    void porta_recusada();
    void conexao_sem_resposta();
    void tls_conexao_derrubada_data();
    void tls_conexao_derrubada();
    void repeticoes_data();
    void repeticoes();
    void retry_after_data();
    void retry_after();
    void espera_interrompida_data();
    void espera_interrompida();
    void limite_total();
    void prazo_da_carga_inteira();
    void tls_derrubada_no_meio_data();
    void tls_derrubada_no_meio();
    void resposta_cortada_data();
    void resposta_cortada();
};

void TesteTentativas::corpo_truncado_data() {
    QTest::addColumn<QByteArray>("resposta");
    const QByteArray inteira = resposta_http(200, planilha_);
    QTest::newRow("tamanho maior que o enviado") << inteira.left(inteira.size() - 1000);
    const QByteArray pedacos = resposta_em_pedacos(planilha_, false);
    QTest::newRow("pedaços sem o último") << pedacos.left(pedacos.size() / 2);
}

void TesteTentativas::corpo_truncado() {
    QFETCH(QByteArray, resposta);
    ServidorLocal servidor;
    QVERIFY(servidor.ouvir());
    servidor.responder([&](const Pedido&) { return fixa(resposta); });
    FonteHttps fonte(opcoes_locais(servidor.url()));

    const Desfecho d = executar(fonte);
    QVERIFY(!d.tabela.has_value());
    QVERIFY2(d.erro.startsWith("a conexão com o servidor de resultados caiu"), qPrintable(d.erro));
    // Cut short is broken: tried again, three times in all.
    QCOMPARE(servidor.pedidos().size(), 3);
}

void TesteTentativas::porta_recusada() {
    QTcpServer fechado;
    QVERIFY(fechado.listen(QHostAddress::LocalHost, 0));
    const quint16 porta = fechado.serverPort();
    fechado.close();
    OpcoesTransporte o = opcoes_locais("http://127.0.0.1:" + QByteArray::number(porta) + "/");
    std::vector<std::chrono::milliseconds> esperas;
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
        if (cliente_ < 0 ||
            ::connect(cliente_, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0) {
            porta_ = 0;
        }
    }
    ~FilaCheia() {
        if (cliente_ >= 0) {
            ::close(cliente_);
        }
        if (ouvinte_ >= 0) {
            ::close(ouvinte_);
        }
    }
    FilaCheia(const FilaCheia&) = delete;
    FilaCheia& operator=(const FilaCheia&) = delete;
    quint16 porta() const { return porta_; }

private:
    int ouvinte_ = -1;
    int cliente_ = -1;
    quint16 porta_ = 0;
};

} // namespace

void TesteTentativas::conexao_sem_resposta() {
    FilaCheia fila;
    QVERIFY(fila.porta() != 0);
    OpcoesTransporte o =
        opcoes_locais("http://127.0.0.1:" + QByteArray::number(fila.porta()) + "/");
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
    QCOMPARE(em_ms(esperas), QList<int>{10});
}

void TesteTentativas::tls_conexao_derrubada_data() {
    linhas_de_derrubadas();
}

// A reset as the secure connection begins is a dropped connection, not a TLS failure.
void TesteTentativas::tls_conexao_derrubada() {
    QFETCH(int, derrubadas);
    QFETCH(bool, sucesso);
    auto servidor = servidor_tls();
    QVERIFY(servidor->ouvir());
    servidor->derrubar_apertos(derrubadas);
    const QByteArray resposta = resposta_http(200, planilha_);
    servidor->responder([&](const Pedido&) { return fixa(resposta); });
    OpcoesTransporte o;
    o.url = servidor->url("/resultados", "https").toStdString();
    o.arquivo_ca = arquivo_certificado_.toStdString();
    o.repeticao.esperas = {std::chrono::milliseconds(10)};
    FonteHttps fonte(o);

    const Desfecho d = executar(fonte);
    if (sucesso) {
        QVERIFY2(d.tabela.has_value(), qPrintable(d.erro));
        conferir_tabela(*d.tabela);
        QCOMPARE(servidor->pedidos().size(), 1);
    } else {
        QVERIFY(!d.tabela.has_value());
        QVERIFY2(d.erro.startsWith("não foi possível estabelecer uma conexão segura"),
                 qPrintable(d.erro));
        QVERIFY(servidor->pedidos().isEmpty());
    }
    QCOMPARE(servidor->apertos(), std::min(derrubadas + 1, 3));
}

void TesteTentativas::repeticoes_data() {
    QTest::addColumn<QList<QByteArray>>("passos");
    QTest::addColumn<bool>("sucesso");
    QTest::addColumn<int>("pedidos");
    QTest::addColumn<QStringList>("mensagem");
    const QByteArray planilha = resposta_http(200, planilha_, {TIPO_PLANILHA});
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
    QTest::newRow("500, conexão derrubada, planilha")
        << QList<QByteArray>{status(500), DERRUBAR, planilha} << true << 3 << QStringList();
    QTest::newRow("503 sempre") << QList<QByteArray>{status(503)} << false << 3 << indisponivel;
    QTest::newRow("504, 404 sempre")
        << QList<QByteArray>{status(504), status(404)} << false << 3 << QStringList{"status 404"};
    QTest::newRow("conexão derrubada sempre")
        << QList<QByteArray>{DERRUBAR} << false << 3 << QStringList{"caiu"};
    QTest::newRow("403 sempre") << QList<QByteArray>{recusa} << false << 1 << negado;
    QTest::newRow("503, 403") << QList<QByteArray>{status(503), recusa} << false << 2 << negado;
    QTest::newRow("200 com HTML") << QList<QByteArray>{manutencao} << false << 1 << pagina;
    QTest::newRow("503, 200 com HTML")
        << QList<QByteArray>{status(503), manutencao} << false << 2 << pagina;
}

void TesteTentativas::repeticoes() {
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

void TesteTentativas::retry_after_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("cabecalho");
    QTest::addColumn<bool>("sucesso");
    // The waits asked for, with 10 ms and 30 ms of our own.
    QTest::addColumn<QList<int>>("esperas");
    QTest::newRow("503, 1 s") << 503 << QByteArray("Retry-After: 1") << true << QList<int>{1000};
    QTest::newRow("503, 0 s") << 503 << QByteArray("Retry-After: 0") << true << QList<int>{10};
    QTest::newRow("503, 11 s: acima do limite")
        << 503 << QByteArray("Retry-After: 11") << false << QList<int>();
    QTest::newRow("503, data distante")
        << 503 << QByteArray("Retry-After: Fri, 31 Dec 2100 23:59:59 GMT") << false << QList<int>();
    QTest::newRow("503, data passada")
        << 503 << QByteArray("Retry-After: Wed, 21 Oct 2015 07:28:00 GMT") << true
        << QList<int>{10};
    // Seconds that fit in 64 bits, milliseconds that would not.
    QTest::newRow("503, número enorme")
        << 503 << QByteArray("Retry-After: 9000000000000000000") << false << QList<int>();
    QTest::newRow("503, número além de 64 bits")
        << 503 << QByteArray("Retry-After: 99999999999999999999999") << true << QList<int>{10};
    QTest::newRow("503, ilegível")
        << 503 << QByteArray("Retry-After: depois") << true << QList<int>{10};
}

void TesteTentativas::retry_after() {
    QFETCH(int, status);
    QFETCH(QByteArray, cabecalho);
    QFETCH(bool, sucesso);
    QFETCH(QList<int>, esperas);
    ServidorLocal servidor;
    QVERIFY(servidor.ouvir());
    roteirizar(servidor, {resposta_http(status, {}, {cabecalho}), resposta_http(200, planilha_)});
    OpcoesTransporte o = opcoes_locais(servidor.url());
    std::vector<std::chrono::milliseconds> pedidas;
    o.ao_esperar = [&](std::chrono::milliseconds m) { pedidas.push_back(m); };
    FonteHttps fonte(o);

    const Desfecho d = executar(fonte);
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

void TesteTentativas::espera_interrompida_data() {
    QTest::addColumn<QByteArray>("cabecalho");
    QTest::addColumn<bool>("espera_longa");
    QTest::addColumn<int>("espera_ms");
    // With the default waits: a Retry-After at the limit is honoured in full.
    QTest::newRow("Retry-After de 10 s") << QByteArray("Retry-After: 10") << false << 10000;
    // A wait that would outlast the test by far unless the stop ends it.
    QTest::newRow("espera própria de 10 min") << QByteArray() << true << 600000;
}

void TesteTentativas::espera_interrompida() {
    QFETCH(QByteArray, cabecalho);
    QFETCH(bool, espera_longa);
    QFETCH(int, espera_ms);
    ServidorLocal servidor;
    QVERIFY(servidor.ouvir());
    const QByteArray resposta = resposta_http(
        503, {}, cabecalho.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{cabecalho});
    servidor.responder([&](const Pedido&) { return fixa(resposta); });
    OpcoesTransporte o;
    o.url = servidor.url().toStdString();
    o.permitir_http_local = true;
    if (espera_longa) {
        o.repeticao.esperas = {std::chrono::minutes(10)};
        o.tempo_total_s = 3600;
    }
    std::atomic<long long> pedida{-1};
    o.ao_esperar = [&](std::chrono::milliseconds m) { pedida = m.count(); };
    FonteHttps fonte(o);
    std::stop_source parar;

    Chamada chamada(fonte, parar.get_token());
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
    QCOMPARE(servidor.pedidos().size(), 1);
}

void TesteTentativas::limite_total() {
    ServidorLocal servidor;
    QVERIFY(servidor.ouvir());
    servidor.responder([&](const Pedido&) { return fixa(resposta_http(503, {})); });
    OpcoesTransporte o = opcoes_locais(servidor.url());
    // A wait that would end past the whole load's limit is not begun.
    o.tempo_total_s = 2;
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

void TesteTentativas::tls_derrubada_no_meio_data() {
    linhas_de_derrubadas();
}

// A connection reset in the middle of the answer, over TLS: tried again as the policy says.
void TesteTentativas::tls_derrubada_no_meio() {
    QFETCH(int, derrubadas);
    QFETCH(bool, sucesso);
    auto servidor = servidor_tls();
    QVERIFY(servidor->ouvir());
    const QByteArray inteira = resposta_http(200, planilha_, {TIPO_PLANILHA});
    int pedidos = 0;
    servidor->responder([&](const Pedido&) {
        Resposta r;
        r.bytes = inteira;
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
        QVERIFY2(d.erro.startsWith("a conexão com o servidor de resultados caiu antes de a "
                                   "resposta chegar por completo"),
                 qPrintable(d.erro));
    }
    QCOMPARE(servidor->pedidos().size(), std::min(derrubadas + 1, 3));
}

// The whole load's time is one for the load: a try that begins late has only what is left of it.
void TesteTentativas::prazo_da_carga_inteira() {
    ServidorLocal servidor;
    QVERIFY(servidor.ouvir());
    // Each 503 comes after 1.3 s: the second try has 0.7 s left of the load's 2 s.
    servidor.responder([](const Pedido&) {
        Resposta r;
        r.bytes = resposta_http(503, {});
        r.atraso_ms = 1300;
        return r;
    });
    OpcoesTransporte o = opcoes_locais(servidor.url());
    o.tempo_total_s = 2;
    FonteHttps fonte(o);

    const Desfecho d = executar(fonte);
    QVERIFY(!d.tabela.has_value());
    QVERIFY2(d.erro.startsWith("o servidor de resultados não respondeu a tempo"),
             qPrintable(d.erro));
    QCOMPARE(servidor.pedidos().size(), 2);
}

namespace {

// How an answer over TLS is cut short.
enum class Corte {
    // Half the answer, then the server's closing alert and close.
    FECHADA,
    // Half the answer, then a close without the alert, as a server that dies.
    SEM_AVISO,
    // Half the answer, then a reset.
    DERRUBADA,
    // The request read, then a close without a byte.
    SEM_NADA,
    // The proxy closes its tunnel in the middle of the answer's body.
    TUNEL_NO_MEIO,
    // The proxy closes its tunnel inside the answer's first TLS record: nothing of it is read.
    TUNEL_NO_INICIO,
};

} // namespace

void TesteTentativas::resposta_cortada_data() {
    QTest::addColumn<bool>("pelo_proxy");
    QTest::addColumn<int>("corte");
    QTest::addColumn<int>("cortes");
    const QList<std::pair<const char*, Corte>> cortes{
        {"fechada", Corte::FECHADA},
        {"sem aviso", Corte::SEM_AVISO},
        {"derrubada", Corte::DERRUBADA},
        {"sem nada", Corte::SEM_NADA},
        {"túnel cortado no meio", Corte::TUNEL_NO_MEIO},
        {"túnel cortado no início", Corte::TUNEL_NO_INICIO},
    };
    for (const bool pelo_proxy : {false, true}) {
        for (const auto& [nome, corte] : cortes) {
            if (corte >= Corte::TUNEL_NO_MEIO && !pelo_proxy) {
                continue;
            }
            // Twice, then the workbook: the third try brings it; every time: three tries.
            for (const int n : {2, 3}) {
                QTest::addRow("%s, %s, %s", pelo_proxy ? "pelo proxy" : "direto", nome,
                              n == 2 ? "duas vezes" : "sempre")
                    << pelo_proxy << int(corte) << n;
            }
        }
    }
}

// An answer cut short, whatever the form of the cut, is tried again as a reset is, within the
// same three tries.
void TesteTentativas::resposta_cortada() {
    QFETCH(bool, pelo_proxy);
    QFETCH(int, corte);
    QFETCH(int, cortes);
    const auto forma = static_cast<Corte>(corte);
    auto servidor = servidor_tls();
    QVERIFY(servidor->ouvir());
    const QByteArray inteira = resposta_http(200, planilha_, {TIPO_PLANILHA});
    // Of several TLS records, so that a cut after the first leaves an answer begun.
    const QByteArray longa = resposta_http(200, QByteArray(100000, 'x'), {TIPO_PLANILHA});
    const bool tunel = forma == Corte::TUNEL_NO_MEIO || forma == Corte::TUNEL_NO_INICIO;
    ProxyLocal proxy;
    QVERIFY(proxy.ouvir());
    if (tunel) {
        // Counted in the server's bytes, its part of the handshake included.
        proxy.cortar_tuneis(cortes, forma == Corte::TUNEL_NO_MEIO ? 50000 : 3000);
    }
    servidor->responder([&](const Pedido&) {
        Resposta r;
        r.bytes = inteira;
        if (servidor->pedidos().size() > cortes) {
            return r;
        }
        if (tunel) {
            r.bytes = forma == Corte::TUNEL_NO_MEIO ? longa : inteira;
            return r;
        }
        r.bytes = forma == Corte::SEM_NADA ? QByteArray() : inteira.left(inteira.size() / 2);
        r.fechar = forma == Corte::FECHADA || forma == Corte::SEM_NADA;
        r.cortar = forma == Corte::SEM_AVISO;
        r.derrubar = forma == Corte::DERRUBADA;
        return r;
    });
    OpcoesTransporte o;
    o.url = servidor->url("/resultados", "https").toStdString();
    o.arquivo_ca = arquivo_certificado_.toStdString();
    o.repeticao.esperas = {std::chrono::milliseconds(10)};
    const std::string url_proxy = proxy.url().toStdString();
    if (pelo_proxy) {
        o.proxy = [&](const std::string&) {
            return std::optional<ProxyEscolhido>(ProxyEscolhido{url_proxy, false});
        };
    }
    FonteHttps fonte(o);

    const Desfecho d = executar(fonte);
    if (cortes < 3) {
        QVERIFY2(d.tabela.has_value(), qPrintable(d.erro));
        conferir_tabela(*d.tabela);
    } else {
        QVERIFY(!d.tabela.has_value());
        QVERIFY2(d.erro.startsWith("a conexão com o servidor de resultados caiu"),
                 qPrintable(d.erro));
    }
    QCOMPARE(servidor->pedidos().size(), 3);
    QCOMPARE(proxy.pedidos().size(), pelo_proxy ? 3 : 0);
}

QTEST_GUILESS_MAIN(TesteTentativas)

#include "tst_tentativas.moc"
