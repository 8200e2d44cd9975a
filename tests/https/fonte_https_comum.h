#pragma once

// What the tests of the HTTPS source share: a workbook shaped like the official one, one call of
// the source on a thread of its own, scripted local servers, and the test's certificates (a
// self-signed one; a chain whose leaf is sent without its intermediate).

#include "history/https/fonte_https.h"
#include "history/tabela.h"
#include "history/xlsx/leitor_xlsx.h"
#include "proxy_local.h"
#include "servidor_local.h"
#include "texto_do_jogador.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

using namespace quinzola;

struct Sorteio {
    long long concurso;
    const char* data;
    std::array<int, 15> bolas;
};

inline const std::vector<Sorteio> SORTEIOS = {
    {3001, "02/01/2024", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    {3002, "04/01/2024", {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}},
    {3003, "06/01/2024", {1, 2, 3, 4, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25}},
    {3004, "09/01/2024", {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 1, 3, 5}},
};

inline QStringList cabecalho_oficial() {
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
inline QByteArray planilha_oficial(const QString& pasta) {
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

inline QStringList nomes(const std::vector<std::string>& colunas) {
    QStringList l;
    for (const std::string& c : colunas) {
        l << QString::fromStdString(c);
    }
    return l;
}

inline void conferir_tabela(const TabelaHistorico& tabela) {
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

inline OpcoesTransporte opcoes_locais(const QByteArray& url) {
    OpcoesTransporte o;
    o.url = url.toStdString();
    o.permitir_http_local = true;
    // Short waits between tries; what they are made of is tested apart.
    o.repeticao.esperas = {std::chrono::milliseconds(10), std::chrono::milliseconds(30)};
    return o;
}

inline QList<int> em_ms(const std::vector<std::chrono::milliseconds>& esperas) {
    QList<int> l;
    for (const auto& e : esperas) {
        l << static_cast<int>(e.count());
    }
    return l;
}

// What the error box shows.
inline QString caixa_de_erro(const QString& erro) {
    return QStringLiteral("Erro na carga: ") + erro;
}

inline bool tem_controle(const QString& texto) {
    return std::any_of(texto.begin(), texto.end(),
                       [](QChar c) { return c.category() == QChar::Other_Control; });
}

inline const QByteArray TIPO_PLANILHA =
    "Content-Type: application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
inline const QByteArray PAGINA_HTML =
    "<!DOCTYPE html><html><head><title>Acesso negado</title></head><body><h1>Acesso "
    "negado</h1></body></html>";

// Steps of a scripted server: raw answers, or this marker for a reset connection.
inline const QByteArray DERRUBAR = "<derrubar>";

struct Desfecho {
    std::optional<TabelaHistorico> tabela;
    QString erro;
    // Ended by the stop request: no failure to report.
    bool parada = false;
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
              } catch (const CargaParada&) {
                  desfecho_.parada = true;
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
        if (!desfecho_.erro.isEmpty()) {
            mensagens_vistas().append(desfecho_.erro);
        }
        return desfecho_;
    }

    // Every failure's text the calls of one test row ended with, for the check after it.
    static QStringList& mensagens_vistas() {
        static QStringList vistas;
        return vistas;
    }

private:
    Desfecho desfecho_;
    std::atomic<bool> pronta_{false};
    std::thread thread_;
};

inline Desfecho executar(FonteHttps& fonte) {
    return Chamada(fonte).esperar();
}

inline Resposta fixa(const QByteArray& bytes, bool fechar = true) {
    return Resposta{bytes, fechar};
}

// A server that answers each request with the next step, the last one repeated.
inline void roteirizar(ServidorLocal& servidor, const QList<QByteArray>& passos) {
    servidor.responder([&servidor, passos](const Pedido&) {
        const qsizetype i = std::min(servidor.pedidos().size(), passos.size()) - 1;
        if (passos[i] == DERRUBAR) {
            Resposta r;
            r.derrubar = true;
            return r;
        }
        return fixa(passos[i]);
    });
}

// Resets before a good answer: the load's tries (three) outlast one or two, not a reset every time.
inline void linhas_de_derrubadas() {
    QTest::addColumn<int>("derrubadas");
    QTest::addColumn<bool>("sucesso");
    QTest::newRow("uma vez") << 1 << true;
    QTest::newRow("duas vezes") << 2 << true;
    QTest::newRow("sempre") << 3 << false;
}

// Each test program's fixture: its initTestCase calls preparar, its cleanup conferir_mensagens.
class FixturaFonteHttps : public QObject {
protected:
    // The workbook, and no proxy for anything here. With `tls`, the self-signed certificate for
    // 127.0.0.1; with `cadeia`, the chain and its servers too. A machine without TLS fails here,
    // once: the certificate checks are the point of these tests.
    void preparar(bool tls, bool cadeia = false);
    // Whatever a test row ended with, the player reads Portuguese and is told what to do.
    void conferir_mensagens();

    std::unique_ptr<ServidorLocal> servidor_tls();
    // Sends its own certificate alone, without any chain.
    std::unique_ptr<ServidorLocal> servidor_tls(const QSslCertificate& certificado,
                                                const QSslKey& chave);

    QTemporaryDir pasta_;
    QByteArray planilha_;
    QString arquivo_certificado_;
    QSslCertificate certificado_;
    QSslKey chave_;

    // A root, an intermediate under it, and a leaf for 127.0.0.1 under the intermediate whose
    // caIssuers address is on aia_; plus a self-made CA with the intermediate's name and key.
    std::unique_ptr<ServidorLocal> aia_;
    QString arquivo_raiz_;
    QByteArray intermediario_pem_;
    QByteArray intermediario_p7c_;
    QByteArray feita_em_casa_pem_;
    QByteArray nao_ca_pem_;
    QSslCertificate folha_;
    QSslKey chave_folha_;
    // The same key, with its caIssuers address on aia_tls_, over https.
    QSslCertificate folha_aia_https_;
    std::unique_ptr<ServidorLocal> aia_tls_;
    // Leaves for 127.0.0.1 straight under the root, with folha.key: one whose dates have not
    // begun, one whose dates are over.
    QSslCertificate futura_;
    QSslCertificate vencida_;

private:
    void gerar_cadeia();
};
