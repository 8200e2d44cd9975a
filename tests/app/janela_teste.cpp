/*
 * Drives the program's window with a scripted source and recorded dialogs, then measures what it
 * paints, what its texts say and where its focus is. A test queues an answer before each load; the
 * click makes the source take it on a worker, perhaps held at a gate, while the test waits with
 * the event loop running. The pixel helpers scale their grabs back to logical size, so their
 * offsets hold on any display. The text helpers gather strings from widgets, actions, menus and
 * the accessibility tree, and keep those holding a word of one English list.
 */
#include "janela_teste.h"

#include "app/tema.h"
#include "app/traducoes.h"
#include "common/espera.h"
#include "export/gravador.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <utility>

namespace quinzola::teste {

void preparar_aplicacao(QApplication& app) {
    instalar_traducoes_do_qt(app);
    aplicar_tema_escuro(app);
}

void DialogosGravados::erro(QWidget*, const QString& titulo, const QString& texto) {
    caixas.push_back({"erro", titulo, texto});
}

void DialogosGravados::aviso(QWidget*, const QString& titulo, const QString& texto) {
    caixas.push_back({"aviso", titulo, texto});
}

void DialogosGravados::informacao(QWidget*, const QString& titulo, const QString& texto) {
    caixas.push_back({"informacao", titulo, texto});
}

// The suffix is recorded before anything is thrown, so a test can tell the dialog was asked for
// even when it fails. The answer is not used up: the same one is given again until the test
// changes it.
std::optional<QString> DialogosGravados::arquivo_para_salvar(QWidget*, const QString& sufixo) {
    sufixos.push_back(sufixo);
    if (defeito == "logic_error") {
        // A fault of the program's own, as a bug would throw it.
        throw std::logic_error("defeito no diálogo");
    }
    if (defeito == "bad_alloc") {
        throw std::bad_alloc();
    }
    // An int has no std::exception base, so this reaches code that catches only by that type as
    // something it cannot take.
    if (defeito == "não padrão") {
        throw 42;
    }
    return proxima_resposta;
}

void FonteRoteirizada::enfileirar(Resposta resposta) {
    std::lock_guard trava(mutex_);
    respostas_.push_back(std::move(resposta));
}

// Answers are taken in the order they were queued, one a call, and the queue must hold one by
// then. The id is kept before the answer runs, so chamadas() counts calls begun, not finished.
TabelaHistorico FonteRoteirizada::buscar_historico(std::string_view id_jogo,
                                                   std::stop_token parar) {
    Resposta resposta;
    {
        std::lock_guard trava(mutex_);
        ids_.emplace_back(id_jogo);
        resposta = std::move(respostas_.front());
        respostas_.pop_front();
    }
    // Run with the lock released: the answer may wait at a gate, and ids(), chamadas() and
    // enfileirar() would block the test's thread until it opened.
    return resposta(parar);
}

std::vector<std::string> FonteRoteirizada::ids() const {
    std::lock_guard trava(mutex_);
    return ids_;
}

std::size_t FonteRoteirizada::chamadas() const {
    std::lock_guard trava(mutex_);
    return ids_.size();
}

// A stop requested by the time the wait ends wins over an open gate. viu_parada is set before the
// throw and is atomic, so a test can poll it without the mutex.
void Portao::esperar(std::stop_token parar) {
    std::unique_lock trava(mutex);
    esperar_ou_parar(cv, trava, parar, [this] { return aberto; });
    if (parar.stop_requested()) {
        viu_parada = true;
        throw ErroFonte("carga cancelada");
    }
}

void Portao::esperar_sem_parar() {
    std::unique_lock trava(mutex);
    cv.wait(trava, [this] { return aberto; });
}

// The flag changes under the mutex, so a waiter that has just found it false cannot miss the
// notification before it sleeps. The gate stays open: later waiters pass at once.
void Portao::abrir() {
    {
        std::lock_guard trava(mutex);
        aberto = true;
    }
    cv.notify_all();
}

// Row r carries primeiro + r both in its first cell and as its label: three draws from 100 are
// 100, 101 and 102. Each draw should have 15 numbers, or the city falls under another column than
// its own.
TabelaHistorico historico(const std::vector<std::vector<int>>& sorteios, int primeiro) {
    TabelaHistorico tabela;
    tabela.colunas = {"Concurso", "Data Sorteio"};
    for (int i = 1; i <= 15; ++i) {
        tabela.colunas.push_back("Bola" + std::to_string(i));
    }
    tabela.colunas.push_back("Cidade / UF");
    std::vector<long long> rotulos;
    for (std::size_t r = 0; r < sorteios.size(); ++r) {
        std::vector<Celula> linha{double(primeiro + int(r)), std::string("01/01/2020")};
        for (int n : sorteios[r]) {
            linha.emplace_back(double(n));
        }
        linha.emplace_back(std::string("SÃO PAULO/SP"));
        tabela.linhas.push_back(std::move(linha));
        rotulos.push_back(primeiro + int(r));
    }
    tabela.rotulos = rotulos;
    return tabela;
}

// The source and the dialogs are shared with the window, so a test can queue answers and read
// boxes after it is built. The seed is fixed so that runs start from the same one.
Janela::Janela(QString icone, bool com_gravador) {
    DependenciasJanela dep;
    dep.fonte = fonte;
    dep.dialogos = dialogos;
    if (com_gravador) {
        dep.gravador = gravador_direto();
    }
    dep.semente = 12345;
    dep.arquivo_icone = std::move(icone);
    janela = std::make_unique<GeradorQuinzola>(dep);
    janela->show();
}

// The answer is queued before the click because the load takes it from the queue. btn_gerar being
// enabled is the sign that the load ended; the wait keeps handling events meanwhile, and gives
// false after 5 seconds.
bool Janela::carregar(TabelaHistorico tabela) {
    fonte->enfileirar([tabela](std::stop_token) { return tabela; });
    QTest::mouseClick(achar<QPushButton>("btn_carregar"), Qt::LeftButton);
    return QTest::qWaitFor([this] { return achar<QPushButton>("btn_gerar")->isEnabled(); }, 5000);
}

// Reads the palette, not the painted pixels, and its Active group, so the answer is the same when
// the window is inactive. The form is "#rrggbb".
QString cor_botao(QPushButton* botao) {
    return botao->palette().color(QPalette::Active, QPalette::Button).name();
}

QString cor_texto(QWidget* widget) {
    return widget->palette().color(QPalette::Active, QPalette::WindowText).name();
}

QString nome_lido(QWidget* widget) {
    QAccessibleInterface* acessivel = QAccessible::queryAccessibleInterface(widget);
    return acessivel ? acessivel->text(QAccessible::Name) : QString();
}

// At a display ratio of 2 a button of 100 by 30 is grabbed as 200 by 60 and brought back to 100 by
// 30. The fast transformation picks existing pixels instead of blending neighbours, so the colours
// compared are painted ones.
QImage imagem(QWidget* widget) {
    QImage img = widget->grab().toImage();
    // Sample points are given in the widget's own (logical) pixels.
    return img.scaled(widget->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// Each channel is held to the limit by itself, the limit included: at 60, reds of 100 and 160 are
// close, 100 and 161 are not. Alpha is not looked at.
bool cor_proxima(const QColor& a, const QColor& b, int tolerancia) {
    return std::abs(a.red() - b.red()) <= tolerancia &&
           std::abs(a.green() - b.green()) <= tolerancia &&
           std::abs(a.blue() - b.blue()) <= tolerancia;
}

// Opposite points mirror each other: in 100 by 30, x is 5 and 94, y is 4 and 25. The fifth point,
// a quarter along the bottom, catches a fill that changes along that side.
std::vector<QColor> preenchimento(QPushButton* botao) {
    const QImage img = imagem(botao);
    const int w = img.width();
    const int h = img.height();
    return {img.pixelColor(5, h / 2), img.pixelColor(w - 6, h / 2), img.pixelColor(w / 2, 4),
            img.pixelColor(w / 2, h - 5), img.pixelColor(w / 4, h - 5)};
}

// The weights add up to 1000, but each term is cut to a whole number: white is 76 + 149 + 29 =
// 254, not 255.
int brilho(const QColor& cor) {
    return cor.red() * 299 / 1000 + cor.green() * 587 / 1000 + cor.blue() * 114 / 1000;
}

// Finds the box around the pixels that differ from the fill and gives its distance to the nearest
// edge, or -1 when no pixel differs. The scan leaves out 3 pixels at each side, so a gap found is
// never under 3.
int folga_do_texto(QPushButton* botao) {
    const QImage img = imagem(botao);
    const QColor fundo = img.pixelColor(5, img.height() / 2);
    // Starts as an inside-out box, so the first text pixel sets all four sides.
    int esquerda = img.width(), direita = -1, topo = img.height(), base = -1;
    // Clear of the rounded corners and the border, where the fill meets the window.
    for (int y = 3; y < img.height() - 3; ++y) {
        for (int x = 3; x < img.width() - 3; ++x) {
            if (!cor_proxima(img.pixelColor(x, y), fundo, 60)) {
                esquerda = std::min(esquerda, x);
                direita = std::max(direita, x);
                topo = std::min(topo, y);
                base = std::max(base, y);
            }
        }
    }
    if (direita < 0) {
        return -1;
    }
    // With a width of 100 and text from x 20 to 75, the gaps are 20 on the left and 100 - 1 - 75 =
    // 24 on the right.
    return std::min({esquerda, img.width() - 1 - direita, topo, img.height() - 1 - base});
}

// Grabs the same piece of the window, 4 pixels wider than the control on each side, before and
// after the focus moves, and counts the pixels that turned light. 0 means either no ring or a
// focus that did not arrive within a second.
int claros_com_o_foco(QWidget* alvo, QWidget* outro) {
    QWidget* janela = alvo->window();
    const QRect regiao(alvo->mapTo(janela, QPoint(-4, -4)), alvo->size() + QSize(8, 8));
    outro->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const QImage sem_foco = janela->grab(regiao).toImage().scaled(regiao.size());
    alvo->setFocus(Qt::TabFocusReason);
    if (!QTest::qWaitFor([alvo] { return QApplication::focusWidget() == alvo; }, 1000)) {
        return 0;
    }
    QApplication::processEvents();
    const QImage com_foco = janela->grab(regiao).toImage().scaled(regiao.size());
    int claros = 0;
    for (int y = 0; y < com_foco.height(); ++y) {
        for (int x = 0; x < com_foco.width(); ++x) {
            const int depois = brilho(com_foco.pixelColor(x, y));
            // Both tests are needed: a pixel going from 40 to 210 counts, while one already at
            // 150, such as the edge of light text, does not.
            if (depois > 200 && depois - brilho(sem_foco.pixelColor(x, y)) > 80) {
                ++claros;
            }
        }
    }
    return claros;
}

QString nome_do_foco() {
    QWidget* foco = QApplication::focusWidget();
    if (!foco) {
        return "(nenhum)";
    }
    if (qobject_cast<QTabBar*>(foco)) {
        return foco->parentWidget()->objectName();
    }
    return foco->objectName();
}

// Reads what follows the first ": ", split at double spaces: "Jogo 1: 01  02  15" gives 1, 2, 15.
// A piece that is not a number becomes 0, so a line without ": " gives a single 0.
std::vector<int> numeros_da_linha(const QString& linha) {
    std::vector<int> numeros;
    const QString corpo = linha.section(": ", 1);
    for (const QString& peca : corpo.split("  ")) {
        numeros.push_back(peca.toInt());
    }
    return numeros;
}

const QStringList PALAVRAS_INGLESAS{"Undo",         "Redo",
                                    "Cut",          "Copy",
                                    "Paste",        "Delete",
                                    "Select All",   "Yes",
                                    "No",           "Cancel",
                                    "Close",        "Save",
                                    "Open",         "Apply",
                                    "Discard",      "Help",
                                    "Abort",        "Retry",
                                    "Ignore",       "Reset",
                                    "Show Details", "Hide Details",
                                    "Scroll Left",  "Scroll Right",
                                    "Scroll",       "Insert Unicode control character",
                                    "Press",        "Increase",
                                    "Decrease",     "Toggle",
                                    "Set Focus",    "Show Menu",
                                    "Left",         "Right",
                                    "Up",           "Down",
                                    "Name",         "Size",
                                    "Type",         "Date Modified",
                                    "Folder",       "File"};

// The doubled mark stands for a real ampersand, so it is set aside before the single marks go: "A
// && &B" becomes "A & B", and "Cu&t", a tab and "Ctrl+X" become "Cut".
QString sem_atalho(QString texto) {
    texto = texto.section(u'\t', 0, 0);
    texto.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    texto.remove(u'&');
    texto.replace(u'\x01', u'&');
    return texto;
}

namespace {

// The English words found in `texto`, whole: "No" is not found in "Nome".
QStringList palavras_inglesas(const QString& texto) {
    QStringList achadas;
    const QString lido = sem_atalho(texto);
    for (const QString& palavra : PALAVRAS_INGLESAS) {
        // Only letters, accented ones too, block a match at the edges: "Size2" still holds "Size".
        // Case counts, which keeps the Portuguese "no" from being taken for "No".
        const QRegularExpression inteira(
            QStringLiteral("(?<!\\p{L})%1(?!\\p{L})").arg(QRegularExpression::escape(palavra)),
            QRegularExpression::UseUnicodePropertiesOption);
        if (inteira.match(lido).hasMatch()) {
            achadas << palavra;
        }
    }
    return achadas;
}

// Keeps one entry a text, however many words it holds, with its marks and shortcut as they were.
void anotar(QStringList& achadas, const QString& onde, const QString& texto) {
    if (!palavras_inglesas(texto).isEmpty()) {
        achadas << onde + ": " + texto;
    }
}

// A child may come back null or no longer valid, so the check is made on entry, for root and
// children alike. The depth limit ends the walk on a tree that leads back into itself. Parts with
// no object behind them are noted with an empty place.
void anotar_acessivel(QStringList& achadas, QAccessibleInterface* acessivel, int profundidade) {
    if (!acessivel || !acessivel->isValid() || profundidade > 30) {
        return;
    }
    const QString onde = acessivel->object() ? acessivel->object()->objectName() : QString();
    for (const auto papel : {QAccessible::Name, QAccessible::Description, QAccessible::Help}) {
        anotar(achadas, onde, acessivel->text(papel));
    }
    if (QAccessibleActionInterface* acoes = acessivel->actionInterface()) {
        for (const QString& acao : acoes->actionNames()) {
            anotar(achadas, onde, acoes->localizedActionName(acao));
            anotar(achadas, onde, acoes->localizedActionDescription(acao));
        }
    }
    for (int i = 0; i < acessivel->childCount(); ++i) {
        anotar_acessivel(achadas, acessivel->child(i), profundidade + 1);
    }
}

} // namespace

// findChildren leaves out the root, hence the prepend. One text can be noted several times,
// through its widget, its accessible name and the tree, so the list tells what was found, not how
// many faults there are.
QStringList ingles_em(QWidget* raiz) {
    QStringList achadas;
    QList<QWidget*> widgets = raiz->findChildren<QWidget*>();
    widgets.prepend(raiz);
    for (QWidget* w : widgets) {
        const QString onde = w->objectName().isEmpty()
                                 ? QString::fromLatin1(w->metaObject()->className())
                                 : w->objectName();
        for (const QString& texto : {w->accessibleName(), w->accessibleDescription(), w->toolTip(),
                                     w->whatsThis(), w->windowTitle(), nome_lido(w)}) {
            anotar(achadas, onde, texto);
        }
        if (auto* botao = qobject_cast<QAbstractButton*>(w)) {
            anotar(achadas, onde, botao->text());
        } else if (auto* rotulo = qobject_cast<QLabel*>(w)) {
            anotar(achadas, onde, rotulo->text());
        } else if (auto* campo = qobject_cast<QLineEdit*>(w)) {
            anotar(achadas, onde, campo->placeholderText());
        }
        for (const QAction* acao : w->actions()) {
            anotar(achadas, onde, acao->text());
            // An action with no tip of its own gives its text here, so an English text may appear
            // twice.
            anotar(achadas, onde, acao->toolTip());
        }
    }
    // The tree also reaches parts that are not widgets, such as the headers and cells of a list.
    anotar_acessivel(achadas, QAccessible::queryAccessibleInterface(raiz), 0);
    return achadas;
}

// The entry that opens a submenu is itself checked before the submenu's own actions.
QStringList ingles_no_menu(const QMenu& menu) {
    QStringList achadas;
    for (const QAction* acao : menu.actions()) {
        anotar(achadas, "menu", acao->text());
        if (acao->menu()) {
            achadas << ingles_no_menu(*acao->menu());
        }
    }
    return achadas;
}

} // namespace quinzola::teste
