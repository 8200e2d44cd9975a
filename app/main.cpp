#include "app/gerador_quinzola.h"
#include "app/icone.h"
#include "app/memoria.h"
#include "app/recursos.h"
#include "app/tema.h"
#include "app/traducoes.h"
#include "history/https/fonte_https.h"
#ifdef _WIN32
#include "export/gravador.h"
#else
#include "app/modulos.h"
#include "export/modulo.h"
#include "history/https/modulo.h"
#endif

#include <QApplication>
#include <QTimer>

#include <memory>
#include <random>

#if QUINZOLA_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif
#if QUINZOLA_DBUS
#include <QDBusConnection>
#endif

#include <system_error>
#include <thread>
#include <utility>

namespace {

// A piece of the start-up done on a second core; where the system gives no thread, nothing is
// started and the work is done where it is first needed, as without this.
template <typename Tarefa> std::jthread em_paralelo(Tarefa tarefa) {
    try {
        return std::jthread(std::move(tarefa));
    } catch (const std::system_error&) {
        return {};
    }
}

} // namespace

int main(int argc, char* argv[]) {
#if QUINZOLA_FONTCONFIG
    // Fontconfig reads its configuration and its caches of the system's fonts on a second core
    // while Qt connects to the display; the font database the theme needs next finds them ready.
    std::jthread fontes = em_paralelo([] { FcInit(); });
    QApplication app(argc, argv);
    if (fontes.joinable()) {
        fontes.join();
    }
#else
    QApplication app(argc, argv);
#endif
#if QUINZOLA_DBUS
    // The accessibility bridge connects to the session bus at the window's first text and waits
    // for it there; connected here on a second core while the theme and the window's surface are
    // set up, it is ready by then. Joined before Qt goes.
    std::jthread barramento = em_paralelo([] { QDBusConnection::sessionBus(); });
#endif
    // Read while the theme is set and the controls are made.
    auto icone =
        std::make_shared<quinzola::IconeEmLeitura>(quinzola::resource_path("quinzola.ico"));
    quinzola::preparar_memoria_do_processo();
    quinzola::instalar_traducoes_do_qt(app);
    quinzola::aplicar_tema_escuro(app);

    quinzola::DependenciasJanela dependencias;
#ifdef _WIN32
    dependencias.fonte = std::make_shared<quinzola::FonteHttps>();
    dependencias.gravador = quinzola::gravador_direto();
#else
    const QString pasta = QApplication::applicationDirPath();
    dependencias.fonte = std::make_shared<quinzola::FonteDoModulo>(
        quinzola::Modulo{quinzola::caminho_modulo(pasta, quinzola::modulo_https::ARQUIVO)},
        std::string(quinzola::URL_RESULTADOS));
    dependencias.gravador = std::make_shared<quinzola::GravadorDoModulo>(
        quinzola::Modulo{quinzola::caminho_modulo(pasta, quinzola::modulo_exportar::ARQUIVO)});
#endif
    dependencias.dialogos = std::make_shared<quinzola::DialogosQt>();
    std::random_device entropia;
    dependencias.semente = (static_cast<std::uint64_t>(entropia()) << 32) ^ entropia();
    dependencias.icone = std::move(icone);

    quinzola::GeradorQuinzola janela(std::move(dependencias));
    // Shown from inside the event loop: a close that arrives at once then ends the loop, where
    // before the loop runs the quit it asks for would be lost and the process would linger.
    QTimer::singleShot(0, &janela, [&janela] { janela.show(); });
    return app.exec();
}
