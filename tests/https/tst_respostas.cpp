// What the service answers, and what comes of it: the workbook in its forms, refused statuses,
// bodies that are no workbook, caps, redirects, addresses refused before any connection, time-outs
// and stops.

#include "alocacao_impossivel.h"
#include "fonte_https_comum.h"
#include "nomes_calados.h"
#include "planilhas_teste.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QtTest>

// Runs FonteHttps against a local server that each test scripts, and checks what the caller ends
// up with: a table, an error message for the player, or a stop. In the usual path a test starts a
// ServidorLocal, gives it a responder, builds the options from its address, makes the call and
// then reads both the Desfecho and the server's record of requests and connections. The server
// must be listening before its address goes into the options. That record shows how often the
// source asked, so retries and refusals are checked as well as wording. The inherited planilha_ is
// the workbook served wherever a good body is needed. The two name lookup tests use no such
// server: they set up a silent name server and call the source from a thread of their own.
class TesteRespostas : public FixturaFonteHttps {
    Q_OBJECT

private slots:
    // The proxy tests pass true here and then work with servidor_tls() and arquivo_certificado_;
    // the tests of this class use neither, since their local server speaks plain HTTP.
    void initTestCase() { preparar(false); }
    // Qt Test calls cleanup() after each data row as well as after each test function, even when
    // the test failed, so the messages are checked row by row.
    void cleanup() { conferir_mensagens(); }
    void sucesso_data();
    void sucesso();
    void status_recusado_data();
    void status_recusado();
    void corpo_invalido_data();
    void corpo_invalido();
    void sem_resposta_data();
    void sem_resposta();
    void cancelamento_data();
    void cancelamento();
    void corpo_grande_data();
    void corpo_grande();
    void limite_padrao_de_50_mb_data();
    void limite_padrao_de_50_mb();
    void falta_de_memoria_ao_receber_data();
    void falta_de_memoria_ao_receber();
    void redirecionamentos_data();
    void redirecionamentos();
    void endereco_recusado_data();
    void endereco_recusado();
    void jogo_desconhecido();
    void chamadas_concorrentes();
    void so_navegador();
    void mensagens_curtas_data();
    void mensagens_curtas();
    void parada_durante_o_nome();
    void nome_nao_encontrado();
};

void TesteRespostas::sucesso_data() {
    QTest::addColumn<QByteArray>("resposta");
    // Each row holds a complete raw answer, head and body, so the same workbook is delivered under
    // different framings and must give the same table.
    QTest::newRow("com tamanho") << resposta_http(200, planilha_);
    QTest::newRow("em pedaços") << resposta_em_pedacos(planilha_);
    // qCompress gives a zlib stream after a 4-byte length: HTTP's "deflate".
    QTest::newRow("comprimida") << resposta_http(200, qCompress(planilha_, 9).mid(4),
                                                 {"Content-Encoding: deflate"});
    // Header names ignore case, and blanks around a value are not part of it: this must still be
    // read as deflate, despite the capitals, the two spaces before the value and the one after it.
    QTest::newRow("comprimida, cabeçalho em maiúsculas")
        << resposta_http(200, qCompress(planilha_, 9).mid(4), {"CONTENT-ENCODING:  deflate "});
    // Identity means that the body was not transformed, so naming it must not send the bytes
    // through a decoder or have them refused.
    QTest::newRow("codificação identidade")
        << resposta_http(200, planilha_, {"Content-Encoding: identity"});
    // Without a length or chunks, only the closing of the connection marks the end of the body, so
    // here a close is a normal ending and not a dropped answer.
    QTest::newRow("sem tamanho, até fechar") << resposta_http(200, planilha_, {}, false);
}

// Checks both directions of a good exchange: the table that comes out, then the request that went
// in, since the service may judge a client by its headers.
void TesteRespostas::sucesso() {
    QFETCH(QByteArray, resposta);
    ServidorLocal servidor;
    QVERIFY(servidor.ouvir());
    servidor.responder([&](const Pedido&) { return fixa(resposta); });
    FonteHttps fonte(opcoes_locais(servidor.url("/resultados?modalidade=quinzola")));

    const Desfecho d = executar(fonte);
    QVERIFY2(d.tabela.has_value(), qPrintable(d.erro));
    conferir_tabela(*d.tabela);
    // A check that fails inside conferir_tabela returns from that function only; without this test
    // the rest of the method would run on after the failure.
    if (QTest::currentTestFailed()) {
        return;
    }
    // One request means that a good answer is not asked for again. The comparison also returns
    // from the test when the list is empty, so first() below has an element to give.
    QCOMPARE(servidor.pedidos().size(), 1);
    const Pedido& p = servidor.pedidos().first();
    QCOMPARE(p.metodo, QByteArray("GET"));
    // The path is compared with its query string, which must reach the server unchanged.
    QCOMPARE(p.caminho, QByteArray("/resultados?modalidade=quinzola"));
    QVERIFY(p.cabecalhos.value("user-agent").startsWith("Mozilla/5.0 ("));
    QVERIFY(p.cabecalhos.value("accept").startsWith(
        "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"));
    QVERIFY(p.cabecalhos.value("accept-language").startsWith("pt-BR"));
    QCOMPARE(p.cabecalhos.value("referer"), QByteArray("https://loterias.caixa.gov.br/"));
    QCOMPARE(p.cabecalhos.value("origin"), QByteArray("https://loterias.caixa.gov.br"));
    // Offering deflate is what entitles a server to send the compressed answers of the rows above.
    QVERIFY(p.cabecalhos.value("accept-encoding").contains("deflate"));
}

// Pairs each refused status with its wording and its number of requests. The two are independent:
// 404 and 410 share a message, but the first is asked three times and the second once.
void TesteRespostas::status_recusado_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("tamanho_corpo");
    QTest::addColumn<qint64>("max_corpo");
    QTest::addColumn<int>("pedidos");
    QTest::addColumn<QString>("inicio");
    const QString nao_encontrada = "a planilha de resultados não foi encontrada no servidor";
    const QString indisponivel = "o servidor de resultados está indisponível";
    const QString erro = "o servidor de resultados respondeu com um erro";
    // A flaky node's statuses are asked three times in all; the others once.
    QTest::newRow("404") << 404 << 120 << qint64(0) << 3 << nao_encontrada;
    QTest::newRow("410") << 410 << 0 << qint64(0) << 1 << nao_encontrada;
    QTest::newRow("500") << 500 << 0 << qint64(0) << 3 << indisponivel;
    // The body of 5000 bytes breaks the cap of 1000, yet the status decides: the message must
    // speak of an unavailable server, not of size, and the three tries are still made.
    QTest::newRow("503 com corpo acima do limite")
        << 503 << 5000 << qint64(1000) << 3 << indisponivel;
    // No destination is given with this redirect, so there is nothing to follow and the 301 itself
    // becomes the error.
    QTest::newRow("301 sem destino") << 301 << 10 << qint64(0) << 1 << erro;
    QTest::newRow("401") << 401 << 10 << qint64(0) << 1 << erro;
    // Worded like the other 5xx statuses but not retried: a 501 says the server does not support
    // the request, which another try would not change.
    QTest::newRow("501") << 501 << 10 << qint64(0) << 1 << indisponivel;
    QTest::newRow("499") << 499 << 10 << qint64(0) << 1 << erro;
    QTest::newRow("400") << 400 << 10 << qint64(0) << 1 << erro;
}

void TesteRespostas::status_recusado() {
    QFETCH(int, status);
    QFETCH(int, tamanho_corpo);
    QFETCH(qint64, max_corpo);
    QFETCH(int, pedidos);
    QFETCH(QString, inicio);
    ServidorLocal servidor;
    QVERIFY(servidor.ouvir());
    const QByteArray resposta = resposta_http(status, QByteArray(tamanho_corpo, 'e'));
    servidor.responder([&](const Pedido&) { return fixa(resposta); });
    OpcoesTransporte o = opcoes_locais(servidor.url());
    // Zero in the table stands for no cap of the row's own, and leaves the one set in the options.
    if (max_corpo > 0) {
        o.max_corpo = static_cast<std::size_t>(max_corpo);
    }
    FonteHttps fonte(o);

    const Desfecho d = executar(fonte);
    QVERIFY(!d.tabela.has_value());
    QVERIFY(!d.outra_excecao);
    // The status is part of the text: the 404 row expects the message to go on with " (status
    // 404)" right after its opening words.
    QVERIFY2(d.erro.startsWith(inicio + QStringLiteral(" (status %1)").arg(status)),
             qPrintable(d.erro));
    QCOMPARE(servidor.pedidos().size(), pedidos);
}

void TesteRespostas::corpo_invalido_data() {
    QTest::addColumn<QByteArray>("corpo");
    QTest::addColumn<QByteArray>("tipo");
    // What the message says; empty where the workbook reader speaks, unchanged.
    QTest::addColumn<QStringList>("mensagem");
    // Both fragments have to appear, as the loop in corpo_invalido() looks for each one.
    const QStringList pagina{"página da web", "manutenção"};
    QTest::newRow("página HTML")
        << QByteArray("<!DOCTYPE html><html><body><h1>Manutenção</h1></body></html>")
        << QByteArray("Content-Type: text/html; charset=utf-8") << pagina;
    // With no type header the content alone must give the page away, even behind a line break and
    // two spaces.
    QTest::newRow("página HTML sem tipo")
        << QByteArray("\r\n  <html><body>Sistema em manutenção</body></html>") << QByteArray()
        << pagina;
    // A page saved by an editor that writes a byte-order mark, served as any file.
    QTest::newRow("página com BOM, como arquivo qualquer")
        << QByteArray("\xEF\xBB\xBF<!DOCTYPE html><html><body>Manutenção</body></html>")
        << QByteArray("Content-Type: application/octet-stream") << pagina;
    QTest::newRow("página XHTML") << QByteArray("<?xml version=\"1.0\"?><html/>")
                                  << QByteArray("Content-Type: application/xhtml+xml") << pagina;
    // The declared type wins over the content: a real workbook announced as HTML is reported as a
    // page. The capitals check that the type is compared without regard to case.
    QTest::newRow("tipo HTML, corpo de planilha")
        << planilha_ << QByteArray("Content-Type: TEXT/HTML") << pagina;
    QTest::newRow("vazio") << QByteArray() << TIPO_PLANILHA << QStringList{"resposta vazia"};
    // No byte arrives to be looked at: the type alone says it is a page.
    QTest::newRow("página vazia") << QByteArray() << QByteArray("Content-Type: text/html")
                                  << pagina;
    // Neither a page nor a workbook, so it gets the general message and not the one about
    // maintenance.
    QTest::newRow("JSON") << QByteArray(R"({"erro":"modalidade inexistente"})")
                          << QByteArray("Content-Type: application/json")
                          << QStringList{"não é uma planilha"};
    // Only a zip's local header opens a workbook; "PK" alone is any text's start.
    QTest::newRow("PK sem zip") << QByteArray("PKG 2027: serviço indisponível") << TIPO_PLANILHA
                                << QStringList{"enviou algo que não é uma planilha"};
    // The first half of a zip still begins with its local header, so the body passes as a workbook
    // and fails only in the reader. The empty list sends the row to the second part of
    // corpo_invalido().
    QTest::newRow("planilha pela metade")
        << planilha_.left(planilha_.size() / 2) << TIPO_PLANILHA << QStringList();
}

void TesteRespostas::corpo_invalido() {
    QFETCH(QByteArray, corpo);
    QFETCH(QByteArray, tipo);
    QFETCH(QStringList, mensagem);
    ServidorLocal servidor;
    QVERIFY(servidor.ouvir());
    // An empty type in the table means that no type header is passed at all, which differs from
    // sending one with an empty value.
    const QByteArray resposta =
        resposta_http(200, corpo, tipo.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{tipo});
    servidor.responder([&](const Pedido&) { return fixa(resposta); });
    FonteHttps fonte(opcoes_locais(servidor.url()));

    const Desfecho d = executar(fonte);
    QVERIFY(!d.tabela.has_value());
    QVERIFY(!d.outra_excecao);
    // Wrong content is not tried again.
    QCOMPARE(servidor.pedidos().size(), 1);
    if (!mensagem.isEmpty()) {
        for (const QString& m : mensagem) {
            QVERIFY2(d.erro.contains(m), qPrintable(d.erro));
        }
        return;
    }
    // The reader's own message reaches the player, with what to do.
    QString esperado;
    // The expected text is taken from the reader itself, run on the same bytes, so the test
    // follows the reader when its wording changes.
    try {
        ler_planilha(std::string_view(corpo.constData(), static_cast<std::size_t>(corpo.size())));
    } catch (const ErroFonte& e) {
        esperado = QString::fromUtf8(e.what());
    }
    // If the reader accepted the bytes, esperado would still be empty and the comparison below
    // would have nothing to stand on.
    QVERIFY(!esperado.isEmpty());
    QCOMPARE(d.erro, esperado + "; tente mais tarde.");
}

void TesteRespostas::sem_resposta_data() {
    QTest::addColumn<QByteArray>("enviado");
    // Which limit ends the call: the minimum speed, or the whole transfer's time.
    QTest::addColumn<bool>("pelo_tempo_total");
    QTest::newRow("calado") << QByteArray() << false;
    QTest::newRow("parado no meio") << resposta_http(200, planilha_).left(1500) << false;
    QTest::newRow("calado, tempo total") << QByteArray() << true;
    QTest::newRow("parado no meio, tempo total")
        << resposta_http(200, planilha_).left(1500) << true;
}

// A server that sends part of an answer, or none, and then goes silent must end in a time-out.
// Each row sets only one of the two limits low, so that it is clear which one ended the call.
void TesteRespostas::sem_resposta() {
    QFETCH(QByteArray, enviado);
    QFETCH(bool, pelo_tempo_total);
    ServidorLocal servidor;
    QVERIFY(servidor.ouvir());
    // The false keeps the answer from ending. A close would count as a dropped connection, which
    // the policy retries, and not as a slow server.
    servidor.responder([&](const Pedido&) { return fixa(enviado, false); });
    OpcoesTransporte o = opcoes_locais(servidor.url());
    if (pelo_tempo_total) {
        // No speed limit at all: only the total time can end it.
        o.velocidade_minima = 0;
        o.tempo_total_s = 1;
    } else {
        // A stalled transfer moves 0 bytes a second, far below the 100000 asked for, so one second
        // under the minimum is enough to end it.
        o.tempo_lento_s = 1;
        o.velocidade_minima = 100000;
    }
    FonteHttps fonte(o);

    const Desfecho d = executar(fonte);
    QVERIFY(!d.tabela.has_value());
    QVERIFY2(d.erro.contains("não respondeu a tempo"), qPrintable(d.erro));
    // The connection had been made, so the time-out counts as a slow answer, which the retry
    // policy does not repeat.
    QCOMPARE(servidor.pedidos().size(), 1);
}

void TesteRespostas::cancelamento_data() {
    QTest::addColumn<bool>("durante");
    QTest::newRow("antes de começar") << false;
    QTest::newRow("com o servidor calado") << true;
}

// Covers a stop asked for before the call and one that arrives while it waits on a silent server.
// Both must end as a stop, with neither a table nor a message.
void TesteRespostas::cancelamento() {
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
        // The stop has to land in the middle of the transfer, so the loop waits until the server
        // has seen the request. It also leaves if the call ends early, and the check below then
        // fails instead of the test hanging here.
        while (servidor.pedidos().isEmpty() && !chamada.pronta()) {
            QTest::qWait(5);
        }
        QVERIFY(!chamada.pronta());
        parar.request_stop();
        // The clock starts after the stop was requested, so the time reported below is the delay
        // of the reaction and not the length of the call.
        relogio.start();
    }
    const Desfecho d = chamada.esperar();
    if (durante) {
        qInfo("a chamada terminou %lld ms depois do pedido de parada", relogio.elapsed());
    } else {
        // A connection opened by mistake could reach the server slightly after the call returned;
        // the pause lets it be counted before zero is claimed.
        QTest::qWait(200);
        QCOMPARE(servidor.conexoes(), 0);
    }
    QVERIFY(!d.tabela.has_value());
    QVERIFY2(d.parada, qPrintable(d.erro));
    QVERIFY(d.erro.isEmpty());
}

void TesteRespostas::corpo_grande_data() {
    QTest::addColumn<QByteArray>("corpo");
    QTest::addColumn<qint64>("max_corpo");
    QTest::addColumn<bool>("com_tamanho");
    QTest::addColumn<bool>("comprimir");
    QTest::addColumn<bool>("grande_demais");
    const QByteArray lixo(5000, 'x');
    const qint64 tamanho = planilha_.size();
    QTest::newRow("5000 bytes, com tamanho") << lixo << qint64(1000) << true << false << true;
    QTest::newRow("5000 bytes, sem tamanho") << lixo << qint64(1000) << false << false << true;
    // 5000 equal bytes compress to far less than 1000, so the announced length is within the cap.
    // Only counting the bytes as they are decompressed can find the excess.
    QTest::newRow("comprimido pequeno, descomprimido acima")
        << lixo << qint64(1000) << true << true << true;
    QTest::newRow("planilha 1 byte acima, com tamanho")
        << planilha_ << tamanho - 1 << true << false << true;
    QTest::newRow("planilha 1 byte acima, sem tamanho")
        << planilha_ << tamanho - 1 << false << false << true;
    // The cap is inclusive: a body of exactly max_corpo bytes passes, while the rows above, with
    // the cap one byte below the size, are refused.
    QTest::newRow("planilha no limite, com tamanho")
        << planilha_ << tamanho << true << false << false;
    QTest::newRow("planilha no limite, sem tamanho")
        << planilha_ << tamanho << false << false << false;
}

// The cap has to hold with and without an announced length, because without one the excess shows
// only while the body is arriving.
void TesteRespostas::corpo_grande() {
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
        // The cap is not tried again.
        QCOMPARE(servidor.pedidos().size(), 1);
    } else {
        QVERIFY2(d.tabela.has_value(), qPrintable(d.erro));
        conferir_tabela(*d.tabela);
    }
}

void TesteRespostas::limite_padrao_de_50_mb_data() {
    QTest::addColumn<int>("excesso");
    QTest::addColumn<bool>("com_tamanho");
    QTest::newRow("50 MB") << 0 << true;
    QTest::newRow("50 MB e 1 byte, com tamanho") << 1 << true;
    QTest::newRow("50 MB e 1 byte, sem tamanho") << 1 << false;
}

// The cap the program runs with: a workbook of exactly 50 MB comes through, one byte more is
// refused as too big, whether the server gives the length or not.
void TesteRespostas::limite_padrao_de_50_mb() {
    QFETCH(int, excesso);
    QFETCH(bool, com_tamanho);
    // 50 x 1024 x 1024 = 52428800 bytes, so a megabyte is taken here as 1024 x 1024 and not as a
    // million.
    constexpr std::size_t CINQUENTA_MB = 50u * 1024u * 1024u;
    // A small workbook brought to size by a stored part that nothing in it names.
    const auto planilha_de = [](std::size_t enchimento) {
        auto partes = teste::partes_minimas(
            R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Concurso</t></is></c></row>)"
            R"(<row r="2"><c r="A2"><v>3001</v></c></row>)");
        partes.emplace_back("xl/media/enchimento.bin", std::string(enchimento, '\0'));
        return teste::zip_de(partes, false);
    };
    const std::size_t tamanho = CINQUENTA_MB + static_cast<std::size_t>(excesso);
    // The workbook is first built with an empty filler to measure everything else. The part is
    // stored uncompressed, so each byte of filler adds exactly one to the file, and the difference
    // is the filler needed.
    QByteArray corpo = QByteArray::fromStdString(planilha_de(tamanho - planilha_de(0).size()));
    // The cases differ by a single byte, so the construction is checked before anything is
    // concluded from it.
    QCOMPARE(static_cast<std::size_t>(corpo.size()), tamanho);
    const QByteArray resposta = resposta_http(200, corpo, {TIPO_PLANILHA}, com_tamanho);
    // The answer already holds its own copy of the body; this lets go of some 50 MB before the
    // transfer needs memory of its own.
    corpo.clear();
    ServidorLocal servidor;
    QVERIFY(servidor.ouvir());
    servidor.responder([&](const Pedido&) { return fixa(resposta); });
    // The options the program runs with, but for the local address.
    FonteHttps fonte(opcoes_locais(servidor.url()));

    const Desfecho d = executar(fonte);
    if (excesso == 0) {
        QVERIFY2(d.tabela.has_value(), qPrintable(d.erro));
        QCOMPARE(nomes(d.tabela->colunas), QStringList{"Concurso"});
        QCOMPARE(d.tabela->num_linhas(), std::size_t{1});
        // 3001 is the value of cell A2 above, which shows that the sheet was read and not merely
        // accepted for its size.
        QCOMPARE(d.tabela->rotulo(0), 3001LL);
    } else {
        QVERIFY(!d.tabela.has_value());
        QCOMPARE(d.erro, QString::fromUtf8("a resposta do servidor de resultados é grande demais "
                                           "(mais de 50 MB); tente mais tarde."));
        QCOMPARE(servidor.pedidos().size(), 1);
    }
}

void TesteRespostas::falta_de_memoria_ao_receber_data() {
    QTest::addColumn<QByteArray>("resposta");
    // Without a length that counts the body, the buffer is sized to the cap at the first byte;
    // with a cap no memory can hold, that allocation throws inside libcurl's callback.
    QTest::newRow("sem tamanho") << resposta_http(200, planilha_, {}, false);
    // This answer does carry a length, but it counts the compressed bytes and so cannot tell how
    // large the buffer must be.
    QTest::newRow("comprimida") << resposta_http(200, qCompress(planilha_, 9).mid(4),
                                                 {"Content-Encoding: deflate"});
}

void TesteRespostas::falta_de_memoria_ao_receber() {
    QFETCH(QByteArray, resposta);
    ServidorLocal servidor;
    QVERIFY(servidor.ouvir());
    servidor.responder([&](const Pedido&) { return fixa(resposta); });
    OpcoesTransporte o = opcoes_locais(servidor.url());
    o.max_corpo = ALOCACAO_IMPOSSIVEL;
    FonteHttps fonte(o);

    const Desfecho d = executar(fonte);
    QVERIFY(!d.tabela.has_value());
    // The allocation fails in a callback that libcurl, a C library, calls. The exception must not
    // unwind through its frames, so the caller has to receive the failure as an ordinary error
    // message.
    QVERIFY(!d.outra_excecao);
    QVERIFY(!d.parada);
    QVERIFY2(d.erro.contains(QString::fromUtf8(
                 "memória insuficiente para ler o histórico; feche outros programas e tente de "
                 "novo.")),
             qPrintable(d.erro));
    // Not a flaky answer: asked once.
    QCOMPARE(servidor.pedidos().size(), 1);
}

void TesteRespostas::redirecionamentos_data() {
    QTest::addColumn<int>("saltos");
    QTest::addColumn<bool>("laco");
    QTest::addColumn<bool>("sucesso");
    QTest::newRow("1 salto") << 1 << false << true;
    QTest::newRow("5 saltos") << 5 << false << true;
    // Five redirects are followed and a sixth is not; the row before stands on the limit and this
    // one just past it.
    QTest::newRow("6 saltos") << 6 << false << false;
    QTest::newRow("laço") << 0 << true << false;
}

void TesteRespostas::redirecionamentos() {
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
        // Dropping the three characters of "/r/" leaves the number: "/r/5" gives 5.
        const int n = p.caminho.mid(3).toInt();
        if (n == 0) {
            return fixa(planilha);
        }
        const QByteArray proximo = "/r/" + QByteArray::number(n - 1);
        // Even numbers send an absolute address and odd ones a relative path. From /r/5 the next
        // is the relative /r/4, which in turn answers with the full address of /r/3, so both forms
        // must be resolved.
        return fixa(redirecionamento(n % 2 == 0 ? servidor.url(proximo) : proximo));
    });
    FonteHttps fonte(
        opcoes_locais(servidor.url(laco ? "/laco" : "/r/" + QByteArray::number(saltos))));

    const Desfecho d = executar(fonte);
    if (sucesso) {
        QVERIFY2(d.tabela.has_value(), qPrintable(d.erro));
        conferir_tabela(*d.tabela);
        // Every hop is a request, and the workbook one more: five hops ask for /r/5 down to /r/0,
        // six in all.
        QCOMPARE(servidor.pedidos().size(), saltos + 1);
    } else {
        QVERIFY(!d.tabela.has_value());
        QVERIFY2(d.erro.contains("redirecionou o pedido vezes demais"), qPrintable(d.erro));
        // The first request and five redirects, no more.
        QCOMPARE(servidor.pedidos().size(), 6);
    }
}

void TesteRespostas::endereco_recusado_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("modo_local");
    QTest::addColumn<QString>("mensagem");
    // The first address itself, not a redirect.
    const QString inseguro = "o endereço do servidor de resultados não é seguro (não é https)";
    QTest::newRow("http fora do modo local") << "http://127.0.0.1:%1/" << false << inseguro;
    // Local mode lets plain http through, and nothing else: ftp is refused even with it on.
    QTest::newRow("ftp") << "ftp://127.0.0.1:%1/" << true << inseguro;
    QTest::newRow("arquivo local") << "file:///etc/hostname" << true << inseguro;
    // Without a scheme the text is not taken for an https address and completed; it is reported as
    // invalid.
    QTest::newRow("sem esquema") << "127.0.0.1:%1/" << false << "inválido";
    QTest::newRow("texto qualquer") << "resultados da quinzola" << false << "inválido";
}

void TesteRespostas::endereco_recusado() {
    QFETCH(QString, url);
    QFETCH(bool, modo_local);
    QFETCH(QString, mensagem);
    ServidorLocal servidor;
    QVERIFY(servidor.ouvir());
    servidor.responder([&](const Pedido&) { return fixa(resposta_http(200, planilha_)); });
    OpcoesTransporte o;
    // The row about a local file and the one with loose text have no place for the port, and
    // QString::arg() prints a warning when there is no marker to replace.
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

// An unknown game must be refused from its name alone, before the network is touched, and the
// message must quote that name without growing with it.
void TesteRespostas::jogo_desconhecido() {
    ServidorLocal servidor;
    QVERIFY(servidor.ouvir());
    servidor.responder([&](const Pedido&) { return fixa(resposta_http(200, planilha_)); });
    FonteHttps fonte(opcoes_locais(servidor.url()));

    const Desfecho d = Chamada(fonte, {}, "outra loteria").esperar();
    QVERIFY(!d.tabela.has_value());
    QVERIFY2(d.erro.contains("outra loteria"), qPrintable(d.erro));
    // A name quoted in the message is cut short.
    const Desfecho longo = Chamada(fonte, {}, "loteria " + std::string(100000, 'z')).esperar();
    QVERIFY(!longo.tabela.has_value());
    QVERIFY2(longo.erro.contains("loteria zzzz"), qPrintable(longo.erro));
    // The name has over 100000 characters, yet the whole error box must stay within 300, with the
    // beginning of the name still legible in it.
    QVERIFY2(caixa_de_erro(longo.erro).size() <= 300, qPrintable(longo.erro));
    QTest::qWait(200);
    QCOMPARE(servidor.conexoes(), 0);
}

// One FonteHttps serves four calls at once, which must not mix their transfers or their results.
// All of them are started before the first is waited for, so that they can overlap.
void TesteRespostas::chamadas_concorrentes() {
    ServidorLocal servidor;
    QVERIFY(servidor.ouvir());
    const QByteArray resposta = resposta_http(200, planilha_);
    servidor.responder([&](const Pedido&) { return fixa(resposta); });
    FonteHttps fonte(opcoes_locais(servidor.url()));

    // Declared after the source and so destroyed before it, also when a failed check returns early
    // with calls still in the list.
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

void TesteRespostas::so_navegador() {
    ServidorLocal servidor;
    QVERIFY(servidor.ouvir());
    const QByteArray planilha = resposta_http(200, planilha_, {TIPO_PLANILHA});
    // A 403 is not retried, so a single missing or altered header makes the call fail on its first
    // request.
    const QByteArray recusa = resposta_http(403, PAGINA_HTML, {"Content-Type: text/html"});
    // Answers only what a browser on the results portal would send.
    servidor.responder([&](const Pedido& p) {
        const bool navegador =
            p.cabecalhos.value("user-agent").startsWith("Mozilla/5.0 (") &&
            p.cabecalhos.value("accept").startsWith(
                "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet") &&
            p.cabecalhos.value("accept-language").startsWith("pt-BR") &&
            p.cabecalhos.value("referer") == "https://loterias.caixa.gov.br/" &&
            p.cabecalhos.value("origin") == "https://loterias.caixa.gov.br";
        return fixa(navegador ? planilha : recusa);
    });
    FonteHttps fonte(opcoes_locais(servidor.url("/portaldeloterias/api/resultados/download")));

    const Desfecho d = executar(fonte);
    QVERIFY2(d.tabela.has_value(), qPrintable(d.erro));
    conferir_tabela(*d.tabela);
    QCOMPARE(servidor.pedidos().size(), 1);
}

void TesteRespostas::mensagens_curtas_data() {
    QTest::addColumn<QByteArray>("resposta");
    QTest::addColumn<QStringList>("mensagem");
    const QByteArray motivo(50000, 'a');
    // 1 << 20 is 1048576 bytes of text: a page this size must be recognised without any of it
    // reaching the message.
    const QByteArray pagina = "<html><body>" + QByteArray(1 << 20, 'x') + "</body></html>";
    // The reason phrase is the server's prose, never the player's: the status alone is named.
    QTest::newRow("418 com motivo enorme")
        << QByteArray("HTTP/1.1 418 " + motivo + "\r\nContent-Length: 0\r\n\r\n")
        << QStringList{"status 418", "tente mais tarde"};
    // The byte E1 opens a sequence of three in UTF-8 but is followed by 01, so the phrase is not
    // valid text. The escape after it would change the colour of a terminal that printed it.
    QTest::newRow("418 com controles e bytes inválidos")
        << QByteArray("HTTP/1.1 418 Ol\xe1\x01\x1b[31m fim\r\nContent-Length: 0\r\n\r\n")
        << QStringList{"status 418", "tente mais tarde"};
    QTest::newRow("403 com página enorme")
        << resposta_http(403, pagina, {"Content-Type: text/html"})
        << QStringList{"recusou o acesso"};
    QTest::newRow("503 com motivo enorme")
        << QByteArray("HTTP/1.1 503 " + motivo + "\r\nContent-Length: 0\r\n\r\n")
        << QStringList{"indisponível"};
    QTest::newRow("200 com página enorme")
        << resposta_http(200, pagina, {"Content-Type: text/html"}) << QStringList{"manutenção"};
}

void TesteRespostas::mensagens_curtas() {
    QFETCH(QByteArray, resposta);
    QFETCH(QStringList, mensagem);
    ServidorLocal servidor;
    QVERIFY(servidor.ouvir());
    servidor.responder([&](const Pedido&) { return fixa(resposta); });
    FonteHttps fonte(opcoes_locais(servidor.url()));

    const Desfecho d = executar(fonte);
    QVERIFY(!d.tabela.has_value());
    for (const QString& m : mensagem) {
        QVERIFY2(d.erro.contains(m), qPrintable(d.erro));
    }
    QVERIFY2(caixa_de_erro(d.erro).size() <= 300, qPrintable(d.erro));
    QVERIFY2(!tem_controle(d.erro), qPrintable(d.erro));
    // The run of letters comes from the huge reason phrases and "fim" from the one with control
    // characters; finding either would mean that the server's own words had leaked into the
    // message.
    QVERIFY2(!d.erro.contains("aaaa") && !d.erro.contains("fim"), qPrintable(d.erro));
}

// A stop while the service's name is being looked up, from a name server that never answers:
// heard at the next look at the stop request, and the call returns without waiting for the
// lookup to give up.
void TesteRespostas::parada_durante_o_nome() {
    QString erro_montagem;
    Desfecho d;
    // The counters start at -1 so that a step that was never reached cannot be mistaken for a real
    // count of zero.
    int olhares_depois = -1;
    int consultas_ao_parar = -1;
    int consultas_ao_voltar = -1;
    // The thread only records what happened in the captured variables. The checks wait until after
    // join(), when the thread can no longer write to them and a failed one can return from the
    // test itself.
    std::thread t([&] {
        NomesCalados nomes;
        // Two tries, 2 s apart: a lookup that is waited for ends after 4 s.
        erro_montagem = nomes.montar(pasta_.path(), "timeout:2 attempts:2");
        if (!erro_montagem.isEmpty()) {
            return;
        }
        std::stop_source parar;
        OpcoesTransporte o;
        o.url = "https://resultados.quinzola.test/download";
        // Called at each look at the stop request. The first look after a query has reached the
        // name server asks for the stop and counts itself as 1; a later look would find the stop
        // already requested and raise the count to 2.
        o.ao_olhar_parada = [&] {
            if (parar.stop_requested()) {
                ++olhares_depois;
            } else if (nomes.consultas() > 0) {
                // The lookup has reached the server: stop now, mid-lookup.
                consultas_ao_parar = nomes.consultas();
                olhares_depois = 1;
                parar.request_stop();
            }
        };
        FonteHttps fonte(o);
        try {
            d.tabela = fonte.buscar_historico(ID_JOGO, parar.get_token());
        } catch (const ErroFonte& e) {
            d.erro = QString::fromUtf8(e.what());
        } catch (const CargaParada&) {
            d.parada = true;
        }
        // Read as soon as the call is back and while the name server still exists, so that queries
        // arriving later do not count.
        consultas_ao_voltar = nomes.consultas();
    });
    t.join();
    QVERIFY2(erro_montagem.isEmpty(), qPrintable(erro_montagem));
    QVERIFY2(d.parada, qPrintable(d.erro));
    // The look that saw the stop was the last one.
    QCOMPARE(olhares_depois, 1);
    // Confirms that the stop came during a lookup; without a query seen, the test would have shown
    // nothing about interrupting one.
    QVERIFY(consultas_ao_parar >= 1);
    // Waiting for the lookup would have let the resolver's second try, 2 s later, arrive.
    QVERIFY2(consultas_ao_voltar <= 2,
             qPrintable(QStringLiteral("%1 consultas").arg(consultas_ao_voltar)));
}

// A name server that never answers, given up on after one short try: the name was not found,
// which is no lack of memory.
void TesteRespostas::nome_nao_encontrado() {
    QString erro_montagem;
    Desfecho d;
    std::thread t([&] {
        NomesCalados nomes;
        // One try of one second, so the resolver gives up quickly and on its own; the source does
        // not repeat a name that was not found.
        erro_montagem = nomes.montar(pasta_.path(), "timeout:1 attempts:1");
        if (!erro_montagem.isEmpty()) {
            return;
        }
        OpcoesTransporte o;
        o.url = "https://resultados.quinzola.test/download";
        FonteHttps fonte(o);
        try {
            // An empty token can never ask for a stop, so the call can only end by itself.
            d.tabela = fonte.buscar_historico(ID_JOGO, {});
        } catch (const ErroFonte& e) {
            d.erro = QString::fromUtf8(e.what());
        } catch (const CargaParada&) {
            d.parada = true;
        }
    });
    t.join();
    QVERIFY2(erro_montagem.isEmpty(), qPrintable(erro_montagem));
    QVERIFY(!d.tabela.has_value());
    QVERIFY(!d.parada);
    QVERIFY2(d.erro.startsWith(QString::fromUtf8(
                 "o servidor de resultados não foi encontrado na rede; verifique se a internet "
                 "está funcionando e tente de novo")),
             qPrintable(d.erro));
}

// Gives the tests a QCoreApplication, whose events the local server and the waits depend on,
// without needing a display.
QTEST_GUILESS_MAIN(TesteRespostas)

#include "tst_respostas.moc"
