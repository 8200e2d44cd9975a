// The start-up benchmark's floor for any window with text: the bare window with one short label,
// with fontconfig started on a second core as the program starts it. What it adds to the bare
// window is what drawing the first text at all costs (the fonts found, one face opened, shaped and
// drawn), which no window with text can avoid.
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <fontconfig/fontconfig.h>

#include <thread>

int main(int argc, char* argv[]) {
    std::thread fontes([] { FcInit(); });
    QApplication app(argc, argv);
    fontes.join();
    QWidget janela;
    janela.setWindowTitle(QStringLiteral("Janela com rótulo"));
    janela.resize(850, 850);
    auto* pilha = new QVBoxLayout(&janela);
    pilha->addWidget(new QLabel(QStringLiteral("Quinzola")));
    janela.show();
    return app.exec();
}
