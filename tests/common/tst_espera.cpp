#include "common/espera.h"

#include <QTest>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace quinzola;
using namespace std::chrono_literals;

class TesteEspera : public QObject {
    Q_OBJECT

private slots:
    void pronto_por_outra_thread() {
        std::mutex mutex;
        std::condition_variable cv;
        bool pronto = false;
        std::stop_source fonte;
        std::jthread outra([&] {
            std::this_thread::sleep_for(20ms);
            std::lock_guard trava(mutex);
            pronto = true;
            cv.notify_all();
        });
        std::unique_lock trava(mutex);
        QVERIFY(esperar_ou_parar(cv, trava, fonte.get_token(), [&] { return pronto; }));
        QVERIFY(trava.owns_lock());
    }

    void parada_termina_a_espera() {
        std::mutex mutex;
        std::condition_variable cv;
        std::stop_source fonte;
        std::jthread outra([&] {
            std::this_thread::sleep_for(20ms);
            fonte.request_stop();
        });
        std::unique_lock trava(mutex);
        QVERIFY(!esperar_ou_parar(cv, trava, fonte.get_token(), [] { return false; }));
        QVERIFY(fonte.stop_requested());
        QVERIFY(trava.owns_lock());
    }

    void prazo_termina_a_espera() {
        std::mutex mutex;
        std::condition_variable cv;
        std::unique_lock trava(mutex);
        const auto ate = std::chrono::steady_clock::now() + 30ms;
        QVERIFY(!esperar_ou_parar(
            cv, trava, std::stop_token{}, [] { return false; }, ate));
        QVERIFY(std::chrono::steady_clock::now() >= ate);
    }

    void dormir_ou_parar() {
        QVERIFY(quinzola::dormir_ou_parar(5ms, std::stop_token{}));
        std::stop_source fonte;
        fonte.request_stop();
        QVERIFY(!quinzola::dormir_ou_parar(std::chrono::hours(1), fonte.get_token()));
    }
};

QTEST_APPLESS_MAIN(TesteEspera)
#include "tst_espera.moc"
