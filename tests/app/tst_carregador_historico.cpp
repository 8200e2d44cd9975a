#include "app/carregador_historico.h"
#include "common/espera.h"
#include "memoria_que_falha.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <thread>
#include <vector>

using namespace quinzola;
using namespace quinzola::teste;

namespace {

// A source that holds every load until it is stopped, as a slow server would.
class FonteQueEspera : public FonteResultados {
public:
    TabelaHistorico buscar_historico(std::string_view, std::stop_token parar) override {
        ++chamadas;
        dormir_ou_parar(std::chrono::hours(1), parar);
        ++paradas;
        throw CargaParada{};
    }
    std::atomic<int> chamadas{0};
    std::atomic<int> paradas{0};
};

// A small history of two draws. When armed, the worker's allocations fail as set, from the
// source's own on: its table, the summary and lookups, the outcome and its hand-over.
class FonteSemMemoria : public FonteResultados {
public:
    TabelaHistorico buscar_historico(std::string_view, std::stop_token) override {
        if (armar.exchange(false)) {
            alocacoes_ate_falhar = a_partir_de;
            falhas_seguidas = seguidas;
        }
        TabelaHistorico tabela;
        for (int b = 1; b <= 15; ++b) {
            tabela.colunas.push_back("Bola" + std::to_string(b));
        }
        for (int l = 0; l < 2; ++l) {
            std::vector<Celula> linha;
            for (int b = 1; b <= 15; ++b) {
                linha.emplace_back(double(b + l));
            }
            tabela.linhas.push_back(std::move(linha));
        }
        return tabela;
    }
    std::atomic<bool> armar{false};
    long a_partir_de = 0;
    int seguidas = 0;
};

} // namespace

class TesteCarregadorHistorico : public QObject {
    Q_OBJECT

private slots:
    // Presses in quick succession, then the window closing, many times over: each stop is asked
    // while a worker is waiting for its turn or inside the source, and every worker must end. A
    // stop heard through std::stop_callback could hang here on the Windows runtime.
    void pressa_e_fechamento_terminam_sempre() {
        auto fonte = std::make_shared<FonteQueEspera>();
        int entregas = 0;
        for (int ciclo = 0; ciclo < 300; ++ciclo) {
            CarregadorHistorico carregador(fonte, [&](ResultadoCarga) { ++entregas; });
            carregador.iniciar();
            carregador.iniciar();
            if (ciclo % 3 == 0) {
                carregador.iniciar();
            }
            if (ciclo % 2 == 0) {
                // Sometimes the last load reaches the source before the close.
                const auto ate = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                while (fonte->chamadas.load() <= fonte->paradas.load() &&
                       std::chrono::steady_clock::now() < ate) {
                    std::this_thread::yield();
                }
                QVERIFY(fonte->chamadas.load() > fonte->paradas.load());
            }
            carregador.encerrar();
            // Leaving the scope joins every worker.
        }
        QCOMPARE(fonte->chamadas.load(), fonte->paradas.load());
        QVERIFY(fonte->chamadas.load() >= 150);
        QCoreApplication::processEvents();
        // Stopped loads deliver nothing.
        QCOMPARE(entregas, 0);
    }

    void sem_memoria_em_cada_alocacao_data() {
        QTest::addColumn<int>("seguidas");
        QTest::newRow("uma") << 1;
        // Enough that handing the failure over waits for memory, more than once.
        QTest::newRow("três seguidas") << 3;
    }

    void sem_memoria_em_cada_alocacao() {
        // Every allocation of a load on its worker fails in turn, the last ones handing the
        // outcome over included. Each load ends in one outcome, a success or a failure that says
        // it ran out of memory (an empty text, which the window names so), never in the end of
        // the program; and the next load, with memory, succeeds.
        QFETCH(int, seguidas);
        auto fonte = std::make_shared<FonteSemMemoria>();
        std::optional<ResultadoCarga> entregue;
        int entregas = 0;
        CarregadorHistorico carregador(fonte, [&](ResultadoCarga resultado) {
            ++entregas;
            entregue = std::move(resultado);
        });
        const auto carregar = [&]() -> bool {
            entregas = 0;
            entregue.reset();
            carregador.iniciar();
            return QTest::qWaitFor([&] { return entregas > 0; }, 20000);
        };
        int falhas = 0;
        long k = 0;
        for (;; ++k) {
            QVERIFY2(k < 5000, "the allocations never ran out");
            const int antes = falhas_provocadas.load();
            fonte->a_partir_de = k;
            fonte->seguidas = seguidas;
            fonte->armar = true;
            QVERIFY2(carregar(), qPrintable(QString("allocation %1: no outcome").arg(k)));
            QTest::qWait(1);
            QCOMPARE(entregas, 1);
            const bool provocada = falhas_provocadas.load() > antes;
            if (const auto* falha = std::get_if<CargaFalha>(&*entregue)) {
                QVERIFY2(provocada, falha->mensagem.c_str());
                const QString texto = QString::fromStdString(falha->mensagem);
                QVERIFY2(texto.isEmpty() ||
                             texto == "memória insuficiente para ler o histórico; feche outros "
                                      "programas e tente de novo.",
                         qPrintable(QString("allocation %1: %2").arg(k).arg(texto)));
                ++falhas;
            } else {
                QVERIFY(std::holds_alternative<CargaSucesso>(*entregue));
            }
            QVERIFY(carregar());
            QVERIFY(std::holds_alternative<CargaSucesso>(*entregue));
            if (!provocada) {
                break;
            }
        }
        // Out of memory did strike, in the loads' every stage.
        QVERIFY(falhas > 10);
        qInfo("%ld allocations of a load, %d of them ending it in a failure", k, falhas);
    }
};

QTEST_GUILESS_MAIN(TesteCarregadorHistorico)
#include "tst_carregador_historico.moc"
