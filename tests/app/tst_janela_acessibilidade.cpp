// What a screen reader and a keyboard user get: the names read out, Enter in the fields, the tab
// order and a visible focus.
#include "janela_teste.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <initializer_list>
#include <memory>

using namespace quinzola;
using namespace quinzola::teste;

// Drives the real window and checks what assistive technology and the keyboard meet. Tests create
// their own window through Janela, so no state passes from one to the next; those that need bets
// or results load a history first, since the buttons that generate and check start disabled. Slots
// ending in _data fill a table, and Qt Test runs the slot of the same base name once per row,
// reading the columns with QFETCH. Tests that send Tab or measure the focus wait for the window to
// become active, as focus follows the active window.
class TesteJanelaAcessibilidade : public QObject {
    Q_OBJECT

private slots:
    void nome_acessivel_segue_o_texto();
    void nomes_acessiveis_dos_campos_data();
    void nomes_acessiveis_dos_campos();
    void enter_nos_campos_data();
    void enter_nos_campos();
    void ordem_de_tabulacao_data();
    void ordem_de_tabulacao();
    void foco_visivel_data();
    void foco_visivel();
    void foco_inicial_no_botao_de_carga();
    void nenhuma_palavra_em_ingles();
    void menus_de_contexto_em_portugues_data();
    void menus_de_contexto_em_portugues();
};

// Compares the name read out with the text on screen before and after events that change that
// text: a load renames the button, the slider rewrites the odds.
void TesteJanelaAcessibilidade::nome_acessivel_segue_o_texto() {
    Janela j;
    auto* carregar = j.achar<QPushButton>("btn_carregar");
    QCOMPARE(nome_lido(carregar), QString("1. CARREGAR DADOS E SINCRONIZAR HISTÓRICO"));
    QVERIFY(j.carregar(historico({SORTEIO_A})));
    QCOMPARE(nome_lido(carregar), QString("DADOS SINCRONIZADOS \u2705"));
    QCOMPARE(nome_lido(j.achar<QLabel>("label_stats")), j.achar<QLabel>("label_stats")->text());
    // There are 3,268,760 ways to draw 15 of 25 numbers, and a bet of 17 covers 136 of them, so
    // the odds are 3,268,760 / 136 = 24,035.
    j.achar<QSlider>("slider_num")->setValue(17);
    QCOMPARE(nome_lido(j.achar<QLabel>("label_chance")), QString("Chance: 1 em 24.035"));
    // No fixed name anywhere a text can change.
    for (QAbstractButton* botao : std::initializer_list<QAbstractButton*>{
             carregar, j.achar<QPushButton>("btn_gerar"), j.achar<QPushButton>("btn_verificar"),
             j.achar<QPushButton>("btn_excel"), j.achar<QPushButton>("btn_pdf"),
             j.achar<QPushButton>("btn_doacao"), j.achar<QCheckBox>("check_inedito")}) {
        // Qt reads a button's text when no accessible name is set. A name set by hand would go on
        // being read after the text changed, so it has to stay empty here.
        QVERIFY2(botao->accessibleName().isEmpty(), qPrintable(botao->objectName()));
        QCOMPARE(nome_lido(botao), botao->text());
    }
    for (auto* rotulo : j.janela->findChildren<QLabel*>()) {
        QVERIFY2(rotulo->accessibleName().isEmpty(), qPrintable(rotulo->objectName()));
    }
}

// These controls carry no caption of their own that could be read, so each needs a fixed name,
// unlike the buttons and labels above.
void TesteJanelaAcessibilidade::nomes_acessiveis_dos_campos_data() {
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("nome");
    QTest::newRow("entry_qtd") << "entry_qtd"
                               << "Quantidade de jogos";
    QTest::newRow("slider_num") << "slider_num"
                                << "Números por jogo";
    QTest::newRow("slider_pares") << "slider_pares"
                                  << "Pares por jogo";
    QTest::newRow("entry_conferir") << "entry_conferir"
                                    << "Dezenas a conferir";
    QTest::newRow("txt_resultado") << "txt_resultado"
                                   << "Resultado";
}

void TesteJanelaAcessibilidade::nomes_acessiveis_dos_campos() {
    QFETCH(QString, campo);
    QFETCH(QString, nome);
    Janela j;
    // The rows mix line edits, sliders and a text area, so the search is by object name over plain
    // QWidget. An unknown name gives null and the next line ends the row.
    auto* widget = j.janela->findChild<QWidget*>(campo);
    QVERIFY(widget);
    QCOMPARE(nome_lido(widget), nome);
}

// Return and the keypad's Enter are two key codes in Qt, so both get a row. The rows with
// carregado false keep the buttons disabled, and Enter must then do nothing.
void TesteJanelaAcessibilidade::enter_nos_campos_data() {
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("tecla");
    QTest::addColumn<bool>("carregado");
    const QString dezenas = "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15";
    QTest::newRow("qtd, Return") << "entry_qtd"
                                 << "3" << int(Qt::Key_Return) << true;
    QTest::newRow("qtd, Enter do teclado numérico") << "entry_qtd"
                                                    << "3" << int(Qt::Key_Enter) << true;
    QTest::newRow("qtd, botão desabilitado") << "entry_qtd"
                                             << "3" << int(Qt::Key_Return) << false;
    QTest::newRow("conferir, Return") << "entry_conferir" << dezenas << int(Qt::Key_Return) << true;
    QTest::newRow("conferir, Enter do teclado numérico")
        << "entry_conferir" << dezenas << int(Qt::Key_Enter) << true;
    QTest::newRow("conferir, botão desabilitado")
        << "entry_conferir" << dezenas << int(Qt::Key_Return) << false;
}

// Types into a field, presses the key and reads the result from the window's state and the text
// area. The branch for an unloaded window comes first because its outcome is the same for both
// fields.
void TesteJanelaAcessibilidade::enter_nos_campos() {
    QFETCH(QString, campo);
    QFETCH(QString, texto);
    QFETCH(int, tecla);
    QFETCH(bool, carregado);
    Janela j;
    if (carregado) {
        QVERIFY(j.carregar(historico({SORTEIO_A}, 700)));
    }
    auto* area = j.achar<QPlainTextEdit>("txt_resultado");
    // A marker text: if it is still there after the key, no action wrote to the area.
    area->setPlainText("antes");
    if (campo == "entry_conferir") {
        // The field for checking lies on the second tab, and a widget on a hidden page cannot take
        // the focus.
        j.achar<QTabWidget>("tabview")->setCurrentIndex(1);
    }
    auto* entrada = j.janela->findChild<QLineEdit*>(campo);
    QVERIFY(entrada);
    entrada->setFocus();
    QTest::keyClicks(entrada, texto);
    QTest::keyClick(entrada, Qt::Key(tecla));

    if (!carregado) {
        QCOMPARE(area->toPlainText(), QString("antes"));
        QVERIFY(j.janela->estado().jogos().empty());
        QVERIFY(j.dialogos->caixas.empty());
    } else if (campo == "entry_qtd") {
        // Three bets for the typed "3" show that Enter took the quantity from the field.
        QCOMPARE(j.janela->estado().jogos().size(), std::size_t(3));
        QVERIFY(area->toPlainText().contains("JOGOS GERADOS COM SUCESSO"));
    } else {
        // The one draw loaded is numbered 700 and holds 1 to 15, the very numbers typed, hence 15
        // hits.
        QCOMPARE(area->toPlainText(),
                 QString("--- ANÁLISE DE HISTÓRICO ---\n\nConcurso 700: 15 ACERTOS"));
    }
    // The field keeps its text and the focus, ready for the next try.
    QCOMPARE(entrada->text(), texto);
    QVERIFY(j.dialogos->caixas.empty());
}

void TesteJanelaAcessibilidade::ordem_de_tabulacao_data() {
    QTest::addColumn<int>("aba");
    QTest::addColumn<QStringList>("ordem");
    // The list starts and ends on the load button, so a row also checks that the tab chain closes
    // on itself.
    QTest::newRow("Gerador Inteligente")
        << 0 << QStringList{"btn_carregar",  "tabview",      "entry_qtd",  "slider_num",
                            "check_inedito", "slider_pares", "btn_gerar",  "txt_resultado",
                            "btn_excel",     "btn_pdf",      "btn_doacao", "btn_carregar"};
    // The first page's controls are hidden here, and Tab skips them.
    QTest::newRow("Conferidor de Histórico")
        << 1 << QStringList{"btn_carregar",  "tabview",       "entry_conferir",
                            "btn_verificar", "txt_resultado", "btn_excel",
                            "btn_pdf",       "btn_doacao",    "btn_carregar"};
}

void TesteJanelaAcessibilidade::ordem_de_tabulacao() {
    QFETCH(int, aba);
    QFETCH(QStringList, ordem);
    Janela j;
    QVERIFY(j.carregar(historico({SORTEIO_A})));
    // Bets must exist first: the save and donation buttons are hidden until then and would drop
    // out of the tab chain.
    QTest::mouseClick(j.achar<QPushButton>("btn_gerar"), Qt::LeftButton);
    j.achar<QTabWidget>("tabview")->setCurrentIndex(aba);
    j.janela->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(j.janela.get()));
    // Sets a known start, whatever held the focus after the click and the change of tab.
    j.achar<QPushButton>("btn_carregar")->setFocus(Qt::OtherFocusReason);
    QStringList visitados{nome_do_foco()};
    // The start is already noted, so the twelve names of the first row take eleven presses. Each
    // key goes to whichever widget holds the focus by then.
    for (int i = 1; i < ordem.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visitados << nome_do_foco();
    }
    QCOMPARE(visitados, ordem);
    // Shift+Tab walks the same way back.
    QStringList de_volta{nome_do_foco()};
    for (int i = 1; i < ordem.size(); ++i) {
        // Qt reports Shift+Tab as a key of its own, Key_Backtab, with the Shift modifier set.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        de_volta << nome_do_foco();
    }
    // The way back was noted from end to start, so it is turned round before it is compared with
    // the same list.
    std::reverse(de_volta.begin(), de_volta.end());
    QCOMPARE(de_volta, ordem);
}

void TesteJanelaAcessibilidade::foco_visivel_data() {
    QTest::addColumn<QString>("campo");
    QTest::addColumn<int>("aba");
    for (const char* nome :
         {"btn_carregar", "tabview", "entry_qtd", "slider_num", "check_inedito", "slider_pares",
          "btn_gerar", "txt_resultado", "btn_excel", "btn_pdf", "btn_doacao"}) {
        QTest::newRow(nome) << nome << 0;
    }
    // These two are on the second page and must be shown before they can be focused, hence tab 1.
    QTest::newRow("entry_conferir") << "entry_conferir" << 1;
    QTest::newRow("btn_verificar") << "btn_verificar" << 1;
}

// Asks claros_com_o_foco for a count with the focus on the control and holds it against the
// control's outline, so large and small controls are judged by the same measure.
void TesteJanelaAcessibilidade::foco_visivel() {
    QFETCH(QString, campo);
    QFETCH(int, aba);
    Janela j;
    QVERIFY(j.carregar(historico({SORTEIO_A})));
    QTest::mouseClick(j.achar<QPushButton>("btn_gerar"), Qt::LeftButton);
    j.achar<QTabWidget>("tabview")->setCurrentIndex(aba);
    j.janela->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(j.janela.get()));
    auto* alvo = j.janela->findChild<QWidget*>(campo);
    QVERIFY(alvo);
    // A QTabWidget hands its focus to its tab bar, so the bar is what has to be measured, not the
    // whole page area.
    if (auto* abas = qobject_cast<QTabWidget*>(alvo)) {
        alvo = abas->tabBar();
    }
    // Away from the control first: the focus sits on a field far from it.
    QWidget* outro = campo == "txt_resultado"
                         ? static_cast<QWidget*>(j.achar<QPushButton>("btn_carregar"))
                         : j.achar<QPlainTextEdit>("txt_resultado");
    const int claros = claros_com_o_foco(alvo, outro);
    // Half the outline is the least accepted: a control of 200 by 40 has a perimeter of 480 and
    // needs a count of 240.
    const int perimetro = 2 * (alvo->width() + alvo->height());
    QVERIFY2(
        claros >= perimetro / 2,
        qPrintable(QString("%1: %2 claros, perímetro %3").arg(campo).arg(claros).arg(perimetro)));
}

// Under Wine and on Debian alike, the first key a player presses reaches the load button.
void TesteJanelaAcessibilidade::foco_inicial_no_botao_de_carga() {
    Janela j;
    j.janela->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(j.janela.get()));
    // Polls, because the focus may settle a little after the window is reported active.
    QTRY_COMPARE(nome_do_foco(), QString("btn_carregar"));
}

// Everything the window shows or says is Portuguese, Qt's own parts too: the tab bar's scroll
// buttons, hidden at this width, and the accessibility tree with its action names.
void TesteJanelaAcessibilidade::nenhuma_palavra_em_ingles() {
    Janela j;
    QVERIFY(j.carregar(historico({SORTEIO_A})));
    QTest::mouseClick(j.achar<QPushButton>("btn_gerar"), Qt::LeftButton);
    const auto rolagem = j.achar<QTabWidget>("tabview")->tabBar()->findChildren<QToolButton*>();
    QCOMPARE(rolagem.size(), 2);
    for (QToolButton* botao : rolagem) {
        // An empty name would hold no English word and so slip through the search below; it is
        // ruled out here.
        QVERIFY(!nome_lido(botao).isEmpty());
    }
    const QStringList achadas = ingles_em(j.janela.get());
    QVERIFY2(achadas.isEmpty(), qPrintable(achadas.join(" | ")));
}

void TesteJanelaAcessibilidade::menus_de_contexto_em_portugues_data() {
    QTest::addColumn<QString>("campo");
    QTest::newRow("entry_qtd") << "entry_qtd";
    QTest::newRow("entry_conferir") << "entry_conferir";
    QTest::newRow("txt_resultado") << "txt_resultado";
}

// The menu a right click opens in a field: Qt's own, in Portuguese.
void TesteJanelaAcessibilidade::menus_de_contexto_em_portugues() {
    QFETCH(QString, campo);
    Janela j;
    auto* widget = j.janela->findChild<QWidget*>(campo);
    QVERIFY(widget);
    // The caller owns the menu Qt creates. Declared after the window, it is deleted before the
    // field it acts on.
    std::unique_ptr<QMenu> menu;
    if (auto* linha = qobject_cast<QLineEdit*>(widget)) {
        linha->setText("01 02");
        menu.reset(linha->createStandardContextMenu());
    } else if (auto* area = qobject_cast<QPlainTextEdit*>(widget)) {
        area->setPlainText("01 02");
        menu.reset(area->createStandardContextMenu());
    }
    // Still null if the control is neither a line edit nor a plain text area.
    QVERIFY(menu);
    QStringList textos;
    for (const QAction* acao : menu->actions()) {
        if (!acao->isSeparator()) {
            // Qt adds a mnemonic mark and the key shortcut to these texts, which would spoil a
            // comparison with the bare word.
            textos << sem_atalho(acao->text());
        }
    }
    // Undo, redo, cut, copy, paste, delete and select all, at least.
    QVERIFY2(textos.size() >= 7, qPrintable(textos.join(" | ")));
    // Undo opens the menu of an editable field; Qt gives a read-only one just copy and select all.
    // So this also holds that the results area can be edited.
    QCOMPARE(textos.first(), QString("Desfazer"));
    QVERIFY(textos.contains("Colar"));
    const QStringList achadas = ingles_no_menu(*menu);
    QVERIFY2(achadas.isEmpty(), qPrintable(achadas.join(" | ")));
}

// The application object must exist before any widget, and it is prepared before the first window
// opens. qExec returns the number of failed tests, so 0 tells the caller all went well.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    preparar_aplicacao(app);
    TesteJanelaAcessibilidade teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "tst_janela_acessibilidade.moc"
