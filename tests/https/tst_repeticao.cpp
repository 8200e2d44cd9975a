// The retry policy on its own, case by case, without a server: which failed tries are made
// again, after which wait, and when the load's time or the server's Retry-After ends it.

#include "history/https/fonte_https.h"
#include "history/https/repeticao.h"

#include <QObject>
#include <QTest>

#include <curl/curl.h>

#include <cerrno>
#include <chrono>

using namespace quinzola;
using std::chrono::milliseconds;

Q_DECLARE_METATYPE(quinzola::FalhaTransporte)

namespace {

// The policies of the cases, written out: the first is the program's own, spelled as the
// player is promised it (three tries, 1 s then 3 s apart, a Retry-After of up to 10 s).
PoliticaRepeticao politica(const QString& nome) {
    PoliticaRepeticao p;
    p.max_tentativas = 3;
    p.esperas = {milliseconds(1000), milliseconds(3000)};
    p.max_retry_after = milliseconds(10000);
    if (nome == "quatro tentativas") {
        p.max_tentativas = 4;
    } else if (nome == "sem esperas") {
        p.esperas.clear();
    } else if (nome == "uma tentativa") {
        p.max_tentativas = 1;
    } else if (nome == "nenhuma tentativa") {
        p.max_tentativas = 0;
    }
    return p;
}

constexpr qint64 SOBRA = 300000;

// The system's names for a connection the other end dropped.
#ifdef _WIN32
constexpr long RESET = 10054;        // WSAECONNRESET
constexpr long ABORTADA = 10053;     // WSAECONNABORTED
constexpr long CANO_FECHADO = 10058; // WSAESHUTDOWN, Wine's EPIPE
#else
constexpr long RESET = ECONNRESET;
constexpr long ABORTADA = ECONNABORTED;
constexpr long CANO_FECHADO = EPIPE;
#endif

} // namespace

class TesteRepeticao : public QObject {
    Q_OBJECT

private slots:
    void decidir_data();
    void decidir();
    void padroes_do_programa();
    void transporte_data();
    void transporte();
};

void TesteRepeticao::decidir_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<FalhaTransporte>("falha");
    QTest::addColumn<qint64>("retry_after_s");
    QTest::addColumn<int>("tentativa");
    QTest::addColumn<qint64>("restante_ms");
    QTest::addColumn<QString>("politica");
    QTest::addColumn<bool>("repetir");
    QTest::addColumn<qint64>("espera_ms");
    using F = FalhaTransporte;
    const QString p = "do programa";

    // A flaky node's statuses are asked again; the others are the service's answer.
    for (const int s : {404, 408, 429, 500, 502, 503, 504}) {
        QTest::addRow("status %d", s)
            << s << F::NENHUMA << qint64(0) << 1 << SOBRA << p << true << qint64(1000);
    }
    for (const int s : {400, 401, 403, 410, 418, 501, 505}) {
        QTest::addRow("status %d", s)
            << s << F::NENHUMA << qint64(0) << 1 << SOBRA << p << false << qint64(0);
    }
    QTest::newRow("redirecionamento sem destino")
        << 301 << F::NENHUMA << qint64(0) << 1 << SOBRA << p << false << qint64(0);

    // Beneath HTTP: a connection that was refused, not made in time or reset may work next time.
    QTest::newRow("conexão recusada")
        << 0 << F::CONEXAO_RECUSADA << qint64(0) << 1 << SOBRA << p << true << qint64(1000);
    QTest::newRow("conexão sem resposta")
        << 0 << F::CONEXAO_SEM_RESPOSTA << qint64(0) << 1 << SOBRA << p << true << qint64(1000);
    QTest::newRow("conexão derrubada")
        << 0 << F::CONEXAO_DERRUBADA << qint64(0) << 1 << SOBRA << p << true << qint64(1000);
    QTest::newRow("outra falha") << 0 << F::OUTRA << qint64(0) << 1 << SOBRA << p << false
                                 << qint64(0);
    QTest::newRow("recusa própria")
        << 0 << F::RECUSA_PROPRIA << qint64(0) << 1 << SOBRA << p << false << qint64(0);
    QTest::newRow("conexão recusada depois de um redirecionamento")
        << 302 << F::CONEXAO_RECUSADA << qint64(0) << 1 << SOBRA << p << true << qint64(1000);

    // The status decides over what happened to its body; our own refusal over the status.
    QTest::newRow("503 com corpo grande demais")
        << 503 << F::OUTRA << qint64(0) << 1 << SOBRA << p << true << qint64(1000);
    QTest::newRow("403 derrubada no corpo")
        << 403 << F::CONEXAO_DERRUBADA << qint64(0) << 1 << SOBRA << p << false << qint64(0);
    QTest::newRow("503 com recusa própria")
        << 503 << F::RECUSA_PROPRIA << qint64(0) << 1 << SOBRA << p << false << qint64(0);

    // Three tries in all, 1 s then 3 s apart; the last wait repeats.
    QTest::newRow("segunda tentativa")
        << 503 << F::NENHUMA << qint64(0) << 2 << SOBRA << p << true << qint64(3000);
    QTest::newRow("terceira tentativa: a última")
        << 503 << F::NENHUMA << qint64(0) << 3 << SOBRA << p << false << qint64(0);
    QTest::newRow("terceira de quatro: a última espera de novo")
        << 503 << F::NENHUMA << qint64(0) << 3 << SOBRA << "quatro tentativas" << true
        << qint64(3000);
    QTest::newRow("quarta de quatro") << 503 << F::NENHUMA << qint64(0) << 4 << SOBRA
                                      << "quatro tentativas" << false << qint64(0);
    QTest::newRow("sem esperas: de imediato")
        << 503 << F::NENHUMA << qint64(0) << 1 << SOBRA << "sem esperas" << true << qint64(0);
    QTest::newRow("uma tentativa")
        << 503 << F::NENHUMA << qint64(0) << 1 << SOBRA << "uma tentativa" << false << qint64(0);
    QTest::newRow("nenhuma tentativa conta como uma")
        << 503 << F::NENHUMA << qint64(0) << 1 << SOBRA << "nenhuma tentativa" << false
        << qint64(0);

    // Retry-After: honoured up to 10 s when longer than the policy's own wait.
    QTest::newRow("Retry-After mais longo")
        << 503 << F::NENHUMA << qint64(2) << 1 << SOBRA << p << true << qint64(2000);
    QTest::newRow("Retry-After mais curto que a espera própria")
        << 429 << F::NENHUMA << qint64(1) << 2 << SOBRA << p << true << qint64(3000);
    QTest::newRow("Retry-After no limite")
        << 503 << F::NENHUMA << qint64(10) << 1 << SOBRA << p << true << qint64(10000);
    QTest::newRow("Retry-After acima do limite")
        << 503 << F::NENHUMA << qint64(11) << 1 << SOBRA << p << false << qint64(0);
    QTest::newRow("Retry-After enorme") << 503 << F::NENHUMA << qint64(9000000000000000000) << 1
                                        << SOBRA << p << false << qint64(0);
    QTest::newRow("Retry-After com status que não se repete")
        << 403 << F::NENHUMA << qint64(1) << 1 << SOBRA << p << false << qint64(0);

    // No wait is begun that would end after the load's time.
    QTest::newRow("tempo exato da espera")
        << 503 << F::NENHUMA << qint64(0) << 1 << qint64(1000) << p << false << qint64(0);
    QTest::newRow("tempo de sobra por 1 ms")
        << 503 << F::NENHUMA << qint64(0) << 1 << qint64(1001) << p << true << qint64(1000);
    QTest::newRow("Retry-After além do tempo")
        << 503 << F::NENHUMA << qint64(5) << 1 << qint64(4000) << p << false << qint64(0);
    QTest::newRow("tempo esgotado, sem esperas")
        << 503 << F::NENHUMA << qint64(0) << 1 << qint64(0) << "sem esperas" << false << qint64(0);
}

void TesteRepeticao::decidir() {
    QFETCH(int, status);
    QFETCH(FalhaTransporte, falha);
    QFETCH(qint64, retry_after_s);
    QFETCH(int, tentativa);
    QFETCH(qint64, restante_ms);
    QFETCH(QString, politica);
    QFETCH(bool, repetir);
    QFETCH(qint64, espera_ms);
    const DesfechoTentativa desfecho{status, falha, std::chrono::seconds(retry_after_s)};

    const DecisaoRepeticao decisao =
        decidir_repeticao(desfecho, tentativa, milliseconds(restante_ms), ::politica(politica));
    QCOMPARE(decisao.repetir, repetir);
    if (repetir) {
        QCOMPARE(qint64(decisao.espera.count()), espera_ms);
    }
}

// The policy the HTTPS source runs with, as behaviour: a service that keeps answering 503 is
// asked three times in all, 1 s and then 3 s apart, within the five minutes of a load; a
// Retry-After of 10 s is waited in full, one of 11 s ends the load.
void TesteRepeticao::padroes_do_programa() {
    const PoliticaRepeticao padrao = OpcoesTransporte{}.repeticao;
    const DesfechoTentativa indisponivel{503, FalhaTransporte::NENHUMA, {}};
    const milliseconds cinco_minutos = std::chrono::minutes(5);
    QList<qint64> esperas;
    int tentativa = 1;
    for (;; ++tentativa) {
        const auto decisao = decidir_repeticao(indisponivel, tentativa, cinco_minutos, padrao);
        if (!decisao.repetir) {
            break;
        }
        esperas << decisao.espera.count();
        QVERIFY(tentativa < 100);
    }
    QCOMPARE(tentativa, 3);
    QCOMPARE(esperas, (QList<qint64>{1000, 3000}));

    DesfechoTentativa pedido = indisponivel;
    pedido.retry_after = std::chrono::seconds(10);
    const auto dez = decidir_repeticao(pedido, 1, cinco_minutos, padrao);
    QVERIFY(dez.repetir);
    QCOMPARE(qint64(dez.espera.count()), qint64(10000));
    pedido.retry_after = std::chrono::seconds(11);
    QVERIFY(!decidir_repeticao(pedido, 1, cinco_minutos, padrao).repetir);
}

void TesteRepeticao::transporte_data() {
    QTest::addColumn<int>("codigo");
    QTest::addColumn<qint64>("erro_so");
    QTest::addColumn<bool>("conectou");
    QTest::addColumn<FalhaTransporte>("falha");
    using F = FalhaTransporte;
    QTest::newRow("tudo certo") << int(CURLE_OK) << qint64(0) << true << F::NENHUMA;
    QTest::newRow("porta fechada")
        << int(CURLE_COULDNT_CONNECT) << qint64(0) << false << F::CONEXAO_RECUSADA;
    QTest::newRow("tempo esgotado ao conectar")
        << int(CURLE_OPERATION_TIMEDOUT) << qint64(0) << false << F::CONEXAO_SEM_RESPOSTA;
    // Connected (to a proxy too): the answer was slow, not the connection.
    QTest::newRow("tempo esgotado depois de conectar")
        << int(CURLE_OPERATION_TIMEDOUT) << qint64(0) << true << F::OUTRA;

    // An answer cut short, in every form it reaches libcurl.
    QTest::newRow("fechada antes do tamanho anunciado")
        << int(CURLE_PARTIAL_FILE) << qint64(0) << true << F::CONEXAO_DERRUBADA;
    QTest::newRow("fechada sem um byte")
        << int(CURLE_GOT_NOTHING) << qint64(0) << true << F::CONEXAO_DERRUBADA;
    QTest::newRow("derrubada ao receber")
        << int(CURLE_RECV_ERROR) << qint64(RESET) << true << F::CONEXAO_DERRUBADA;
    QTest::newRow("derrubada ao receber, alerta no cano fechado")
        << int(CURLE_RECV_ERROR) << qint64(CANO_FECHADO) << true << F::CONEXAO_DERRUBADA;
    QTest::newRow("fim inesperado da conexão segura ao receber")
        << int(CURLE_RECV_ERROR) << qint64(0) << true << F::CONEXAO_DERRUBADA;
    QTest::newRow("derrubada ao enviar o pedido")
        << int(CURLE_SEND_ERROR) << qint64(RESET) << true << F::CONEXAO_DERRUBADA;
    QTest::newRow("cano fechado ao enviar o pedido")
        << int(CURLE_SEND_ERROR) << qint64(CANO_FECHADO) << true << F::CONEXAO_DERRUBADA;

    // As the secure connection begins: a reset is the network's, anything else TLS's own.
    QTest::newRow("derrubada no início da conexão segura")
        << int(CURLE_SSL_CONNECT_ERROR) << qint64(RESET) << true << F::CONEXAO_DERRUBADA;
    QTest::newRow("abortada no início da conexão segura")
        << int(CURLE_SSL_CONNECT_ERROR) << qint64(ABORTADA) << true << F::CONEXAO_DERRUBADA;
    QTest::newRow("cano fechado no início da conexão segura")
        << int(CURLE_SSL_CONNECT_ERROR) << qint64(CANO_FECHADO) << true << F::CONEXAO_DERRUBADA;
    QTest::newRow("falha da própria conexão segura")
        << int(CURLE_SSL_CONNECT_ERROR) << qint64(0) << true << F::OUTRA;

    QTest::newRow("certificado recusado")
        << int(CURLE_PEER_FAILED_VERIFICATION) << qint64(0) << true << F::OUTRA;
    QTest::newRow("nome não encontrado")
        << int(CURLE_COULDNT_RESOLVE_HOST) << qint64(0) << false << F::OUTRA;
    QTest::newRow("grande demais") << int(CURLE_FILESIZE_EXCEEDED) << qint64(0) << true << F::OUTRA;
}

// How a try failed beneath HTTP, read from libcurl's code and the system's error behind it.
void TesteRepeticao::transporte() {
    QFETCH(int, codigo);
    QFETCH(qint64, erro_so);
    QFETCH(bool, conectou);
    QFETCH(FalhaTransporte, falha);
    QCOMPARE(falha_do_transporte(codigo, static_cast<long>(erro_so), conectou), falha);
}

QTEST_APPLESS_MAIN(TesteRepeticao)
#include "tst_repeticao.moc"
