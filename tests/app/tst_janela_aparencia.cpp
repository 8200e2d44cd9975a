// How the window looks: its icon and resources, the dark theme's fills, pressed and hovered
// buttons, and every control whole.
#include "janela_teste.h"

#include "app/recursos.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace quinzola;
using namespace quinzola::teste;

// Checks the window by its drawn pixels and its laid-out geometry as well as by its properties.
// Each test builds its own Janela, so no state passes from one to the next, and brings it as far
// as it needs: a loaded history enables the generate button, and a press of that one brings the
// export buttons into use. The colour tests then sample a button's fill and compare it with a
// fixed colour or by brightness, while the layout tests measure rectangles and the room around the
// text. The data functions supply the rows that the tests of the same name fetch.
class TesteJanelaAparencia : public QObject {
    Q_OBJECT

private slots:
    void icone_ausente_e_presente();
    void resource_path_nas_duas_formas();
    void preenchimento_exato_data();
    void preenchimento_exato();
    void desabilitado_apagado();
    void pressionado_e_sob_o_mouse();
    void texto_nao_toca_as_bordas();
    void controles_inteiros_data();
    void controles_inteiros();
};

// Covers three icon paths: no file, a good file and a broken one. Both failures must leave a null
// window icon and a window that still shows its load button.
void TesteJanelaAparencia::icone_ausente_e_presente() {
    QTemporaryDir pasta;
    // Nothing has been written to the new temporary folder, so this path names no file.
    Janela sem(pasta.filePath("quinzola.ico"));
    QVERIFY(sem.janela->windowIcon().isNull());
    QVERIFY(sem.achar<QPushButton>("btn_carregar")->isVisible());

    const QString icone = QStringLiteral(QUINZOLA_ICONE_TESTE);
    // Stops with the path if the test icon itself is absent, which would otherwise look like a
    // failure to load it.
    QVERIFY2(QFileInfo::exists(icone), qPrintable(icone));
    Janela com(icone);
    QVERIFY(!com.janela->windowIcon().isNull());
    // Only the sizes a title bar and a taskbar use; the desktop takes its big ones from the icon
    // theme.
    QCOMPARE(com.janela->windowIcon().availableSizes(),
             (QList<QSize>{{48, 48}, {32, 32}, {16, 16}}));

    // The length 6 below is needed because the literal starts with a NUL: taken as a C string it
    // would be empty.
    QFile lixo(pasta.filePath("lixo.ico"));
    // An icon file's header, claiming one image, and nothing behind it.
    QVERIFY(lixo.open(QIODevice::WriteOnly) &&
            lixo.write(QByteArray("\0\0\1\0\1\0", 6) + "não é um ícone") > 0);
    // Closing flushes the buffered bytes, so the window below reads the whole file from disk.
    lixo.close();
    Janela ilegivel(lixo.fileName());
    QVERIFY(ilegivel.janela->windowIcon().isNull());
    QVERIFY(ilegivel.achar<QPushButton>("btn_carregar")->isVisible());
}

// The order matters outside Windows: the answer depends on whether share/quinzola exists beside
// bin, so the checks against the working folder must run before that folder is made.
void TesteJanelaAparencia::resource_path_nas_duas_formas() {
    QTemporaryDir prefixo;
    QVERIFY(QDir(prefixo.path()).mkpath("bin"));
    QTemporaryDir trabalho;
    const QString bin = prefixo.filePath("bin");

#ifdef _WIN32
    // On Windows the resources sit beside the program, wherever it was started from.
    QCOMPARE(resource_path("quinzola.ico", bin, trabalho.path()),
             QDir(bin).absoluteFilePath("quinzola.ico"));
    QCOMPARE(resource_path("sub/a.png", bin, trabalho.path()),
             QDir(bin).absoluteFilePath("sub/a.png"));
    // Making the installed layout's folder must change nothing here, so the same call is repeated
    // with the same expected answer.
    QVERIFY(QDir(prefixo.path()).mkpath("share/quinzola"));
    QCOMPARE(resource_path("quinzola.ico", bin, trabalho.path()),
             QDir(bin).absoluteFilePath("quinzola.ico"));
#else
    // Not installed: the working folder is the base.
    QCOMPARE(resource_path("quinzola.ico", bin, trabalho.path()),
             QDir(trabalho.path()).absoluteFilePath("quinzola.ico"));
    QCOMPARE(resource_path("sub/a.png", bin, trabalho.path()),
             QDir(trabalho.path()).absoluteFilePath("sub/a.png"));

    // Installed: share/quinzola beside bin is the base.
    QVERIFY(QDir(prefixo.path()).mkpath("share/quinzola"));
    // The arguments are those of the first call and only the disk has changed, so an answer kept
    // from that call would fail. The new folder is empty: its existence decides, not that of the
    // icon in it.
    QCOMPARE(resource_path("quinzola.ico", bin, trabalho.path()),
             QDir(prefixo.filePath("share/quinzola")).absoluteFilePath("quinzola.ico"));
#endif

    // A relative working folder is made absolute.
    const QString relativo = resource_path("x.ico", QString(), ".");
    QVERIFY(QDir::isAbsolutePath(relativo));
    QCOMPARE(relativo, QDir::current().absoluteFilePath("x.ico"));
}

// The phase says how far the window is taken first: "inicio" is untouched, "carregado" has a
// history, "listado" has also had the generate button pressed. The load button has two rows
// because its fill turns from blue to green after a load.
void TesteJanelaAparencia::preenchimento_exato_data() {
    QTest::addColumn<QString>("botao");
    QTest::addColumn<QString>("fase");
    QTest::addColumn<QString>("cor");
    QTest::newRow("carregar no início") << "btn_carregar"
                                        << "inicio"
                                        << "#1f6aa5";
    QTest::newRow("carregar após a carga") << "btn_carregar"
                                           << "carregado"
                                           << "#2ecc71";
    QTest::newRow("gerar") << "btn_gerar"
                           << "carregado"
                           << "#1f6aa5";
    QTest::newRow("verificar") << "btn_verificar"
                               << "carregado"
                               << "#e67e22";
    QTest::newRow("excel") << "btn_excel"
                           << "listado"
                           << "#27ae60";
    QTest::newRow("pdf") << "btn_pdf"
                         << "listado"
                         << "#c0392b";
    QTest::newRow("doação") << "btn_doacao"
                            << "listado"
                            << "#b37700";
}

void TesteJanelaAparencia::preenchimento_exato() {
    QFETCH(QString, botao);
    QFETCH(QString, fase);
    QFETCH(QString, cor);
    Janela j;
    // "listado" passes through here too, since the generate button stays disabled until a history
    // is loaded.
    if (fase != "inicio") {
        QVERIFY(j.carregar(historico({SORTEIO_A})));
    }
    if (fase == "listado") {
        QTest::mouseClick(j.achar<QPushButton>("btn_gerar"), Qt::LeftButton);
    }
    auto* alvo = j.janela->findChild<QPushButton*>(botao);
    QVERIFY(alvo);
    // This button is on the second tab, and a widget on a tab that is not current is not visible.
    if (botao == "btn_verificar") {
        j.achar<QTabWidget>("tabview")->setCurrentIndex(1);
    }
    QVERIFY(alvo->isVisible());
    // A disabled button is drawn in a duller fill, so this must hold before the colours mean
    // anything.
    QVERIFY(alvo->isEnabled());
    // The same flat fill with and without the keyboard focus (the ring is drawn around it).
    for (const bool com_foco : {false, true}) {
        // The pass without focus comes first because both share one window, and the attribute set
        // below is not cleared again.
        if (com_foco) {
            // As after Tab: the style then draws its own focus marks unless told not to.
            j.janela->setAttribute(Qt::WA_KeyboardFocusChange);
            // A widget has the focus only in an active window, and activation may take a turn of
            // the event loop, hence the wait below.
            j.janela->activateWindow();
            alvo->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(alvo->hasFocus());
        } else {
            alvo->clearFocus();
        }
        for (const QColor& amostra : preenchimento(alvo)) {
            QVERIFY2(
                cor_proxima(amostra, QColor(cor), 2),
                qPrintable(QString("%1 %2 mostra %3")
                               .arg(botao, com_foco ? "com foco" : "sem foco", amostra.name())));
        }
    }
    // White text on the fill.
    const QImage img = imagem(alvo);
    // Scans the row at mid-height, which crosses the text, up to the first bright pixel. No
    // channel of the expected fills is above 230 (the e6 of #e67e22), below the limit of 235.
    bool tem_branco = false;
    for (int x = 0; x < img.width() && !tem_branco; ++x) {
        tem_branco = brilho(img.pixelColor(x, img.height() / 2)) > 235;
    }
    QVERIFY(tem_branco);
}

// Nothing is loaded, which is what keeps the generate button disabled.
void TesteJanelaAparencia::desabilitado_apagado() {
    Janela j;
    auto* gerar = j.achar<QPushButton>("btn_gerar");
    QVERIFY(!gerar->isEnabled());
    const QColor azul("#1f6aa5");
    const QColor fundo = j.janela->palette().color(QPalette::Window);
    for (const QColor& amostra : preenchimento(gerar)) {
        // Clearly away from the enabled colour, and nearer the window's background.
        QVERIFY2(!cor_proxima(amostra, azul, 20), qPrintable(amostra.name()));
        // With the next check, this places the brightness strictly between the window's background
        // and the enabled blue.
        QVERIFY2(brilho(amostra) < brilho(azul), qPrintable(amostra.name()));
        QVERIFY2(brilho(amostra) > brilho(fundo), qPrintable(amostra.name()));
    }
}

// Both states must differ from the plain blue in the right direction, darker when pressed and
// lighter when hovered, by less than 40 in brightness.
void TesteJanelaAparencia::pressionado_e_sob_o_mouse() {
    Janela j;
    QVERIFY(j.carregar(historico({SORTEIO_A})));
    auto* gerar = j.achar<QPushButton>("btn_gerar");
    gerar->clearFocus();
    const QColor azul("#1f6aa5");

    // The fill is sampled between press and release, as the pressed look lasts only while the
    // button is held.
    QTest::mousePress(gerar, Qt::LeftButton);
    const QColor pressionado = preenchimento(gerar).front();
    QTest::mouseRelease(gerar, Qt::LeftButton);
    QVERIFY2(brilho(pressionado) < brilho(azul), qPrintable(pressionado.name()));
    QVERIFY2(brilho(pressionado) > brilho(azul) - 40, qPrintable(pressionado.name()));

    // Going to another button first makes the next move an entry into this one, wherever the
    // pointer was before.
    QTest::mouseMove(j.achar<QPushButton>("btn_carregar"));
    QTest::mouseMove(gerar);
    QTRY_VERIFY(gerar->underMouse());
    const QColor sobre = preenchimento(gerar).front();
    QVERIFY2(brilho(sobre) > brilho(azul), qPrintable(sobre.name()));
    QVERIFY2(brilho(sobre) < brilho(azul) + 40, qPrintable(sobre.name()));
}

// The measuring is split by tab: the generate button is on the first and the verify button on the
// second, while the others show on both.
void TesteJanelaAparencia::texto_nao_toca_as_bordas() {
    Janela j;
    QVERIFY(j.carregar(historico({SORTEIO_A})));
    QTest::mouseClick(j.achar<QPushButton>("btn_gerar"), Qt::LeftButton);
    j.achar<QLineEdit>("entry_qtd")->setFocus();
    j.achar<QTabWidget>("tabview")->setCurrentIndex(1);
    for (const char* nome :
         {"btn_carregar", "btn_verificar", "btn_excel", "btn_pdf", "btn_doacao"}) {
        const int folga = folga_do_texto(j.achar<QPushButton>(nome));
        QVERIFY2(folga >= 6, qPrintable(QString("%1: %2 px").arg(nome).arg(folga)));
    }
    j.achar<QTabWidget>("tabview")->setCurrentIndex(0);
    const int folga = folga_do_texto(j.achar<QPushButton>("btn_gerar"));
    QVERIFY2(folga >= 6, qPrintable(QString("btn_gerar: %1 px").arg(folga)));
}

// The shared 8 is 3 + 1 + 4, so the first tab must show 19 named controls and the second 11.
void TesteJanelaAparencia::controles_inteiros_data() {
    QTest::addColumn<int>("aba");
    QTest::addColumn<int>("visiveis");
    // The header's 3, the result area, the export row's 4, and the tab's own.
    QTest::newRow("Gerador Inteligente") << 0 << 8 + 11;
    QTest::newRow("Conferidor de Histórico") << 1 << 8 + 3;
}

void TesteJanelaAparencia::controles_inteiros() {
    QFETCH(int, aba);
    QFETCH(int, visiveis);
    Janela j;
    QVERIFY(j.carregar(historico({SORTEIO_A, SORTEIO_B, SORTEIO_C}, 3001)));
    QTest::mouseClick(j.achar<QPushButton>("btn_gerar"), Qt::LeftButton);
    j.achar<QTabWidget>("tabview")->setCurrentIndex(aba);
    // Lets the pending layout work of the tab change finish, so that the geometry read below is
    // current.
    QApplication::processEvents();
    j.achar<QLineEdit>(aba == 0 ? "entry_qtd" : "entry_conferir")->setFocus();

    const QRect janela = j.janela->rect();
    std::vector<QWidget*> vistos;
    // The search goes through all levels and picks by object name: "btn_gerar" matches, while
    // "tabview", with no underscore after "tab", does not, nor do Qt's own unnamed inner widgets.
    for (QWidget* widget : j.janela->findChildren<QWidget*>(
             QRegularExpression("^(btn|label|entry|slider|check|txt|frame|tab)_"))) {
        // Skips the other tab's controls, which would upset the count below.
        if (!widget->isVisible()) {
            continue;
        }
        vistos.push_back(widget);
        const QString nome = widget->objectName();
        const QRect na_janela(widget->mapTo(j.janela.get(), QPoint(0, 0)), widget->size());
        QVERIFY2(janela.contains(na_janela), qPrintable(nome));
        // Lying inside the window is not enough, as a parent clips its children to its own
        // rectangle.
        QVERIFY2(widget->parentWidget()->rect().contains(widget->geometry()), qPrintable(nome));
        // Room for the whole text: nothing elided or cut.
        if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLabel*>(widget)) {
            const QSize dica = widget->sizeHint();
            QVERIFY2(widget->width() >= dica.width() && widget->height() >= dica.height(),
                     qPrintable(QString("%1: %2x%3 para %4x%5")
                                    .arg(nome)
                                    .arg(widget->width())
                                    .arg(widget->height())
                                    .arg(dica.width())
                                    .arg(dica.height())));
        }
        if (auto* botao = qobject_cast<QPushButton*>(widget)) {
            QVERIFY2(folga_do_texto(botao) >= 6, qPrintable(nome));
        }
        // These have no fixed text to fit, so only their height is checked.
        if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QSlider*>(widget)) {
            QVERIFY2(widget->height() >= widget->minimumSizeHint().height(), qPrintable(nome));
        }
    }
    // The loop passes over hidden controls silently; the exact count is what catches one that has
    // vanished.
    QCOMPARE(int(vistos.size()), visiveis);
    // Controls side by side never cover each other.
    for (QWidget* a : vistos) {
        // Only siblings are compared: geometry is relative to the parent, and a frame rightly
        // covers the controls inside it.
        for (QWidget* b : vistos) {
            if (a != b && a->parentWidget() == b->parentWidget()) {
                QVERIFY2(!a->geometry().intersects(b->geometry()),
                         qPrintable(a->objectName() + " / " + b->objectName()));
            }
        }
    }
}

// The application object must exist before any widget is made. The value of qExec becomes the exit
// code, nonzero when a test fails.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    preparar_aplicacao(app);
    TesteJanelaAparencia teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "tst_janela_aparencia.moc"
