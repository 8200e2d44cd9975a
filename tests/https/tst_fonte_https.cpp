#include "fonte_https.h"
#include "leitor_xlsx.h"
#include "servidor_local.h"
#include "tabela.h"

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

#include <array>
#include <atomic>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

using namespace quinzola;

namespace {

struct Sorteio {
    long long concurso;
    const char* data;
    std::array<int, 15> bolas;
};

const std::vector<Sorteio> SORTEIOS = {
    {3001, "02/01/2024", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    {3002, "04/01/2024", {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}},
    {3003, "06/01/2024", {1, 2, 3, 4, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25}},
    {3004, "09/01/2024", {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 1, 3, 5}},
};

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
    const QByteArray caminho = QFile::encodeName(pasta + "/resultados.xlsx");
    lxw_workbook* livro = workbook_new(caminho.constData());
    if (livro == nullptr) {
        return {};
    }
    lxw_worksheet* folha = workbook_add_worksheet(livro, nullptr);
    const QStringList cabecalho = cabecalho_oficial();
    for (int c = 0; c < cabecalho.size(); ++c) {
        worksheet_write_string(folha, 0, static_cast<lxw_col_t>(c),
                               cabecalho[c].toUtf8().constData(), nullptr);
    }
    for (std::size_t i = 0; i < SORTEIOS.size(); ++i) {
        const Sorteio& s = SORTEIOS[i];
        const auto linha = static_cast<lxw_row_t>(i + 1);
        worksheet_write_number(folha, linha, 0, static_cast<double>(s.concurso), nullptr);
        worksheet_write_string(folha, linha, 1, s.data, nullptr);
        for (lxw_col_t b = 0; b < 15; ++b) {
            worksheet_write_number(folha, linha, 2 + b, s.bolas[b], nullptr);
        }
        worksheet_write_number(folha, linha, 17, static_cast<double>(i % 3), nullptr);
        worksheet_write_string(folha, linha, 18, "São Paulo/SP", nullptr);
        worksheet_write_string(folha, linha, 19, "R$1.234.567,89", nullptr);
    }
    if (workbook_close(livro) != LXW_NO_ERROR) {
        return {};
    }
    QFile arquivo(QString::fromLocal8Bit(caminho));
    if (!arquivo.open(QIODevice::ReadOnly)) {
        return {};
    }
    return arquivo.readAll();
}

QStringList nomes(const std::vector<std::string>& colunas) {
    QStringList l;
    for (const std::string& c : colunas) {
        l << QString::fromStdString(c);
    }
    return l;
}

void conferir_tabela(const TabelaHistorico& tabela) {
    QCOMPARE(nomes(tabela.colunas), cabecalho_oficial());
    QCOMPARE(tabela.num_linhas(), SORTEIOS.size());
    for (std::size_t i = 0; i < SORTEIOS.size(); ++i) {
        QCOMPARE(tabela.rotulo(i), SORTEIOS[i].concurso);
        QCOMPARE(tabela.linhas[i].size(), tabela.colunas.size());
        for (std::size_t b = 0; b < 15; ++b) {
            const std::optional<double> v = leitura_numerica(tabela.linhas[i][2 + b]);
            QVERIFY(v.has_value());
            QCOMPARE(*v, static_cast<double>(SORTEIOS[i].bolas[b]));
        }
    }
}

OpcoesTransporte opcoes_locais(const QByteArray& url) {
    OpcoesTransporte o;
    o.url = url.toStdString();
    o.permitir_http_local = true;
    return o;
}

struct Desfecho {
    std::optional<TabelaHistorico> tabela;
    QString erro;
    bool outra_excecao = false;
};

// One call of the source on a thread of its own; the test's event loop keeps serving meanwhile.
class Chamada {
public:
    explicit Chamada(FonteHttps& fonte, std::stop_token parar = {},
                     std::string id = std::string(ID_JOGO))
        : thread_([this, &fonte, parar, id] {
              try {
                  desfecho_.tabela = fonte.buscar_historico(id, parar);
              } catch (const ErroFonte& e) {
                  desfecho_.erro = QString::fromUtf8(e.what());
              } catch (...) {
                  desfecho_.outra_excecao = true;
              }
              pronta_ = true;
          }) {}
    ~Chamada() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    bool pronta() const { return pronta_; }
    const Desfecho& esperar() {
        while (!pronta_) {
            QTest::qWait(5);
        }
        thread_.join();
        return desfecho_;
    }

private:
    Desfecho desfecho_;
    std::atomic<bool> pronta_{false};
    std::thread thread_;
};

Desfecho executar(FonteHttps& fonte) {
    return Chamada(fonte).esperar();
}

Resposta fixa(const QByteArray& bytes, bool fechar = true) {
    return Resposta{bytes, fechar};
}

} // namespace

class TesteFonteHttps : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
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
    void corpo_grande_data();
    void corpo_grande();
    void redirecionamentos_data();
    void redirecionamentos();
    void endereco_recusado_data();
    void endereco_recusado();
    void jogo_desconhecido();
    void chamadas_concorrentes();
    void tls_data();
    void tls();
    void tls_redirecionamento_para_http();

private:
    std::unique_ptr<ServidorLocal> servidor_tls();

    QTemporaryDir pasta_;
    QByteArray planilha_;
    QString tls_indisponivel_;
    QString arquivo_certificado_;
    QSslCertificate certificado_;
    QSslKey chave_;
};

void TesteFonteHttps::initTestCase() {
    // Nothing here may go through a proxy: every server is on this machine.
    qputenv("no_proxy", "*");
    qputenv("NO_PROXY", "*");
    QVERIFY(pasta_.isValid());
    planilha_ = planilha_oficial(pasta_.path());
    QVERIFY(!planilha_.isEmpty());

    if (!QSslSocket::supportsSsl()) {
        tls_indisponivel_ = "o QtNetwork não tem suporte a TLS neste sistema";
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
    gerar.start(openssl,
                {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                 "-nodes", "-keyout", arquivo_chave, "-out", arquivo_certificado_, "-days", "2",
                 "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    QVERIFY(gerar.waitForFinished(60000));
    QVERIFY2(gerar.exitCode() == 0, gerar.readAllStandardError().constData());
    QFile c(arquivo_certificado_);
    QFile k(arquivo_chave);
    QVERIFY(c.open(QIODevice::ReadOnly));
    QVERIFY(k.open(QIODevice::ReadOnly));
    certificado_ = QSslCertificate(c.readAll(), QSsl::Pem);
    chave_ = QSslKey(k.readAll(), QSsl::Ec, QSsl::Pem);
    QVERIFY(!certificado_.isNull());
    QVERIFY(!chave_.isNull());
}

std::unique_ptr<ServidorLocal> TesteFonteHttps::servidor_tls() {
    auto ssl = std::make_unique<QSslServer>();
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(certificado_);
    config.setPrivateKey(chave_);
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    ssl->setSslConfiguration(config);
    return std::make_unique<ServidorLocal>(std::move(ssl));
}

void TesteFonteHttps::sucesso_data() {
    QTest::addColumn<QByteArray>("resposta");
    QTest::newRow("com tamanho") << resposta_http(200, planilha_);
    QTest::newRow("em pedaços") << resposta_em_pedacos(planilha_);
    // qCompress gives a zlib stream after a 4-byte length: HTTP's "deflate".
    QTest::newRow("comprimida") << resposta_http(200, qCompress(planilha_, 9).mid(4),
                                                 {"Content-Encoding: deflate"});
    QTest::newRow("sem tamanho, até fechar") << resposta_http(200, planilha_, {}, false);
}

void TesteFonteHttps::sucesso() {
    QFETCH(QByteArray, resposta);
    ServidorLocal servidor;
    QVERIFY(servidor.ouvir());
    servidor.responder([&](const Pedido&) { return fixa(resposta); });
    FonteHttps fonte(opcoes_locais(servidor.url("/resultados?modalidade=quinzola")));

    const Desfecho d = executar(fonte);
    QVERIFY2(d.tabela.has_value(), qPrintable(d.erro));
    conferir_tabela(*d.tabela);
    if (QTest::currentTestFailed()) {
        return;
    }
    QCOMPARE(servidor.pedidos().size(), 1);
    const Pedido& p = servidor.pedidos().first();
    QCOMPARE(p.metodo, QByteArray("GET"));
    QCOMPARE(p.caminho, QByteArray("/resultados?modalidade=quinzola"));
    QVERIFY(!p.cabecalhos.value("user-agent").isEmpty());
    QVERIFY(p.cabecalhos.value("accept").contains("spreadsheetml"));
    QVERIFY(p.cabecalhos.value("accept-encoding").contains("deflate"));
}

void TesteFonteHttps::status_recusado_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("tamanho_corpo");
    QTest::addColumn<qint64>("max_corpo");
    QTest::newRow("404") << 404 << 120 << qint64(0);
    QTest::newRow("500") << 500 << 0 << qint64(0);
    QTest::newRow("503 com corpo acima do limite") << 503 << 5000 << qint64(1000);
    QTest::newRow("301 sem destino") << 301 << 10 << qint64(0);
}

void TesteFonteHttps::status_recusado() {
    QFETCH(int, status);
    QFETCH(int, tamanho_corpo);
    QFETCH(qint64, max_corpo);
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
    QVERIFY(!d.outra_excecao);
    QVERIFY2(d.erro.contains(QStringLiteral("status %1").arg(status)), qPrintable(d.erro));
}

void TesteFonteHttps::corpo_invalido_data() {
    QTest::addColumn<QByteArray>("corpo");
    QTest::newRow("página HTML") << QByteArray(
        "<!DOCTYPE html><html><body><h1>Manutenção</h1></body></html>");
    QTest::newRow("vazio") << QByteArray();
    QTest::newRow("planilha pela metade") << planilha_.left(planilha_.size() / 2);
    QTest::newRow("JSON") << QByteArray(R"({"erro":"modalidade inexistente"})");
}

void TesteFonteHttps::corpo_invalido() {
    QFETCH(QByteArray, corpo);
    ServidorLocal servidor;
    QVERIFY(servidor.ouvir());
    const QByteArray resposta = resposta_http(200, corpo, {"Content-Type: text/html"});
    servidor.responder([&](const Pedido&) { return fixa(resposta); });
    FonteHttps fonte(opcoes_locais(servidor.url()));

    const Desfecho d = executar(fonte);
    QVERIFY(!d.tabela.has_value());
    QVERIFY(!d.outra_excecao);
    // The reader's own message reaches the user unchanged.
    QString esperado;
    try {
        ler_planilha(std::string_view(corpo.constData(), static_cast<std::size_t>(corpo.size())));
    } catch (const ErroFonte& e) {
        esperado = QString::fromUtf8(e.what());
    }
    QVERIFY(!esperado.isEmpty());
    QCOMPARE(d.erro, esperado);
}

void TesteFonteHttps::corpo_truncado_data() {
    QTest::addColumn<QByteArray>("resposta");
    const QByteArray inteira = resposta_http(200, planilha_);
    QTest::newRow("tamanho maior que o enviado") << inteira.left(inteira.size() - 1000);
    const QByteArray pedacos = resposta_em_pedacos(planilha_, false);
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
}

void TesteFonteHttps::sem_resposta_data() {
    QTest::addColumn<QByteArray>("enviado");
    // Which limit ends the call: the minimum speed, or the whole transfer's time.
    QTest::addColumn<bool>("pelo_tempo_total");
    QTest::newRow("calado") << QByteArray() << false;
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
        o.tempo_total_s = 1;
    } else {
        o.tempo_lento_s = 1;
        o.velocidade_minima = 100000;
    }
    FonteHttps fonte(o);

    const Desfecho d = executar(fonte);
    QVERIFY(!d.tabela.has_value());
    QVERIFY2(d.erro.contains("não respondeu a tempo"), qPrintable(d.erro));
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
    if (!durante) {
        parar.request_stop();
    }

    Chamada chamada(fonte, parar.get_token());
    QElapsedTimer relogio;
    if (durante) {
        while (servidor.pedidos().isEmpty() && !chamada.pronta()) {
            QTest::qWait(5);
        }
        QVERIFY(!chamada.pronta());
        parar.request_stop();
        relogio.start();
    }
    const Desfecho d = chamada.esperar();
    if (durante) {
        qInfo("a chamada terminou %lld ms depois do pedido de parada", relogio.elapsed());
    } else {
        QTest::qWait(200);
        QCOMPARE(servidor.conexoes(), 0);
    }
    QVERIFY(!d.tabela.has_value());
    QVERIFY2(d.erro.contains("cancelada"), qPrintable(d.erro));
}

void TesteFonteHttps::porta_recusada() {
    QTcpServer fechado;
    QVERIFY(fechado.listen(QHostAddress::LocalHost, 0));
    const quint16 porta = fechado.serverPort();
    fechado.close();
    FonteHttps fonte(opcoes_locais("http://127.0.0.1:" + QByteArray::number(porta) + "/"));

    const Desfecho d = executar(fonte);
    QVERIFY(!d.tabela.has_value());
    QVERIFY2(d.erro.startsWith("não foi possível conectar ao servidor de resultados"),
             qPrintable(d.erro));
}

void TesteFonteHttps::corpo_grande_data() {
    QTest::addColumn<QByteArray>("corpo");
    QTest::addColumn<qint64>("max_corpo");
    QTest::addColumn<bool>("com_tamanho");
    QTest::addColumn<bool>("comprimir");
    QTest::addColumn<bool>("grande_demais");
    const QByteArray lixo(5000, 'x');
    const qint64 tamanho = planilha_.size();
    QTest::newRow("5000 bytes, com tamanho") << lixo << qint64(1000) << true << false << true;
    QTest::newRow("5000 bytes, sem tamanho") << lixo << qint64(1000) << false << false << true;
    QTest::newRow("comprimido pequeno, descomprimido acima")
        << lixo << qint64(1000) << true << true << true;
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
    } else {
        QVERIFY2(d.tabela.has_value(), qPrintable(d.erro));
        conferir_tabela(*d.tabela);
    }
}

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
        const int n = p.caminho.mid(3).toInt();
        if (n == 0) {
            return fixa(planilha);
        }
        const QByteArray proximo = "/r/" + QByteArray::number(n - 1);
        return fixa(redirecionamento(n % 2 == 0 ? servidor.url(proximo) : proximo));
    });
    FonteHttps fonte(
        opcoes_locais(servidor.url(laco ? "/laco" : "/r/" + QByteArray::number(saltos))));

    const Desfecho d = executar(fonte);
    if (sucesso) {
        QVERIFY2(d.tabela.has_value(), qPrintable(d.erro));
        conferir_tabela(*d.tabela);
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
    QTest::newRow("ftp") << "ftp://127.0.0.1:%1/" << true << "não é https";
    QTest::newRow("arquivo local") << "file:///etc/hostname" << true << "não é https";
    QTest::newRow("sem esquema") << "127.0.0.1:%1/" << false << "inválido";
    QTest::newRow("texto qualquer") << "resultados da quinzola" << false << "inválido";
}

void TesteFonteHttps::endereco_recusado() {
    QFETCH(QString, url);
    QFETCH(bool, modo_local);
    QFETCH(QString, mensagem);
    ServidorLocal servidor;
    QVERIFY(servidor.ouvir());
    servidor.responder([&](const Pedido&) { return fixa(resposta_http(200, planilha_)); });
    OpcoesTransporte o;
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
    QVERIFY(!d.tabela.has_value());
    QVERIFY2(d.erro.contains("outra loteria"), qPrintable(d.erro));
    QTest::qWait(200);
    QCOMPARE(servidor.conexoes(), 0);
}

void TesteFonteHttps::chamadas_concorrentes() {
    ServidorLocal servidor;
    QVERIFY(servidor.ouvir());
    const QByteArray resposta = resposta_http(200, planilha_);
    servidor.responder([&](const Pedido&) { return fixa(resposta); });
    FonteHttps fonte(opcoes_locais(servidor.url()));

    std::vector<std::unique_ptr<Chamada>> chamadas;
    for (int i = 0; i < 4; ++i) {
        chamadas.push_back(std::make_unique<Chamada>(fonte));
    }
    for (auto& c : chamadas) {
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
    }
}

void TesteFonteHttps::tls_redirecionamento_para_http() {
    if (!tls_indisponivel_.isEmpty()) {
        // The certificate checks are the point of these tests: a machine without TLS fails them.
        QFAIL(qPrintable(tls_indisponivel_));
    }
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

QTEST_GUILESS_MAIN(TesteFonteHttps)

#include "tst_fonte_https.moc"
