#include "app/partida.h"

#include "app/memoria.h"
#include "app/tema.h"
#include "app/traducoes.h"

#include <QApplication>
#include <QString>

#include <system_error>
#include <utility>

#if QUINZOLA_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif
#if QUINZOLA_DBUS
#include <QDBusConnection>
#endif

namespace quinzola {

namespace {

// Work done on another core; where the system gives no thread, nothing is started and the work
// is done where it is first needed, as without this.
template <typename Tarefa> std::jthread em_paralelo(Tarefa tarefa) {
    try {
        return std::jthread(std::move(tarefa));
    } catch (const std::system_error&) {
        return {};
    }
}

} // namespace

Partida::Partida() {
#if QUINZOLA_FONTCONFIG
    // Leans on Qt 6.4 drawing text through fontconfig on xcb and wayland (measured with 6.4.2).
    // Its configuration and font caches, read once per process, are read here while Qt connects
    // to the display.
    fontes_ = em_paralelo([] { FcInit(); });
#endif
}

Partida::~Partida() = default;

void Partida::preparar(QApplication& app) {
    if (fontes_.joinable()) {
        fontes_.join();
    }
#if QUINZOLA_DBUS
    // Leans on Qt's accessibility bridge connecting to the session bus at the first text (6.4.2).
    // It waits for the bus there, on xcb and wayland; connected here meanwhile. Only where that
    // bridge runs, so the first text waits for this very connection and the thread has ended
    // before a window can be closed; elsewhere (offscreen) nothing would use it, and a bus that
    // never answered would hold the process's exit in Qt's own, which waits for its bus thread.
    const QString plataforma = QApplication::platformName();
    if (plataforma == u"xcb" || plataforma.startsWith(u"wayland")) {
        barramento_ = em_paralelo([] { QDBusConnection::sessionBus(); });
    }
#endif
    preparar_memoria_do_processo();
    // Before the window: Qt takes some of its texts as it makes a control.
    instalar_traducoes_do_qt(app);
    aplicar_tema_escuro(app);
    // The desktop pairs the window with quinzola.desktop, and so with the icon theme's images.
    QApplication::setDesktopFileName(QStringLiteral("quinzola"));
}

} // namespace quinzola
