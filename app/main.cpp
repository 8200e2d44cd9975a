#include "app/gerador_quinzola.h"
#include "app/icone.h"
#include "app/memoria.h"
#include "app/recursos.h"
#include "app/tema.h"
#include "history/https/fonte_https.h"
#ifndef _WIN32
#include "app/fonte_modulo.h"
#endif

#include <QApplication>
#include <QTimer>

#include <memory>
#include <random>

#if QUINZOLA_FONTCONFIG
#include <fontconfig/fontconfig.h>

#include <thread>
#endif

int main(int argc, char* argv[]) {
#if QUINZOLA_FONTCONFIG
    // Fontconfig reads its configuration and its caches of the system's fonts on a second core
    // while Qt connects to the display; the font database the theme needs next finds them ready.
    std::thread fontes([] { FcInit(); });
    QApplication app(argc, argv);
    fontes.join();
#else
    QApplication app(argc, argv);
#endif
    // Read while the theme is set and the controls are made.
    auto icone =
        std::make_shared<quinzola::IconeEmLeitura>(quinzola::resource_path("quinzola.ico"));
    quinzola::preparar_memoria_do_processo();
    quinzola::aplicar_tema_escuro(app);

    quinzola::DependenciasJanela dependencias;
#ifdef _WIN32
    dependencias.fonte = std::make_shared<quinzola::FonteHttps>();
#else
    dependencias.fonte = std::make_shared<quinzola::FonteDoModulo>(
        quinzola::caminho_modulo_https(QApplication::applicationDirPath()),
        std::string(quinzola::URL_RESULTADOS));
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
