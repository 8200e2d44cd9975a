#include "app/carregador_historico.h"
#include "common/espera.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace quinzola;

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
};

QTEST_GUILESS_MAIN(TesteCarregadorHistorico)
#include "tst_carregador_historico.moc"
