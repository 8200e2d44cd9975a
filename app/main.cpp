#include "app/gerador_quinzola.h"
#include "app/partida.h"
#include "app/recursos.h"
#include "history/https/fonte_https.h"
#ifdef _WIN32
#include "export/gravador.h"

#include <windows.h>
#else
#include "app/modulo.h"
#endif

#include <QApplication>
#include <QFile>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>

namespace {

quinzola::DependenciasJanela dependencias_da_janela() {
    quinzola::DependenciasJanela dependencias;
#ifdef _WIN32
    dependencias.fonte = std::make_shared<quinzola::FonteHttps>();
    dependencias.gravador = quinzola::gravador_direto();
#else
#ifdef QUINZOLA_MODULO_AO_LADO
    // The build tree's program: the module is built beside it.
    const QString pasta = QApplication::applicationDirPath();
#else
    const QString pasta = QFile::decodeName(QUINZOLA_PASTA_MODULO);
#endif
    const auto modulo = std::make_shared<quinzola::Modulo>(pasta);
    dependencias.fonte =
        std::make_shared<quinzola::FonteDoModulo>(modulo, std::string(quinzola::URL_RESULTADOS));
    dependencias.gravador = std::make_shared<quinzola::GravadorDoModulo>(modulo);
#endif
    dependencias.dialogos = std::make_shared<quinzola::DialogosQt>();
    std::random_device entropia;
    dependencias.semente = (static_cast<std::uint64_t>(entropia()) << 32) ^ entropia();
    dependencias.arquivo_icone = quinzola::resource_path("quinzola.ico");
    return dependencias;
}

} // namespace

int main(int argc, char* argv[]) {
#ifdef _WIN32
    // Every library the program loads comes from Windows' own folder or the program's, never
    // from the current folder or PATH.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_APPLICATION_DIR);
#endif
    quinzola::Partida partida;
    QApplication app(argc, argv);
    partida.preparar(app);
    quinzola::GeradorQuinzola janela(dependencias_da_janela());
    // Shown from inside the event loop: a close that arrives at once then ends the loop, where
    // before the loop runs the quit it asks for would be lost and the process would linger.
    QTimer::singleShot(0, &janela, [&janela] { janela.show(); });
    return app.exec();
}
