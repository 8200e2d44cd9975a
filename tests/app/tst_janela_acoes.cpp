// The window's actions, each through its control: the start, the sliders, loading, generating,
// checking, saving and the donation box.
#include "janela_teste.h"

#include "common/espera.h"
#include "export/gravador.h"
#include "history/xlsx/leitor_xlsx.h"
#include "memoria_que_falha.h"
#include "planilhas_teste.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

#ifndef Q_OS_WIN
#include <cerrno>
#include <dlfcn.h>
#include <pthread.h>
#endif

using namespace quinzola;
using namespace quinzola::teste;

#ifndef Q_OS_WIN
namespace {

// While set, the system gives the program no new thread, as with its limit of threads reached.
std::atomic<bool> sem_threads{false};

} // namespace

// Stands in for the C library's (the program's own comes first); the next one does the work.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* atributos,
                              void* (*rotina)(void*), void* argumento) {
    // pthread_create reports failure by its return value, not through errno, and EAGAIN is its
    // code for a lack of resources. A std::thread built meanwhile throws std::system_error. The
    // flag is atomic because threads may be started from any thread.
    if (sem_threads.load()) {
        return EAGAIN;
    }
    using Original = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    // RTLD_NEXT looks for the symbol after this definition in the search order; calling
    // pthread_create by name here would recurse without end. Being static, the lookup is done
    // once, on the first call that is not refused.
    static const auto original = reinterpret_cast<Original>(dlsym(RTLD_NEXT, "pthread_create"));
    return original(thread, atributos, rotina, argumento);
}
#endif

namespace {

// Records every box like DialogosGravados, after an allocation of its own as a real box makes,
// which may fail like any other; the record itself always finds memory.
class DialogosQueFalham : public DialogosGravados {
public:
    // The order matters. The box's own allocation comes first, while faults still apply, so a
    // throw there leaves no record of a box that could not open. From then on sem holds faults off
    // until the method returns, so the record is complete.
    void erro(QWidget* pai, const QString& titulo, const QString& texto) override {
        abrir_caixa();
        const SemFalhas sem;
        DialogosGravados::erro(pai, titulo, texto);
    }
    void aviso(QWidget* pai, const QString& titulo, const QString& texto) override {
        abrir_caixa();
        const SemFalhas sem;
        DialogosGravados::aviso(pai, titulo, texto);
    }
    void informacao(QWidget* pai, const QString& titulo, const QString& texto) override {
        abrir_caixa();
        const SemFalhas sem;
        DialogosGravados::informacao(pai, titulo, texto);
    }
    // No box is allocated here, unlike the three above. A fault during a save therefore falls in
    // the window's code or the writer's, not in the choice of the file.
    std::optional<QString> arquivo_para_salvar(QWidget* pai, const QString& sufixo) override {
        const SemFalhas sem;
        return DialogosGravados::arquivo_para_salvar(pai, sufixo);
    }

private:
    // What a box allocates before it shows; kept, so the allocation is not optimised away.
    void abrir_caixa() { aberta_ = std::make_unique<Caixa>(); }

    // Holds the latest allocation; the next box replaces it.
    std::unique_ptr<Caixa> aberta_;
};

// Fails the k-th allocation of the program's own from the moment the next outcome of a load
// (the loader's queued call) reaches the UI thread until the events posted meanwhile have gone,
// so the fault falls within the window's handling of that outcome.
class FalhaNaEntrega : public QObject {
public:
    // A filter on the application object sees the events of the objects in the main thread before
    // they do, so the loader's delivery can be caught without a pointer to its receiver. The
    // application must already exist.
    FalhaNaEntrega() { QCoreApplication::instance()->installEventFilter(this); }
    // A test that ends between the delivery and the marker would otherwise leave faults on for the
    // tests after it.
    ~FalhaNaEntrega() override { parar_de_falhar(); }
    FalhaNaEntrega(const FalhaNaEntrega&) = delete;
    FalhaNaEntrega& operator=(const FalhaNaEntrega&) = delete;

    // Takes effect at the next delivery, not at once. A negative k leaves the object disarmed,
    // which is how the run without faults passes through the same path.
    void armar(long k) { k_ = k; }
    // True from arming until the marker has gone by, both while the delivery is awaited and while
    // faults are in force. Waiting for false keeps one round's fault out of the next.
    bool armada() const { return k_ >= 0 || em_curso_; }

    // Works in two steps: the delivery switches faults on and is passed on to its receiver, and
    // the marker posted just before switches them off again.
    bool eventFilter(QObject* alvo, QEvent* evento) override {
        // Qt carries queued calls between threads as MetaCall events. Many objects receive those,
        // so the receiver's name singles out the load's outcome.
        if (evento->type() == QEvent::MetaCall && k_ >= 0 &&
            alvo->objectName() == QLatin1String("entrega_da_carga")) {
            // Taken off by the marker, which comes after this call and before anything it posts.
            QCoreApplication::postEvent(this, new QEvent(MARCA));
            // Comes after the marker is created and posted, since those allocations would
            // otherwise use up the count or fail themselves.
            falhar_no_programa_a_partir_de(k_);
            // Disarms at once, so a single delivery gets the fault; em_curso_ keeps armada() true
            // until the marker comes.
            k_ = -1;
            em_curso_ = true;
        } else if (alvo == this && evento->type() == MARCA) {
            parar_de_falhar();
            em_curso_ = false;
            // The marker means nothing to anyone else, so it is consumed here.
            return true;
        }
        return QObject::eventFilter(alvo, evento);
    }

private:
    // Qt leaves the types from User upwards to applications, so this cannot clash with Qt's own
    // events.
    static constexpr QEvent::Type MARCA = QEvent::Type(QEvent::User + 1);
    // Which allocation is to fail, counted from 0; -1 while nothing is armed.
    long k_ = -1;
    // True between the delivery and the marker.
    bool em_curso_ = false;
};

// Reads the window's own cursor. BusyCursor is the arrow with a sign of activity, told apart from
// WaitCursor, which would suggest a window that cannot be used.
bool ocupado(const QWidget& janela) {
    return janela.cursor().shape() == Qt::BusyCursor;
}

} // namespace

// Each test presses the real controls and then reads labels, the window's state and the recorded
// boxes. A scripted source answers the loads: a test queues one function per load it expects, and
// that function runs away from the UI thread. Outcomes come back through the event loop, so tests
// wait for them with QTRY macros, while a plain QCOMPARE right after a click states that the
// effect is immediate. Gates of type Portao hold a load at a known point, which replaces guesses
// about timing.
class TesteJanelaAcoes : public QObject {
    Q_OBJECT

private slots:
    void estado_inicial_data();
    void estado_inicial();
    void titulo_tamanho_e_abas();
    void leitura_numeros_data();
    void leitura_numeros();
    void leitura_pares_data();
    void leitura_pares();
    void sliders_nos_extremos_data();
    void sliders_nos_extremos();
    void carga_com_sucesso();
    void carga_com_falha();
    void carga_sem_memoria_data();
    void carga_sem_memoria();
    void carga_sem_memoria_em_cada_alocacao();
#ifndef Q_OS_WIN
    void carga_sem_thread();
#endif
    void carregar_sempre_habilitado();
    void recarga_mostra_conectando_em_amarelo();
    void nova_carga_para_a_anterior();
    void carga_parada_que_termina_tarde_e_descartada();
    void resultado_ja_enviado_descartado_por_nova_carga();
    void parada_durante_leitura_lenta_data();
    void parada_durante_leitura_lenta();
    void fechar_durante_carga_parada();
    void resultado_apos_fechar_e_descartado();
    void brancos_de_qualquer_tipo();
    void gerar_cinco_jogos_de_dezesseis();
    void ineditos_pelo_historico_carregado_data();
    void ineditos_pelo_historico_carregado();
    void quantidade_invalida_nao_muda_nada();
    void conferir_um_sorteio_passado();
    void conferir_invalido_mantem_area();
    void salvar_excel_e_pdf();
    void salvar_sem_gravador();
    void salvar_cancelado();
    void salvar_com_falha();
    void defeito_no_salvar_nao_derruba_a_janela_data();
    void defeito_no_salvar_nao_derruba_a_janela();
    void erro_ao_salvar_com_caminho_longo();
    void exportar_apos_conferencia_usa_ultima_geracao();
    void doacao();
    void sem_memoria_em_cada_acao_data();
    void sem_memoria_em_cada_acao();
    void cursor_ocupado_durante_a_carga_data();
    void cursor_ocupado_durante_a_carga();
};

// Enabled and visible are separate columns because they differ at start: the save and donation
// buttons are enabled but hidden, and the button that generates is visible but disabled.
void TesteJanelaAcoes::estado_inicial_data() {
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("habilitado");
    QTest::addColumn<bool>("visivel");

    QTest::newRow("btn_carregar") << "btn_carregar"
                                  << "1. CARREGAR DADOS E SINCRONIZAR HISTÓRICO" << true << true;
    QTest::newRow("label_stats") << "label_stats"
                                 << "Aguardando carregamento da base oficial..." << true << true;
    QTest::newRow("entry_qtd") << "entry_qtd"
                               << "" << true << true;
    QTest::newRow("label_num_valor") << "label_num_valor"
                                     << "Números: 15" << true << true;
    QTest::newRow("label_chance") << "label_chance"
                                  << "Chance: 1 em 3.268.760" << true << true;
    QTest::newRow("check_inedito") << "check_inedito"
                                   << "Apenas Inéditos (15 dezenas)" << true << true;
    QTest::newRow("label_pares_valor") << "label_pares_valor"
                                       << "Pares: 8" << true << true;
    QTest::newRow("btn_gerar") << "btn_gerar"
                               << "2. GERAR JOGOS COM FILTROS" << false << true;
    // The second tab is not shown at start.
    QTest::newRow("entry_conferir") << "entry_conferir"
                                    << "" << true << false;
    QTest::newRow("btn_verificar") << "btn_verificar"
                                   << "VERIFICAR PREMIAÇÕES PASSADAS" << false << false;
    QTest::newRow("txt_resultado") << "txt_resultado"
                                   << "" << true << true;
    QTest::newRow("btn_excel") << "btn_excel"
                               << "Salvar Excel" << true << false;
    QTest::newRow("btn_pdf") << "btn_pdf"
                             << "Salvar PDF" << true << false;
    QTest::newRow("btn_doacao") << "btn_doacao"
                                << "$ Doação" << true << false;
}

void TesteJanelaAcoes::estado_inicial() {
    QFETCH(QString, campo);
    QFETCH(QString, texto);
    QFETCH(bool, habilitado);
    QFETCH(bool, visivel);

    Janela j;
    auto* widget = j.janela->findChild<QWidget*>(campo);
    QVERIFY(widget);
    QString atual;
    // The text lives behind a different method in each type, so the casts pick the reader. The
    // check box is a QAbstractButton too and takes the first branch.
    if (auto* botao = qobject_cast<QAbstractButton*>(widget)) {
        atual = botao->text();
    } else if (auto* rotulo = qobject_cast<QLabel*>(widget)) {
        atual = rotulo->text();
    } else if (auto* entrada = qobject_cast<QLineEdit*>(widget)) {
        atual = entrada->text();
    } else if (auto* area = qobject_cast<QPlainTextEdit*>(widget)) {
        atual = area->toPlainText();
    }
    QCOMPARE(atual, texto);
    QCOMPARE(widget->isEnabled(), habilitado);
    // isVisible also depends on the ancestors: entry_conferir is not hidden itself, but its page
    // is behind the first tab, so it counts as not visible.
    QCOMPARE(widget->isVisible(), visivel);
}

// Pins the fixed looks: title, size, tabs, hints, colours and fonts. A deliberate change to one of
// them has to be made here too.
void TesteJanelaAcoes::titulo_tamanho_e_abas() {
    Janela j;
    QCOMPARE(j.janela->windowTitle(), QString("Quinzola"));
    QCOMPARE(j.janela->size(), QSize(850, 850));
    auto* abas = j.achar<QTabWidget>("tabview");
    QCOMPARE(abas->count(), 2);
    QCOMPARE(abas->tabText(0), QString("Gerador Inteligente"));
    QCOMPARE(abas->tabText(1), QString("Conferidor de Histórico"));
    QCOMPARE(abas->currentWidget(), j.achar<QWidget>("tab_gerar"));
    QVERIFY(j.achar<QCheckBox>("check_inedito")->isChecked());
    QCOMPARE(j.achar<QLineEdit>("entry_qtd")->placeholderText(), QString("Qtd Jogos"));
    QCOMPARE(j.achar<QLineEdit>("entry_conferir")->placeholderText(),
             QString("Digite as dezenas separadas por espaço..."));
    QCOMPARE(cor_botao(j.achar<QPushButton>("btn_carregar")), QString("#1f6aa5"));
    QCOMPARE(cor_botao(j.achar<QPushButton>("btn_verificar")), QString("#e67e22"));
    QCOMPARE(cor_botao(j.achar<QPushButton>("btn_excel")), QString("#27ae60"));
    QCOMPARE(cor_botao(j.achar<QPushButton>("btn_pdf")), QString("#c0392b"));
    QCOMPARE(cor_botao(j.achar<QPushButton>("btn_doacao")), QString("#b37700"));
    QCOMPARE(cor_texto(j.achar<QLabel>("label_chance")), QString("#3498db"));
    auto* area = j.achar<QPlainTextEdit>("txt_resultado");
    QCOMPARE(area->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(area->size(), QSize(780, 280));
    // QFontInfo tells which font was really found, where QFont would repeat what was asked for.
    QVERIFY(QFontInfo(area->font()).fixedPitch());
    // Roboto everywhere else, the system's or the copy shipped beside the program.
    QCOMPARE(QFontInfo(j.achar<QLabel>("label_stats")->font()).family(), QString("Roboto"));
    QCOMPARE(QFontInfo(j.achar<QPushButton>("btn_gerar")->font()).family(), QString("Roboto"));
    // Every control can be told apart by a screen reader.
    for (const char* nome :
         {"entry_qtd", "slider_num", "slider_pares", "entry_conferir", "txt_resultado"}) {
        QVERIFY2(!j.achar<QWidget>(nome)->accessibleName().isEmpty(), nome);
    }
    QCOMPARE(nome_lido(j.achar<QPushButton>("btn_gerar")), QString("2. GERAR JOGOS COM FILTROS"));
}

// The odds are 3,268,760 divided by the 15-number sets a bet holds: 1, 16, 136, 816, 3,876 and
// 15,504 for 15 to 20 numbers. The result is rounded to the nearest whole: 204,297.5 is shown as
// 204.298, 4,005.8 as 4.006, and 843.3 as 843.
void TesteJanelaAcoes::leitura_numeros_data() {
    QTest::addColumn<int>("posicao");
    QTest::addColumn<QString>("numeros");
    QTest::addColumn<QString>("chance");
    QTest::newRow("15") << 15 << "Números: 15"
                        << "Chance: 1 em 3.268.760";
    QTest::newRow("16") << 16 << "Números: 16"
                        << "Chance: 1 em 204.298";
    QTest::newRow("17") << 17 << "Números: 17"
                        << "Chance: 1 em 24.035";
    QTest::newRow("18") << 18 << "Números: 18"
                        << "Chance: 1 em 4.006";
    QTest::newRow("19") << 19 << "Números: 19"
                        << "Chance: 1 em 843";
    QTest::newRow("20") << 20 << "Números: 20"
                        << "Chance: 1 em 211";
}

void TesteJanelaAcoes::leitura_numeros() {
    QFETCH(int, posicao);
    QFETCH(QString, numeros);
    QFETCH(QString, chance);
    Janela j;
    auto* slider = j.achar<QSlider>("slider_num");
    // Move away and back, so the handler runs even for the start position.
    slider->setValue(posicao == 20 ? 15 : 20);
    // A slider signals only when its value changes. At the start position of 15 a lone
    // setValue(15) would run nothing, and the labels checked would be the initial ones.
    slider->setValue(posicao);
    QCOMPARE(j.achar<QLabel>("label_num_valor")->text(), numeros);
    QCOMPARE(j.achar<QLabel>("label_chance")->text(), chance);
    QCOMPARE(cor_texto(j.achar<QLabel>("label_chance")), QString("#3498db"));
    // The handler drops a fraction.
    QVERIFY(
        QMetaObject::invokeMethod(j.janela.get(), "ao_mudar_slider", Q_ARG(double, posicao + 0.7)));
    // The slot was called by name with 16.7 for position 16. Rounding would give 17 and show
    // 24.035 in place of 204.298.
    QCOMPARE(j.achar<QLabel>("label_chance")->text(), chance);
}

void TesteJanelaAcoes::leitura_pares_data() {
    QTest::addColumn<int>("posicao");
    for (int n = 5; n <= 12; ++n) {
        // newRow copies the tag, so the temporary string behind qPrintable need not outlive the
        // statement.
        QTest::newRow(qPrintable(QString::number(n))) << n;
    }
}

void TesteJanelaAcoes::leitura_pares() {
    QFETCH(int, posicao);
    Janela j;
    auto* slider = j.achar<QSlider>("slider_pares");
    // The same detour as for the numbers: the slider starts at 8, so it goes to one end before the
    // value under test.
    slider->setValue(posicao == 12 ? 5 : 12);
    slider->setValue(posicao);
    QCOMPARE(j.achar<QLabel>("label_pares_valor")->text(), QString("Pares: %1").arg(posicao));
    // The slider cannot leave 5..12.
    slider->setValue(40);
    // Qt limits a value beyond the range to the nearest end, so 40 becomes 12 and the label
    // follows.
    QCOMPARE(j.achar<QLabel>("label_pares_valor")->text(), QString("Pares: 12"));
}

void TesteJanelaAcoes::sliders_nos_extremos_data() {
    QTest::addColumn<QString>("slider");
    QTest::addColumn<QString>("rotulo");
    QTest::addColumn<QString>("prefixo");
    QTest::addColumn<int>("minimo");
    QTest::addColumn<int>("maximo");
    // The lottery takes bets of 15 to 20 numbers; the evens filter offers 5 to 12.
    QTest::newRow("números") << "slider_num"
                             << "label_num_valor"
                             << "Números: " << 15 << 20;
    QTest::newRow("pares") << "slider_pares"
                           << "label_pares_valor"
                           << "Pares: " << 5 << 12;
}

// Home and End take a slider to its ends, as a player may; the bets generated there follow.
void TesteJanelaAcoes::sliders_nos_extremos() {
    QFETCH(QString, slider);
    QFETCH(QString, rotulo);
    QFETCH(QString, prefixo);
    QFETCH(int, minimo);
    QFETCH(int, maximo);
    Janela j;
    QVERIFY(j.carregar(historico({SORTEIO_A})));
    auto* controle_slider = j.janela->findChild<QSlider*>(slider);
    QVERIFY(controle_slider);
    // Of the 25 numbers 12 are even. Among the 480,700 sets of 18, 792 hold exactly 5 evens and
    // 1,716 hold all 12. With 15 numbers just 286 of 3,268,760 sets hold all 12, too few to count
    // on.
    if (slider == "slider_pares") {
        // 18 numbers hold 5 evens or 12 often enough for 10,000 tries.
        j.achar<QSlider>("slider_num")->setValue(18);
    }
    // Sets the quantity afresh and returns a copy of the bets, as a lambda's deduced return type
    // drops references; a later generation does not alter it.
    const auto gerar_um = [&j] {
        j.achar<QLineEdit>("entry_qtd")->setText("1");
        QTest::mouseClick(j.achar<QPushButton>("btn_gerar"), Qt::LeftButton);
        return j.janela->estado().jogos();
    };
    // Turns a bet into the figure the slider under test controls: how many numbers it has, or how
    // many of them are even.
    const auto medida = [&slider](const Jogo& jogo) {
        const auto numeros = jogo.numeros();
        return slider == "slider_num" ? int(numeros.size())
                                      : int(std::count_if(numeros.begin(), numeros.end(),
                                                          [](int n) { return n % 2 == 0; }));
    };
    // End first and then Home, so the second key crosses the whole range instead of confirming a
    // start position.
    for (const auto& [tecla, fim] :
         {std::pair{Qt::Key_End, maximo}, std::pair{Qt::Key_Home, minimo}}) {
        controle_slider->setFocus();
        QTest::keyClick(controle_slider, tecla);
        // A second press at an end moves nothing.
        QTest::keyClick(controle_slider, tecla == Qt::Key_End ? Qt::Key_Right : Qt::Key_Left);
        // The label shows the end of the range even after the extra arrow press.
        QCOMPARE(j.janela->findChild<QLabel*>(rotulo)->text(), prefixo + QString::number(fim));
        const auto jogos = gerar_um();
        QCOMPARE(jogos.size(), std::size_t(1));
        // The label alone could be right while the generator used another value, so the bet itself
        // is measured.
        QCOMPARE(medida(jogos.front()), fim);
    }
    QVERIFY(j.dialogos->caixas.empty());
}

// Follows one load from the answer to the label, the button and the stored state.
void TesteJanelaAcoes::carga_com_sucesso() {
    Janela j;
    // Counts: 11..15 appear three times, 1..10 and 16..25 fewer.
    QVERIFY(j.carregar(historico({SORTEIO_A, SORTEIO_B, SORTEIO_C}, 3001)));
    // One press makes one request, and it names this lottery.
    QCOMPARE(j.fonte->ids(), std::vector<std::string>{"quinzola"});
    // 11, 13 and 15 are in all three draws and come first. Many numbers have two appearances; that
    // tie goes to the smallest, so 1 and 2 complete the five.
    QCOMPARE(j.achar<QLabel>("label_stats")->text(),
             QString("\U0001F525 Dezenas Frequentes: [11, 13, 15, 1, 2] | Base: 3 concursos"));
    QCOMPARE(cor_texto(j.achar<QLabel>("label_stats")), QString("#f1c40f"));
    auto* carregar = j.achar<QPushButton>("btn_carregar");
    QCOMPARE(carregar->text(), QString("DADOS SINCRONIZADOS \u2705"));
    QCOMPARE(cor_botao(carregar), QString("#2ecc71"));
    QVERIFY(carregar->isEnabled());
    QVERIFY(j.achar<QPushButton>("btn_verificar")->isEnabled());
    QVERIFY(j.janela->estado().historico().has_value());
    QCOMPARE(j.janela->estado().historico()->num_linhas(), std::size_t(3));
    // Fifteen columns, one per number drawn, with the names the table gave them.
    QCOMPARE(j.janela->estado().colunas().size(), std::size_t(15));
    QCOMPARE(j.janela->estado().colunas().front(), std::string("Bola1"));
    QVERIFY(j.dialogos->caixas.empty());
}

// The source's own message goes into the box after a prefix, so an ErroFonte text is read by the
// player as it stands.
void TesteJanelaAcoes::carga_com_falha() {
    Janela j;
    j.fonte->enfileirar([](std::stop_token) -> TabelaHistorico {
        throw ErroFonte("não foi possível conectar ao servidor de resultados");
    });
    QTest::mouseClick(j.achar<QPushButton>("btn_carregar"), Qt::LeftButton);
    QTRY_COMPARE(j.dialogos->caixas.size(), std::size_t(1));
    const Caixa& caixa = j.dialogos->caixas.front();
    QCOMPARE(caixa.tipo, QString("erro"));
    QCOMPARE(caixa.titulo, QString("Erro"));
    QCOMPARE(caixa.texto,
             QString("Erro na carga: não foi possível conectar ao servidor de resultados"));
    // The label is not reset by a failure: it keeps the text set when the load began. Only the box
    // tells of the failure.
    QCOMPARE(j.achar<QLabel>("label_stats")->text(),
             QString("Conectando aos servidores da Caixa..."));
    QVERIFY(j.achar<QPushButton>("btn_carregar")->isEnabled());
    QCOMPARE(j.achar<QPushButton>("btn_carregar")->text(),
             QString("1. CARREGAR DADOS E SINCRONIZAR HISTÓRICO"));
    // Both buttons need a history, and none was installed, so they stay disabled.
    QVERIFY(!j.achar<QPushButton>("btn_gerar")->isEnabled());
    QVERIFY(!j.achar<QPushButton>("btn_verificar")->isEnabled());
    QVERIFY(!j.janela->estado().historico().has_value());
    QVERIFY(j.janela->estado().colunas().empty());
}

// Two exceptions that are not the source's own failure type: memory running out has its own
// advice, and any other one gets a general text.
void TesteJanelaAcoes::carga_sem_memoria_data() {
    QTest::addColumn<QString>("lancada");
    QTest::addColumn<QString>("texto");
    QTest::newRow("bad_alloc") << "bad_alloc"
                               << "Erro na carga: memória insuficiente para ler o histórico; feche "
                                  "outros programas e tente de novo.";
    // A bug's own text ("vector::_M_range_check: ...") is never the player's to read.
    QTest::newRow("out_of_range") << "out_of_range"
                                  << "Erro na carga: falha inesperada do programa ao ler o "
                                     "histórico; tente de novo.";
}

// Out of memory at each allocation of a load's worker in turn, handing the outcome over
// included: every failure the player reads says memory ran out, never an empty text.
void TesteJanelaAcoes::carga_sem_memoria_em_cada_alocacao() {
    const QString sem_memoria = "Erro na carga: memória insuficiente para ler o histórico; feche "
                                "outros programas e tente de novo.";
    // One window serves all rounds, so each round also shows that the one before left it able to
    // load again.
    Janela j;
    int falhas = 0;
    // Round k lets k allocations succeed and fails from there on: k = 0 hits the first one. The
    // loop ends at the first round in which nothing failed, so no count of allocations is written
    // down.
    for (long k = 0;; ++k) {
        QVERIFY2(k < 5000, "the allocations never ran out");
        // The counter runs over the whole program and is not reset, so a round compares it with
        // its value beforehand. The boxes are counted the same way.
        const int antes = falhas_provocadas.load();
        const std::size_t caixas = j.dialogos->caixas.size();
        // Armed inside the source's function, so the count starts once the load is running and
        // leaves out what the press itself allocates.
        j.fonte->enfileirar([k](std::stop_token) {
            falhar_a_partir_de(k);
            return historico({SORTEIO_A});
        });
        QTest::mouseClick(j.achar<QPushButton>("btn_carregar"), Qt::LeftButton);
        // The busy cursor goes when the load's outcome arrives, whichever it is.
        QVERIFY2(QTest::qWaitFor([&] { return !ocupado(*j.janela); }, 20000),
                 qPrintable(QString("allocation %1: no outcome").arg(k)));
        const bool provocada = falhas_provocadas.load() > antes;
        // A box requires a fault, but a fault need not bring a box: the load may get by without
        // that memory. So the box is checked against the fault, and not the reverse.
        if (j.dialogos->caixas.size() > caixas) {
            QCOMPARE(j.dialogos->caixas.size(), caixas + 1);
            QVERIFY(provocada);
            QCOMPARE(j.dialogos->caixas.back().texto, sem_memoria);
            ++falhas;
        }
        // No fault was met, so the load ran undisturbed and must have installed its history.
        if (!provocada) {
            QVERIFY(j.janela->estado().historico().has_value());
            break;
        }
    }
    // Guards against a loop that ended at once without a single failure reaching the player, which
    // would prove nothing.
    QVERIFY(falhas > 0);
}

#ifndef Q_OS_WIN
// A press the system gives no thread to: the player is told, the window is not left busy, and
// the next press loads.
void TesteJanelaAcoes::carga_sem_thread() {
    Janela j;
    // The flag is up for the length of the click alone. The attempt to start the load happens
    // within the click, and threads started elsewhere later are not refused.
    sem_threads = true;
    QTest::mouseClick(j.achar<QPushButton>("btn_carregar"), Qt::LeftButton);
    sem_threads = false;
    // No waiting here: the refusal is known before the click returns, so the box is already
    // recorded.
    QCOMPARE(j.dialogos->caixas.size(), std::size_t(1));
    QCOMPARE(j.dialogos->caixas.front().titulo, QString("Erro"));
    QCOMPARE(j.dialogos->caixas.front().texto,
             QString("Erro na carga: o sistema não permitiu iniciar a carga; feche outros "
                     "programas e tente de novo."));
    QVERIFY(!ocupado(*j.janela));
    // Without a thread the source was not reached, so the answer queued next is still the first
    // one it gives.
    QCOMPARE(j.fonte->chamadas(), std::size_t(0));
    QVERIFY(j.carregar(historico({SORTEIO_A})));
    QCOMPARE(j.dialogos->caixas.size(), std::size_t(1));
}
#endif

void TesteJanelaAcoes::carga_sem_memoria() {
    QFETCH(QString, lancada);
    QFETCH(QString, texto);
    Janela j;
    // The function runs on another thread, so it holds its own copy of the name.
    j.fonte->enfileirar([lancada](std::stop_token) -> TabelaHistorico {
        if (lancada == "bad_alloc") {
            throw std::bad_alloc();
        }
        // at(1) on an empty vector throws std::out_of_range before any history is built; the
        // choice between the two draws merely gives its result a use.
        return historico({std::vector<int>().at(1) > 0 ? SORTEIO_A : SORTEIO_B});
    });
    QTest::mouseClick(j.achar<QPushButton>("btn_carregar"), Qt::LeftButton);
    QTRY_COMPARE(j.dialogos->caixas.size(), std::size_t(1));
    QCOMPARE(j.dialogos->caixas.front().titulo, QString("Erro"));
    QCOMPARE(j.dialogos->caixas.front().texto, texto);
    // A failed load leaves the state as it was, here without a history.
    QVERIFY(!j.janela->estado().historico().has_value());
    // With memory again, the next press loads.
    QVERIFY(j.carregar(historico({SORTEIO_A})));
    QVERIFY(j.janela->estado().historico().has_value());
    QCOMPARE(j.dialogos->caixas.size(), std::size_t(1));
}

void TesteJanelaAcoes::carregar_sempre_habilitado() {
    // The player may press the load button at any moment: while a load runs, after it fails,
    // after it succeeds, and while a new press stops an earlier one.
    Janela j;
    auto* carregar = j.achar<QPushButton>("btn_carregar");
    Portao primeira;
    Portao segunda;
    // The four answers are queued in the order of the presses: a failure, one draw, a load that
    // hangs, and two draws.
    j.fonte->enfileirar([&](std::stop_token parar) -> TabelaHistorico {
        primeira.esperar(parar);
        throw ErroFonte("o servidor de resultados não respondeu");
    });
    j.fonte->enfileirar([&](std::stop_token parar) {
        segunda.esperar(parar);
        return historico({SORTEIO_A});
    });
    // Nobody else can open this local gate, so a stop is the one way out of the wait.
    j.fonte->enfileirar([](std::stop_token parar) {
        Portao nunca;
        nunca.esperar(parar);
        return historico({SORTEIO_B});
    });
    j.fonte->enfileirar([](std::stop_token) { return historico({SORTEIO_A, SORTEIO_B}); });
    QVERIFY(carregar->isEnabled());

    QTest::mouseClick(carregar, Qt::LeftButton);
    // Waiting for the call count makes sure the load is really inside the source, held by the
    // gate, when the button is looked at.
    QTRY_COMPARE(j.fonte->chamadas(), std::size_t(1));
    QVERIFY(carregar->isEnabled());
    primeira.abrir();
    QTRY_COMPARE(j.dialogos->caixas.size(), std::size_t(1));
    QCOMPARE(j.dialogos->caixas.back().texto,
             QString("Erro na carga: o servidor de resultados não respondeu"));
    QVERIFY(carregar->isEnabled());

    QTest::mouseClick(carregar, Qt::LeftButton);
    QTRY_COMPARE(j.fonte->chamadas(), std::size_t(2));
    QVERIFY(carregar->isEnabled());
    segunda.abrir();
    QTRY_VERIFY(j.janela->estado().historico().has_value());
    QCOMPARE(carregar->text(), QString("DADOS SINCRONIZADOS \u2705"));
    QVERIFY(carregar->isEnabled());

    // A press while a load hangs stops it, and the button stays pressable through both.
    QTest::mouseClick(carregar, Qt::LeftButton);
    // Two earlier loads have ended, so a count of three means that the hanging one has begun.
    QTRY_COMPARE(j.fonte->chamadas(), std::size_t(3));
    QVERIFY(carregar->isEnabled());
    QTest::mouseClick(carregar, Qt::LeftButton);
    QVERIFY(carregar->isEnabled());
    // A history is already installed from the second load, so its presence proves nothing. Two
    // rows can come only from the fourth answer; the stopped one would have brought one.
    QTRY_COMPARE(j.janela->estado().historico()->num_linhas(), std::size_t(2));
    QVERIFY(carregar->isEnabled());
    // The one box is the first load's failure. Stopping the third added none.
    QCOMPARE(j.dialogos->caixas.size(), std::size_t(1));
}

void TesteJanelaAcoes::recarga_mostra_conectando_em_amarelo() {
    Janela j;
    // A first load is needed: the question is what a second one shows over an earlier success.
    QVERIFY(j.carregar(historico({SORTEIO_A})));
    Portao portao;
    j.fonte->enfileirar([&](std::stop_token parar) {
        portao.esperar(parar);
        return historico({SORTEIO_A, SORTEIO_B});
    });
    QTest::mouseClick(j.achar<QPushButton>("btn_carregar"), Qt::LeftButton);
    // Checked straight after the click, while the gate holds the answer back, so the final text
    // cannot have replaced it yet.
    QCOMPARE(j.achar<QLabel>("label_stats")->text(),
             QString("Conectando aos servidores da Caixa..."));
    QCOMPARE(cor_texto(j.achar<QLabel>("label_stats")), QString("#f1c40f"));
    // The button keeps the words of the last success during a reload; only the label tells that
    // one is running.
    QCOMPARE(j.achar<QPushButton>("btn_carregar")->text(), QString("DADOS SINCRONIZADOS \u2705"));
    portao.abrir();
    QTRY_VERIFY(j.achar<QLabel>("label_stats")->text().endsWith("| Base: 2 concursos"));
}

void TesteJanelaAcoes::nova_carga_para_a_anterior() {
    Janela j;
    Portao lenta;
    // Three rows here against one in the next answer, so the row count tells whose history was
    // installed.
    j.fonte->enfileirar([&](std::stop_token parar) {
        lenta.esperar(parar);
        return historico({SORTEIO_A, SORTEIO_B, SORTEIO_C});
    });
    j.fonte->enfileirar([](std::stop_token) { return historico({SORTEIO_B}); });
    auto* carregar = j.achar<QPushButton>("btn_carregar");
    QTest::mouseClick(carregar, Qt::LeftButton);
    QTRY_COMPARE(j.fonte->chamadas(), std::size_t(1));
    // The second press stops the first load, which is still waiting for its answer...
    QTest::mouseClick(carregar, Qt::LeftButton);
    // Shows that the stop reached the waiting function itself, not just that its result was
    // ignored.
    QTRY_VERIFY(lenta.viu_parada.load());
    // ...and only the second one's history is installed.
    QTRY_VERIFY(j.janela->estado().historico().has_value());
    QCOMPARE(j.janela->estado().historico()->num_linhas(), std::size_t(1));
    QVERIFY(j.achar<QLabel>("label_stats")->text().endsWith("| Base: 1 concursos"));
    // The stopped load reports nothing, not even a failure.
    QTest::qWait(50);
    // The short wait above gives a late box time to arrive before its absence is checked.
    QVERIFY(j.dialogos->caixas.empty());
    QCOMPARE(j.fonte->chamadas(), std::size_t(2));
}

void TesteJanelaAcoes::carga_parada_que_termina_tarde_e_descartada() {
    Janela j;
    Portao lenta;
    std::atomic<bool> terminou{false};
    // A source that does not listen to the stop, and finishes with a history all the same.
    j.fonte->enfileirar([&](std::stop_token) {
        // Waits for the gate without heeding the stop, so the press below cannot end this load; it
        // goes on until the gate opens.
        lenta.esperar_sem_parar();
        terminou = true;
        return historico({SORTEIO_A, SORTEIO_B, SORTEIO_C});
    });
    j.fonte->enfileirar([](std::stop_token) { return historico({SORTEIO_B}); });
    auto* carregar = j.achar<QPushButton>("btn_carregar");
    QTest::mouseClick(carregar, Qt::LeftButton);
    QTRY_COMPARE(j.fonte->chamadas(), std::size_t(1));
    QTest::mouseClick(carregar, Qt::LeftButton);
    // The new load waits for the stopped one to leave before it fetches anything.
    QTest::qWait(100);
    // Still one call after 100 ms: loads run one after the other, and a source that ignores the
    // stop delays the next one.
    QCOMPARE(j.fonte->chamadas(), std::size_t(1));
    lenta.abrir();
    QTRY_VERIFY(terminou.load());
    // The first history arrives first but is dropped: the first one installed is the second's.
    QTRY_VERIFY(j.janela->estado().historico().has_value());
    // The wait ends at the first history installed. One row means the second load's; had the first
    // load's been taken, there would be three.
    QCOMPARE(j.janela->estado().historico()->num_linhas(), std::size_t(1));
    QCOMPARE(j.fonte->chamadas(), std::size_t(2));
    QTest::qWait(50);
    // Looked at again after more events have run, in case the dropped result were to arrive late
    // and replace the right one.
    QCOMPARE(j.janela->estado().historico()->num_linhas(), std::size_t(1));
    QVERIFY(j.dialogos->caixas.empty());
}

void TesteJanelaAcoes::resultado_ja_enviado_descartado_por_nova_carga() {
    // The first load has sent its history on when the second press comes, but the window has
    // not taken it yet: it is dropped all the same, and only the last press's history is shown.
    Portao segunda;
    Janela j;
    // Destruction runs backwards, so this opens the gate before the window goes, even when a check
    // ends the test early. The second answer ignores stops, and destroying the window waits for
    // its load, so with the gate shut the test would hang.
    struct AbrirNoFim {
        Portao& portao;
        ~AbrirNoFim() { portao.abrir(); }
    } abrir_no_fim{segunda};
    std::atomic<bool> respondeu{false};
    j.fonte->enfileirar([&](std::stop_token) {
        // Tells the test that the source has answered. The flag is atomic since it is set on the
        // load's thread and read here.
        respondeu = true;
        return historico({SORTEIO_A, SORTEIO_B, SORTEIO_C});
    });
    j.fonte->enfileirar([&](std::stop_token) {
        segunda.esperar_sem_parar();
        return historico({SORTEIO_B});
    });
    auto* carregar = j.achar<QPushButton>("btn_carregar");
    // The button is clicked directly and the waits below are plain sleeps. A QTRY macro would run
    // the event loop and deliver the first outcome, and the case would be lost.
    carregar->click();
    // No event is handled meanwhile, so the first outcome waits in the window's queue. (Should
    // the load still be summing up after this wait, the press stops it and the case is only
    // weaker, never wrong.)
    while (!respondeu) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Leaves time for the answer to be turned into an outcome and queued for the window.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    carregar->click();
    QTRY_COMPARE(j.fonte->chamadas(), std::size_t(2));
    QTest::qWait(100);
    // By now the event loop has run, so the first outcome has had its chance to be taken. With the
    // second load still held, any history here would be the old one.
    QVERIFY(!j.janela->estado().historico().has_value());
    QVERIFY(!j.achar<QPushButton>("btn_gerar")->isEnabled());
    segunda.abrir();
    QTRY_VERIFY(j.janela->estado().historico().has_value());
    // One row is the second answer's; the first had three.
    QCOMPARE(j.janela->estado().historico()->num_linhas(), std::size_t(1));
    QVERIFY(j.dialogos->caixas.empty());
}

void TesteJanelaAcoes::parada_durante_leitura_lenta_data() {
    QTest::addColumn<bool>("fechar");
    QTest::newRow("nova carga") << false;
    QTest::newRow("janela fechada") << true;
}

void TesteJanelaAcoes::parada_durante_leitura_lenta() {
    QFETCH(bool, fechar);
    // The program's own reader on a real workbook, made slow where it reads the sheet's XML: its
    // first look at the stop request there waits until a stop comes. So the read cannot end
    // unless the stop reaches it.
    struct Leitura {
        std::mutex mutex;
        std::condition_variable cv;
        std::atomic<bool> lendo{false};
        std::atomic<bool> terminou{false};
        std::atomic<bool> parada{false};
    } leitura;
    const std::string bytes = teste::planilha_oficial(300);
    auto dialogos = std::make_shared<DialogosGravados>();
    auto fonte = std::make_shared<FonteRoteirizada>();
    fonte->enfileirar([&](std::stop_token parar) {
        const Parada lenta(parar, [&](EtapaCarga etapa) {
            // The order of the two conditions matters: exchange is reached only in the reading
            // stage, so earlier stages do not set lendo. It returns the old value, so the first
            // look waits and later ones return at once.
            if (etapa != EtapaCarga::LEITURA || leitura.lendo.exchange(true)) {
                return;
            }
            std::unique_lock trava(leitura.mutex);
            // The condition is false for good, so a stop is what ends this wait.
            esperar_ou_parar(leitura.cv, trava, parar, [] { return false; });
        });
        try {
            // The reader gets its own copy of the workbook, built on the load's thread.
            auto tabela = historico_da_planilha(std::string(bytes), lenta);
            leitura.terminou = true;
            return tabela;
        } catch (const CargaParada&) {
            leitura.parada = true;
            // Set after parada, so whoever sees terminou as true also finds parada already
            // settled.
            leitura.terminou = true;
            // Passed on, so the program's own handling of a stopped load is what runs.
            throw;
        }
    });
    fonte->enfileirar([](std::stop_token) { return historico({SORTEIO_B}); });
    {
        DependenciasJanela dep;
        dep.fonte = fonte;
        dep.dialogos = dialogos;
        GeradorQuinzola janela(dep);
        janela.show();
        auto* carregar = janela.findChild<QPushButton*>("btn_carregar");
        QTest::mouseClick(carregar, Qt::LeftButton);
        // Stopping before the read has begun would test an easier case, so the test waits until
        // the reader is held inside the sheet.
        QTRY_VERIFY(leitura.lendo.load());
        if (fechar) {
            janela.close();
        } else {
            QTest::mouseClick(carregar, Qt::LeftButton);
            // One second is the limit for a stop to take effect; the default of the plain macro
            // would let a slow one pass.
            QTRY_VERIFY_WITH_TIMEOUT(leitura.terminou.load(), 1000);
            // The second press's history, never the stopped one's.
            QTRY_VERIFY(janela.estado().historico().has_value());
            QCOMPARE(janela.estado().historico()->num_linhas(), std::size_t(1));
        }
        QTRY_VERIFY_WITH_TIMEOUT(leitura.terminou.load(), 1000);
        // The read ended by the stop, not by running to its end.
        QVERIFY(leitura.parada.load());
        if (fechar) {
            QTest::qWait(50);
            // Closing hides the window but the object still exists in this block, so its state can
            // be read and must be untouched.
            QVERIFY(!janela.estado().historico().has_value());
            QCOMPARE(controle<QLabel>(janela, "label_stats")->text(),
                     QString("Conectando aos servidores da Caixa..."));
        }
    }
    QVERIFY(dialogos->caixas.empty());
}

void TesteJanelaAcoes::fechar_durante_carga_parada() {
    // Stays shut for the whole test. It is declared before the window, so it outlives the load
    // that waits on it.
    Portao nunca;
    auto fonte = std::make_shared<FonteRoteirizada>();
    auto dialogos = std::make_shared<DialogosGravados>();
    fonte->enfileirar([&](std::stop_token parar) -> TabelaHistorico {
        nunca.esperar(parar);
        // Reached after the stop. An empty table is returned like any result, and the window must
        // not act on it.
        return {};
    });
    {
        DependenciasJanela dep;
        dep.fonte = fonte;
        dep.dialogos = dialogos;
        GeradorQuinzola janela(dep);
        janela.show();
        QTest::mouseClick(janela.findChild<QPushButton*>("btn_carregar"), Qt::LeftButton);
        // The load must be hanging in the source before the window closes.
        QTRY_COMPARE(fonte->chamadas(), std::size_t(1));
        janela.close();
        // Leaving the scope destroys the window, which must stop and join the hung load.
    }
    // Read without waiting: destroying the window has joined the load, so the flag is final.
    QVERIFY(nunca.viu_parada);
    // The cancelled outcome is dropped, not shown.
    QTest::qWait(50);
    QVERIFY(dialogos->caixas.empty());
}

void TesteJanelaAcoes::resultado_apos_fechar_e_descartado() {
    Janela j;
    Portao portao;
    std::atomic<bool> terminou{false};
    j.fonte->enfileirar([&](std::stop_token) {
        // The stop that closing brings is ignored here, so a complete history is produced for a
        // window already closed.
        portao.esperar_sem_parar();
        terminou = true;
        return historico({SORTEIO_A});
    });
    QTest::mouseClick(j.achar<QPushButton>("btn_carregar"), Qt::LeftButton);
    QTRY_COMPARE(j.fonte->chamadas(), std::size_t(1));
    j.janela->close();
    // The load finishes after the close, while the event loop still runs: its outcome arrives
    // and must change nothing.
    portao.abrir();
    QTRY_VERIFY(terminou.load());
    QTest::qWait(100);
    // The window object is still alive inside its wrapper, so a result taken by mistake would show
    // in its state, the button or the label.
    QVERIFY(!j.janela->estado().historico().has_value());
    QVERIFY(!j.achar<QPushButton>("btn_gerar")->isEnabled());
    QCOMPARE(j.achar<QLabel>("label_stats")->text(),
             QString("Conectando aos servidores da Caixa..."));
    QVERIFY(j.dialogos->caixas.empty());
}

void TesteJanelaAcoes::brancos_de_qualquer_tipo() {
    Janela j;
    QVERIFY(j.carregar(historico({SORTEIO_A}, 500)));
    // No-break spaces, as pasted from a web page, separate numbers like any blank.
    QString dezenas;
    for (int n = 1; n <= 15; ++n) {
        // Odd numbers are followed by a no-break space and even ones by an em space, so both kinds
        // are met. The last number has a blank after it too, which must not count as a sixteenth
        // entry.
        dezenas += QString::number(n) + (n % 2 ? QChar(0x00A0) : QChar(0x2003));
    }
    j.achar<QLineEdit>("entry_conferir")->setText(dezenas);
    QTest::mouseClick(j.achar<QPushButton>("btn_verificar"), Qt::LeftButton);
    QVERIFY(j.dialogos->caixas.empty());
    QCOMPARE(j.achar<QPlainTextEdit>("txt_resultado")->toPlainText(),
             QString("--- ANÁLISE DE HISTÓRICO ---\n\nConcurso 500: 15 ACERTOS"));

    // Blanks around a number are ignored, so this reads as 3.
    j.achar<QLineEdit>("entry_qtd")->setText(QString(QChar(0x00A0)) + "3" + QChar(0x00A0));
    QTest::mouseClick(j.achar<QPushButton>("btn_gerar"), Qt::LeftButton);
    QVERIFY(j.dialogos->caixas.empty());
    QCOMPARE(j.janela->estado().jogos().size(), std::size_t(3));

    // A field holding nothing but a blank is refused. A field left empty is another matter:
    // several tests here generate bets without filling it in.
    j.achar<QLineEdit>("entry_qtd")->setText(QString(QChar(0x00A0)));
    QTest::mouseClick(j.achar<QPushButton>("btn_gerar"), Qt::LeftButton);
    QCOMPARE(j.dialogos->caixas.size(), std::size_t(1));
    QCOMPARE(j.dialogos->caixas.back().texto, QString("Erro ao gerar: Verifique os campos."));
}

// Takes the listing apart line by line and compares it with the stored bets, so text and state
// cannot drift apart.
void TesteJanelaAcoes::gerar_cinco_jogos_de_dezesseis() {
    Janela j;
    QVERIFY(j.carregar(historico({SORTEIO_A, SORTEIO_B})));
    QTest::keyClicks(j.achar<QLineEdit>("entry_qtd"), "5");
    j.achar<QSlider>("slider_num")->setValue(16);
    j.achar<QSlider>("slider_pares")->setValue(8);
    QTest::mouseClick(j.achar<QPushButton>("btn_gerar"), Qt::LeftButton);

    QCOMPARE(j.janela->estado().jogos().size(), std::size_t(5));
    const QStringList linhas = j.achar<QPlainTextEdit>("txt_resultado")->toPlainText().split('\n');
    QCOMPARE(linhas.value(0), QString(30, '=') + " JOGOS GERADOS COM SUCESSO " + QString(30, '='));
    QCOMPARE(linhas.value(1), QString());
    QSet<QString> vistos;
    for (int k = 0; k < 5; ++k) {
        // value() gives an empty string past the end, so a listing that is too short fails the
        // next check instead of reading out of range.
        const QString linha = linhas.value(2 + 2 * k);
        QVERIFY2(linha.startsWith(QString("JOGO 0%1: ").arg(k + 1)), qPrintable(linha));
        const auto numeros = numeros_da_linha(linha);
        QCOMPARE(numeros.size(), std::size_t(16));
        QVERIFY(std::is_sorted(numeros.begin(), numeros.end()));
        // The evens slider was set to 8, and the filter asks for exactly that many.
        QCOMPARE(std::count_if(numeros.begin(), numeros.end(), [](int n) { return n % 2 == 0; }),
                 8);
        QCOMPARE(numeros, j.janela->estado().jogos()[std::size_t(k)].numeros());
        // Cuts off the "JOGO 01: " part, which differs on every line, so that equal bets would
        // fall together in the set.
        vistos.insert(linha.section(": ", 1));
        if (k < 4) {
            QCOMPARE(linhas.value(3 + 2 * k), QString(85, '-'));
        }
    }
    // Five entries left in the set mean five different bets.
    QCOMPARE(vistos.size(), 5);
    for (const char* nome : {"btn_excel", "btn_pdf", "btn_doacao"}) {
        QVERIFY2(j.achar<QPushButton>(nome)->isVisible(), nome);
    }
    QVERIFY(j.dialogos->caixas.empty());
}

void TesteJanelaAcoes::ineditos_pelo_historico_carregado_data() {
    QTest::addColumn<bool>("marcada");
    QTest::newRow("marcada") << true;
    QTest::newRow("desmarcada pelo jogador") << false;
}

void TesteJanelaAcoes::ineditos_pelo_historico_carregado() {
    // Two windows with the same seed draw the same candidates; the second one's history holds
    // the first one's first bet. The never-drawn filter must then skip it; with the box unticked
    // by the player, it comes out.
    QFETCH(bool, marcada);
    // Returns a copy of the bets, so the first window's list can still be compared after the
    // second has generated its own.
    const auto gerar_tres = [](Janela& j) {
        QTest::keyClicks(j.achar<QLineEdit>("entry_qtd"), "3");
        QTest::mouseClick(j.achar<QPushButton>("btn_gerar"), Qt::LeftButton);
        return j.janela->estado().jogos();
    };
    Janela sem;
    QVERIFY(sem.carregar(historico({SORTEIO_A})));
    const auto livres = gerar_tres(sem);
    QCOMPARE(livres.size(), std::size_t(3));
    Janela com;
    // Number 0 of the free list becomes a past draw. It has 15 numbers, the slider's start value,
    // which is the size the box's caption speaks of.
    QVERIFY(com.carregar(historico({SORTEIO_A, livres[0].numeros()})));
    auto* caixa = com.achar<QCheckBox>("check_inedito");
    if (!marcada) {
        QTest::mouseClick(caixa, Qt::LeftButton);
        QVERIFY(!caixa->isChecked());
        // With the filter off the history plays no part, so the whole list is repeated, the drawn
        // bet included.
        QCOMPARE(gerar_tres(com), livres);
        return;
    }
    QVERIFY(caixa->isChecked());
    const auto filtrados = gerar_tres(com);
    QCOMPARE(filtrados.size(), std::size_t(3));
    // Skipping one candidate moves the rest up: the old second and third are now first and second,
    // and the third place goes to a candidate the other window did not list.
    QCOMPARE(filtrados[0], livres[1]);
    QCOMPARE(filtrados[1], livres[2]);
    QVERIFY(std::find(filtrados.begin(), filtrados.end(), livres[0]) == filtrados.end());
}

// Generates a valid list first, so that there is something an invalid quantity could spoil.
void TesteJanelaAcoes::quantidade_invalida_nao_muda_nada() {
    Janela j;
    QVERIFY(j.carregar(historico({SORTEIO_A})));
    QTest::keyClicks(j.achar<QLineEdit>("entry_qtd"), "2");
    QTest::mouseClick(j.achar<QPushButton>("btn_gerar"), Qt::LeftButton);
    const auto anteriores = j.janela->estado().jogos();
    const QString listagem = j.achar<QPlainTextEdit>("txt_resultado")->toPlainText();
    QCOMPARE(anteriores.size(), std::size_t(2));

    // A fraction, letters and blanks alone: none is cut down to a usable number, so "2.5" does not
    // become 2.
    for (const char* texto : {"2.5", "abc", "   "}) {
        j.achar<QLineEdit>("entry_qtd")->setText(texto);
        QTest::mouseClick(j.achar<QPushButton>("btn_gerar"), Qt::LeftButton);
        QCOMPARE(j.dialogos->caixas.back().tipo, QString("aviso"));
        QCOMPARE(j.dialogos->caixas.back().titulo, QString("Aviso"));
        QCOMPARE(j.dialogos->caixas.back().texto, QString("Erro ao gerar: Verifique os campos."));
        // Bets and listing are compared separately, since a refused attempt could clear one and
        // leave the other.
        QCOMPARE(j.janela->estado().jogos(), anteriores);
        QCOMPARE(j.achar<QPlainTextEdit>("txt_resultado")->toPlainText(), listagem);
    }
}

void TesteJanelaAcoes::conferir_um_sorteio_passado() {
    Janela j;
    QVERIFY(j.carregar(historico({SORTEIO_A, SORTEIO_B, SORTEIO_C}, 1200)));
    j.achar<QTabWidget>("tabview")->setCurrentIndex(1);
    // Mixes spaces, commas and both together, with leading zeros and 02 and 04 out of order: the
    // fifteen numbers must be read all the same.
    QTest::keyClicks(j.achar<QLineEdit>("entry_conferir"),
                     "01, 03 05,07 , 09 11 13 15 17 19 21 23 25 02 04");
    QTest::mouseClick(j.achar<QPushButton>("btn_verificar"), Qt::LeftButton);
    QVERIFY(j.dialogos->caixas.empty());
    // A holds 1..15: of C's numbers 1,2,3,4,5,7,9,11,13,15 = 10 hits; B holds 11..25: 11,13,
    // 15,17,19,21,23,25 = 8 hits. Only C itself qualifies.
    QCOMPARE(j.achar<QPlainTextEdit>("txt_resultado")->toPlainText(),
             QString("--- ANÁLISE DE HISTÓRICO ---\n\nConcurso 1202: 15 ACERTOS"));
}

void TesteJanelaAcoes::conferir_invalido_mantem_area() {
    Janela j;
    QVERIFY(j.carregar(historico({SORTEIO_A})));
    auto* area = j.achar<QPlainTextEdit>("txt_resultado");
    area->setPlainText("anotação do usuário");
    // Nothing at all, too few numbers, a repeated 14 that leaves fourteen different ones, and
    // something that is not a number. Unlike the quantity, this field may not be left empty.
    for (const char* texto : {"", "1 2 3", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 14", "1 2 x"}) {
        j.achar<QLineEdit>("entry_conferir")->setText(texto);
        QTest::mouseClick(j.achar<QPushButton>("btn_verificar"), Qt::LeftButton);
        QCOMPARE(j.dialogos->caixas.back().titulo, QString("Erro"));
        QCOMPARE(j.dialogos->caixas.back().texto, QString("Insira dezenas válidas."));
        // The results area can be written in by the player, so a refused check must leave what is
        // there.
        QCOMPARE(area->toPlainText(), QString("anotação do usuário"));
    }
}

void TesteJanelaAcoes::salvar_excel_e_pdf() {
    Janela j;
    QVERIFY(j.carregar(historico({SORTEIO_A})));
    j.achar<QLineEdit>("entry_qtd")->setText("3");
    QTest::mouseClick(j.achar<QPushButton>("btn_gerar"), Qt::LeftButton);
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());

    j.dialogos->proxima_resposta = pasta.filePath("jogos.xlsx");
    QTest::mouseClick(j.achar<QPushButton>("btn_excel"), Qt::LeftButton);
    QCOMPARE(j.dialogos->sufixos.back(), QString("xlsx"));
    QCOMPARE(j.dialogos->caixas.back().titulo, QString("OK"));
    QCOMPARE(j.dialogos->caixas.back().texto, QString("Salvo!"));
    QFile xlsx(pasta.filePath("jogos.xlsx"));
    QVERIFY(xlsx.open(QIODevice::ReadOnly));
    // An xlsx file is a ZIP archive, and those begin with the letters PK.
    QCOMPARE(xlsx.read(2), QByteArray("PK"));

    j.dialogos->proxima_resposta = pasta.filePath("jogos.pdf");
    QTest::mouseClick(j.achar<QPushButton>("btn_pdf"), Qt::LeftButton);
    QCOMPARE(j.dialogos->sufixos.back(), QString("pdf"));
    QCOMPARE(j.dialogos->caixas.back().titulo, QString("OK"));
    QCOMPARE(j.dialogos->caixas.back().texto, QString("PDF Salvo!"));
    QFile pdf(pasta.filePath("jogos.pdf"));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QCOMPARE(pdf.read(5), QByteArray("%PDF-"));
    // Hidden files are counted as well, so a temporary file left behind by either save would make
    // the number wrong.
    QCOMPARE(QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// With no writers to save through, both buttons say so in the save's box, write nothing, and the
// bets stay listed.
void TesteJanelaAcoes::salvar_sem_gravador() {
    Janela j({}, false);
    QVERIFY(j.carregar(historico({SORTEIO_A})));
    QTest::mouseClick(j.achar<QPushButton>("btn_gerar"), Qt::LeftButton);
    const QString listagem = j.achar<QPlainTextEdit>("txt_resultado")->toPlainText();
    QVERIFY(!listagem.isEmpty());
    QTemporaryDir pasta;
    for (const char* botao : {"btn_excel", "btn_pdf"}) {
        // A destination is chosen, so the outcome cannot be taken for a cancelled save.
        j.dialogos->proxima_resposta = pasta.filePath("jogos");
        QTest::mouseClick(j.achar<QPushButton>(botao), Qt::LeftButton);
        QCOMPARE(j.dialogos->caixas.back().tipo, QString("erro"));
        QCOMPARE(j.dialogos->caixas.back().texto,
                 QString("Erro ao salvar: a parte do programa que busca os resultados e grava os "
                         "arquivos não foi encontrada ou não abriu; reinstale o Quinzola e tente "
                         "de novo"));
    }
    QVERIFY(QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QCOMPARE(j.achar<QPlainTextEdit>("txt_resultado")->toPlainText(), listagem);
}

void TesteJanelaAcoes::salvar_cancelado() {
    Janela j;
    QVERIFY(j.carregar(historico({SORTEIO_A})));
    QTest::mouseClick(j.achar<QPushButton>("btn_gerar"), Qt::LeftButton);
    // An empty optional is what the dialog returns when the player cancels.
    j.dialogos->proxima_resposta.reset();
    QTest::mouseClick(j.achar<QPushButton>("btn_excel"), Qt::LeftButton);
    QTest::mouseClick(j.achar<QPushButton>("btn_pdf"), Qt::LeftButton);
    // Both buttons did ask for a file, so the absence of boxes comes from the cancelled choice and
    // not from a click that did nothing.
    QCOMPARE(j.dialogos->sufixos.size(), std::size_t(2));
    QVERIFY(j.dialogos->caixas.empty());
}

void TesteJanelaAcoes::salvar_com_falha() {
    Janela j;
    QVERIFY(j.carregar(historico({SORTEIO_A})));
    QTest::mouseClick(j.achar<QPushButton>("btn_gerar"), Qt::LeftButton);
    QTemporaryDir pasta;
    // A folder where the file should go: the write must fail, loudly.
    QVERIFY(QDir(pasta.path()).mkdir("alvo"));
    for (const char* botao : {"btn_excel", "btn_pdf"}) {
        j.dialogos->proxima_resposta = pasta.filePath("alvo");
        QTest::mouseClick(j.achar<QPushButton>(botao), Qt::LeftButton);
        QCOMPARE(j.dialogos->caixas.back().tipo, QString("erro"));
        QCOMPARE(j.dialogos->caixas.back().titulo, QString("Erro"));
        QVERIFY2(j.dialogos->caixas.back().texto.startsWith("Erro ao salvar: "),
                 qPrintable(j.dialogos->caixas.back().texto));
        // The prefix alone would say nothing: a cause has to follow it.
        QVERIFY(j.dialogos->caixas.back().texto.size() > QString("Erro ao salvar: ").size());
    }
    for (const auto& caixa : j.dialogos->caixas) {
        QVERIFY(caixa.titulo != "OK");
    }
    // The failed save has not replaced or removed the folder that stood in its way.
    QVERIFY(QFileInfo(pasta.filePath("alvo")).isDir());
    // Counts files and not folders, so "alvo" is left out and any partial or temporary file would
    // show.
    QCOMPARE(QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
    QVERIFY(j.achar<QPushButton>("btn_gerar")->isEnabled());
}

// The first column names the exception to raise. Memory running out has its own text; a logic
// error and a thrown object that is no std::exception share the general one.
void TesteJanelaAcoes::defeito_no_salvar_nao_derruba_a_janela_data() {
    QTest::addColumn<QString>("defeito");
    QTest::addColumn<QString>("texto");
    QTest::newRow("logic_error") << "logic_error"
                                 << "Erro ao salvar: falha inesperada do programa";
    QTest::newRow("bad_alloc") << "bad_alloc"
                               << "Erro ao salvar: memória insuficiente; feche outros programas e "
                                  "tente de novo";
    QTest::newRow("não padrão") << "não padrão"
                                << "Erro ao salvar: falha inesperada do programa";
}

void TesteJanelaAcoes::defeito_no_salvar_nao_derruba_a_janela() {
    QFETCH(QString, defeito);
    QFETCH(QString, texto);
    // Not a failure the save foresees: one box with a plain Portuguese text, never the
    // exception's own, and the window goes on.
    Janela j;
    QVERIFY(j.carregar(historico({SORTEIO_A})));
    QTest::mouseClick(j.achar<QPushButton>("btn_gerar"), Qt::LeftButton);
    j.dialogos->defeito = defeito;
    QTest::mouseClick(j.achar<QPushButton>("btn_pdf"), Qt::LeftButton);
    QCOMPARE(j.dialogos->caixas.size(), std::size_t(1));
    QCOMPARE(j.dialogos->caixas.back().tipo, QString("erro"));
    QCOMPARE(j.dialogos->caixas.back().titulo, QString("Erro"));
    QCOMPARE(j.dialogos->caixas.back().texto, texto);

    // With the defect gone the same button must save, which shows that the first attempt left
    // nothing locked or half done.
    j.dialogos->defeito.clear();
    QTemporaryDir pasta;
    j.dialogos->proxima_resposta = pasta.filePath("jogos.pdf");
    QTest::mouseClick(j.achar<QPushButton>("btn_pdf"), Qt::LeftButton);
    // One box for the defect and one for the save that worked.
    QCOMPARE(j.dialogos->caixas.size(), std::size_t(2));
    QCOMPARE(j.dialogos->caixas.back().texto, QString("PDF Salvo!"));
}

void TesteJanelaAcoes::erro_ao_salvar_com_caminho_longo() {
    Janela j;
    QVERIFY(j.carregar(historico({SORTEIO_A})));
    QTest::mouseClick(j.achar<QPushButton>("btn_gerar"), Qt::LeftButton);
    QTemporaryDir pasta;
    // Folders of long names that do not exist: the box names the path, cut in its middle.
    QString caminho = pasta.path();
    for (int i = 0; i < 5; ++i) {
        // Each folder name is 23 characters repeated five times, 115 in all, so five levels add
        // 580 with their slashes. That is far over the 300 allowed for the box, while a single
        // name stays under the usual limit of 255 bytes.
        caminho += "/" + QString("pasta-que-não-existe-%1-").arg(i).repeated(5);
    }
    for (const char* botao : {"btn_excel", "btn_pdf"}) {
        j.dialogos->proxima_resposta = caminho + "/jogos";
        QTest::mouseClick(j.achar<QPushButton>(botao), Qt::LeftButton);
        const Caixa& caixa = j.dialogos->caixas.back();
        QCOMPARE(caixa.titulo, QString("Erro"));
        QVERIFY2(caixa.texto.startsWith("Erro ao salvar: "), qPrintable(caixa.texto));
        // Counts whole characters, where size() on the QString itself would count UTF-16 units.
        QVERIFY2(caixa.texto.toUcs4().size() <= 300, qPrintable(caixa.texto));
        // The ellipsis marks the place of the cut, so its presence proves that the text was
        // shortened.
        QVERIFY2(caixa.texto.contains(QChar(0x2026)), qPrintable(caixa.texto));
    }
}

// The text area is shared by bets and checks, so after a check it no longer shows the bets. Saving
// has to draw on the stored bets.
void TesteJanelaAcoes::exportar_apos_conferencia_usa_ultima_geracao() {
    Janela j;
    QVERIFY(j.carregar(historico({SORTEIO_A})));
    j.achar<QLineEdit>("entry_qtd")->setText("4");
    QTest::mouseClick(j.achar<QPushButton>("btn_gerar"), Qt::LeftButton);
    const auto gerados = j.janela->estado().jogos();
    j.achar<QLineEdit>("entry_conferir")->setText("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15");
    QTest::mouseClick(j.achar<QPushButton>("btn_verificar"), Qt::LeftButton);
    QVERIFY(j.achar<QPlainTextEdit>("txt_resultado")->toPlainText().startsWith("--- ANÁLISE"));

    QTemporaryDir pasta;
    j.dialogos->proxima_resposta = pasta.filePath("depois.pdf");
    QTest::mouseClick(j.achar<QPushButton>("btn_pdf"), Qt::LeftButton);
    QCOMPARE(j.dialogos->caixas.back().texto, QString("PDF Salvo!"));
    // Neither the check nor the save has altered the bets.
    QCOMPARE(j.janela->estado().jogos(), gerados);
    QVERIFY(QFileInfo(pasta.filePath("depois.pdf")).size() > 0);
}

void TesteJanelaAcoes::doacao() {
    Janela j;
    QVERIFY(j.carregar(historico({SORTEIO_A})));
    QTest::mouseClick(j.achar<QPushButton>("btn_gerar"), Qt::LeftButton);
    QTest::mouseClick(j.achar<QPushButton>("btn_doacao"), Qt::LeftButton);
    QCOMPARE(j.dialogos->caixas.size(), std::size_t(1));
    const Caixa& caixa = j.dialogos->caixas.front();
    QCOMPARE(caixa.tipo, QString("aviso"));
    QCOMPARE(caixa.titulo, QString("Doação"));
    const QStringList linhas = caixa.texto.split('\n');
    QCOMPARE(linhas.size(), 3);
    QCOMPARE(linhas[0], QString("Ajude a manter este app"));
    QCOMPARE(linhas[1], QString("Envie um PIX de qualquer valor para"));
    // Neighbouring string literals are joined at compile time, so the expected line is built from
    // the two macros.
    QCOMPARE(linhas[2], QString("CPF " QUINZOLA_PIX_CPF_TESTE " - " QUINZOLA_PIX_NOME_TESTE));
    // Checks the form apart from the values: digits grouped 3, 3, 3 and 2, then a name without
    // lower-case letters from a to z.
    QVERIFY(QRegularExpression(R"(^CPF \d{3}\.\d{3}\.\d{3}-\d{2} - [^a-z]+$)")
                .match(linhas[2])
                .hasMatch());
}

// A row's text is both its name and the choice of action: names of buttons are used to find the
// control, the others are matched in the test.
void TesteJanelaAcoes::sem_memoria_em_cada_acao_data() {
    QTest::addColumn<QString>("acao");
    for (const char* acao :
         {"slider_num", "slider_pares", "btn_gerar", "Enter em entry_qtd", "btn_verificar",
          "Enter em entry_conferir", "btn_excel", "btn_pdf", "btn_doacao", "btn_carregar",
          "resultado da carga", "falha da carga"}) {
        QTest::newRow(acao) << acao;
    }
}

// Each action with its k-th allocation failing, for every k the action reaches: at most one
// box, which says the memory ran out unless it is the action's own, and the window goes on.
void TesteJanelaAcoes::sem_memoria_em_cada_acao() {
    QFETCH(QString, acao);
    // A folder of the test's own as the current one: nothing may land there.
    QTemporaryDir trabalho;
    QVERIFY(trabalho.isValid());
    // Restores the folder however the test ends. Declared after trabalho, it runs before that
    // folder is deleted, so the process is not left standing in a folder that is gone.
    struct VoltarPasta {
        QString anterior = QDir::currentPath();
        ~VoltarPasta() { QDir::setCurrent(anterior); }
    } voltar;
    QVERIFY(QDir::setCurrent(trabalho.path()));
    auto fonte = std::make_shared<FonteRoteirizada>();
    auto dialogos = std::make_shared<DialogosQueFalham>();
    DependenciasJanela dep;
    dep.fonte = fonte;
    dep.dialogos = dialogos;
    dep.gravador = gravador_direto();
    // A fixed seed makes the bets, and with them the allocations, repeatable from one run to the
    // next.
    dep.semente = 7;
    GeradorQuinzola janela(dep);
    janela.show();
    auto* stats = controle<QLabel>(janela, "label_stats");
    // Queues one answer for the next load. The choice is copied into the function, which runs
    // later on another thread.
    const auto enfileirar = [&](bool falhar) {
        fonte->enfileirar([falhar](std::stop_token) -> TabelaHistorico {
            if (falhar) {
                throw ErroFonte("o servidor de resultados não respondeu");
            }
            return historico({SORTEIO_A, SORTEIO_B});
        });
    };
    // Everything the actions need is set up with memory enough: a history, both fields filled and
    // bets generated, which brings out the save and donation buttons.
    enfileirar(false);
    controle<QPushButton>(janela, "btn_carregar")->click();
    QTRY_VERIFY(controle<QPushButton>(janela, "btn_gerar")->isEnabled());
    controle<QLineEdit>(janela, "entry_qtd")->setText("3");
    controle<QLineEdit>(janela, "entry_conferir")->setText("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15");
    controle<QPushButton>(janela, "btn_gerar")->click();
    QVERIFY(controle<QPushButton>(janela, "btn_excel")->isVisible());
    QTemporaryDir pasta;
    dialogos->proxima_resposta = pasta.filePath(acao == "btn_pdf" ? "jogos.pdf" : "jogos.xlsx");

    // What the action does with the fault armed, and what it waits for with the fault gone.
    std::function<void(long)> fazer;
    std::function<bool()> pronta = [] { return true; };
    const auto slider = [&](const char* nome, int a, int b) {
        auto* s = controle<QSlider>(janela, nome);
        // The control was looked up beforehand, so the search is not part of the allocations
        // counted. Each call goes to the other of the two values, since setting the same one would
        // signal nothing.
        return [s, a, b](long k) {
            falhar_no_programa_a_partir_de(k);
            s->setValue(s->value() == a ? b : a);
            parar_de_falhar();
        };
    };
    const auto clicar = [&](const char* nome) {
        auto* botao = controle<QPushButton>(janela, nome);
        return [botao](long k) {
            falhar_no_programa_a_partir_de(k);
            botao->click();
            parar_de_falhar();
        };
    };
    const auto enter = [&](const char* nome) {
        auto* campo = controle<QLineEdit>(janela, nome);
        return [campo](long k) {
            falhar_no_programa_a_partir_de(k);
            // The signal is emitted directly, so the fault falls in the window's handler and not
            // in Qt's treatment of a key press.
            emit campo->returnPressed();
            parar_de_falhar();
        };
    };
    FalhaNaEntrega na_entrega;
    std::size_t caixas_antes = 0;
    if (acao.startsWith("slider")) {
        fazer = acao == "slider_num" ? slider("slider_num", 16, 17) : slider("slider_pares", 7, 9);
    } else if (acao.startsWith("Enter em ")) {
        fazer = enter(acao == "Enter em entry_qtd" ? "entry_qtd" : "entry_conferir");
    } else if (acao == "btn_carregar") {
        fazer = [&](long k) {
            // Queued before the fault is armed, because the queue needs memory of its own.
            enfileirar(false);
            falhar_no_programa_a_partir_de(k);
            controle<QPushButton>(janela, "btn_carregar")->click();
            parar_de_falhar();
        };
        // The load's outcome, or the box that it could not start.
        pronta = [&] {
            return !ocupado(janela) &&
                   (dialogos->caixas.size() > caixas_antes || stats->text().endsWith("concursos"));
        };
    } else if (acao == "resultado da carga" || acao == "falha da carga") {
        const bool falhar = acao == "falha da carga";
        // The fault armed as the outcome is taken by the window, off again right after.
        fazer = [&, falhar](long k) {
            enfileirar(falhar);
            controle<QPushButton>(janela, "btn_carregar")->click();
            // Arming after the click is early enough: the outcome reaches the window through the
            // event loop, which runs only once the test starts waiting.
            na_entrega.armar(k);
        };
        pronta = [&] { return !ocupado(janela) && !na_entrega.armada(); };
    } else {
        // The name's temporary buffer is needed only during this call; the function returned keeps
        // the button's pointer.
        fazer = clicar(qPrintable(acao));
    }

    // The action once with memory enough: the boxes it shows of its own.
    caixas_antes = dialogos->caixas.size();
    const int falhas_antes = falhas_provocadas.load();
    // With -1 no allocation fails, which the unchanged counter confirms two lines below. What this
    // run shows is the measure for the faulty ones.
    fazer(-1);
    QTRY_VERIFY(pronta());
    QCOMPARE(falhas_provocadas.load(), falhas_antes);
    const std::vector<Caixa> proprias(dialogos->caixas.begin() + long(caixas_antes),
                                      dialogos->caixas.end());
    // The later bounds rest on this: an action has no box of its own, or just one.
    QVERIFY(proprias.size() <= 1);

    int sem_memoria = 0;
    long k = 0;
    // Up to 300 each allocation gets its turn; beyond that the step is a tenth of k, so 300 is
    // followed by 330, 363 and 399. Long actions such as a save then stay affordable, at the price
    // of leaving some allocations out.
    for (;; k = k < 300 ? k + 1 : k + k / 10) {
        caixas_antes = dialogos->caixas.size();
        const int antes = falhas_provocadas.load();
        fazer(k);
        // Runs the event loop until the action has come to its end, so that late boxes count for
        // this round.
        QTRY_VERIFY2(pronta(), qPrintable(QString("k = %1").arg(k)));
        const std::vector<Caixa> novas(dialogos->caixas.begin() + long(caixas_antes),
                                       dialogos->caixas.end());
        const QString onde = QString("k = %1: %2 caixas").arg(k).arg(novas.size());
        if (falhas_provocadas.load() == antes) {
            // Past the action's last allocation.
            QCOMPARE(novas.size(), proprias.size());
            break;
        }
        // One box, however far the action got: its own, or the failure's in its place.
        QVERIFY2(novas.size() <= 1 && novas.size() >= proprias.size(), qPrintable(onde));
        // The action's own box may still appear when the fault was absorbed on the way. A box with
        // another text must explain the failure.
        if (!novas.empty() && (proprias.empty() || novas.front().texto != proprias.front().texto)) {
            const QString& texto = novas.front().texto;
            // The save's read-back turns a stream's failure, out of memory too, into a text of
            // its own.
            const bool da_releitura = acao.startsWith("btn_excel") &&
                                      texto.startsWith("Erro ao salvar: não foi possível reler");
            QVERIFY2(texto.contains("memória insuficiente") || da_releitura,
                     qPrintable(onde + ": " + texto));
            ++sem_memoria;
        }
    }
    // The fault reached the action's top at least once. The evens readout ("Pares: 8") fits in
    // the string's own buffer: that slot allocates nothing of the program's own to fail.
    if (acao == "slider_pares") {
        // Ended in its first round: not even allocation 0 was reached.
        QCOMPARE(k, 0L);
    } else {
        QVERIFY2(sem_memoria > 0, qPrintable(QString("%1 alocações").arg(k)));
    }
    // And the window goes on as before.
    auto* slider_num = controle<QSlider>(janela, "slider_num");
    // Leaves 20 for 19, and any other value for 20, so the slider is certain to move and its
    // handler to run.
    slider_num->setValue(slider_num->value() == 20 ? 19 : 20);
    QCOMPARE(controle<QLabel>(janela, "label_num_valor")->text(),
             QString("Números: %1").arg(slider_num->value()));
    // Nothing written but what the player asked for, where it was asked for.
    const auto todos = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    const QStringList deixados = QDir(trabalho.path()).entryList(todos);
    // Hidden and system entries are listed too, so a temporary file in the current folder would be
    // found.
    QVERIFY2(deixados.isEmpty(), qPrintable(deixados.join(", ")));
    const QStringList salvos = QDir(pasta.path()).entryList(todos);
    // All rounds save to the same path, so many attempts, failed ones included, may leave one file
    // at most.
    QVERIFY2(salvos.size() <= 1, qPrintable(salvos.join(", ")));
    // Up to 300 the value of k is the exact number of allocations; above that it is an upper
    // bound, because of the growing steps.
    qInfo("%s: %ld allocations, %d boxes saying the memory ran out", qPrintable(acao), k,
          sem_memoria);
}

// The ways a load can end for the cursor: by its result, by a failure, by a newer press, by
// closing, and by a press that could not start its own load.
void TesteJanelaAcoes::cursor_ocupado_durante_a_carga_data() {
    QTest::addColumn<QString>("desfecho");
    QTest::newRow("sucesso") << "sucesso";
    QTest::newRow("falha") << "falha";
    QTest::newRow("nova carga") << "nova carga";
    QTest::newRow("janela fechada") << "janela fechada";
    QTest::newRow("nova carga recusada") << "nova carga recusada";
}

// Busy but usable while a load runs, and back to the arrow once the last press's outcome is in.
void TesteJanelaAcoes::cursor_ocupado_durante_a_carga() {
    QFETCH(QString, desfecho);
    // Both gates are declared before the window, so they still exist while its destruction waits
    // for a load.
    Portao primeira;
    Portao segunda;
    Janela j;
    QVERIFY(!ocupado(*j.janela));
    j.fonte->enfileirar([&](std::stop_token parar) -> TabelaHistorico {
        primeira.esperar(parar);
        if (desfecho == "falha") {
            throw ErroFonte("o servidor de resultados não respondeu");
        }
        return historico({SORTEIO_A});
    });
    auto* carregar = j.achar<QPushButton>("btn_carregar");
    QTest::mouseClick(carregar, Qt::LeftButton);
    QTRY_COMPARE(j.fonte->chamadas(), std::size_t(1));
    // The gate is shut, so the load is certain to be running at this point.
    QVERIFY(ocupado(*j.janela));
    // The window still answers meanwhile.
    j.achar<QSlider>("slider_num")->setValue(18);
    QCOMPARE(j.achar<QLabel>("label_num_valor")->text(), QString("Números: 18"));
    // Using a control must not bring the arrow back early.
    QVERIFY(ocupado(*j.janela));

    if (desfecho == "nova carga") {
        j.fonte->enfileirar([&](std::stop_token parar) {
            segunda.esperar(parar);
            return historico({SORTEIO_A, SORTEIO_B});
        });
        QTest::mouseClick(carregar, Qt::LeftButton);
        QTRY_VERIFY(primeira.viu_parada.load());
        // The second call begins once the first load has left, so from here on only the new load
        // can account for the busy cursor.
        QTRY_COMPARE(j.fonte->chamadas(), std::size_t(2));
        // The stopped load's end changes nothing: the new one runs.
        QTest::qWait(50);
        // The end of a stopped load must not clear the cursor: that belongs to the latest press.
        QVERIFY(ocupado(*j.janela));
        segunda.abrir();
        QTRY_VERIFY(j.janela->estado().historico().has_value());
        QCOMPARE(j.janela->estado().historico()->num_linhas(), std::size_t(2));
    } else if (desfecho == "nova carga recusada") {
        // A press that finds no memory for its load stops the running one all the same.
        falhar_no_programa_a_partir_de(0);
        // Fault 0 strikes the first allocation of the press, so no new load starts.
        carregar->click();
        parar_de_falhar();
        QTRY_VERIFY(primeira.viu_parada.load());
        // The box is there as soon as the click returns, as the failure happened within it.
        QCOMPARE(j.dialogos->caixas.size(), std::size_t(1));
        QVERIFY2(j.dialogos->caixas.back().texto.contains("memória insuficiente"),
                 qPrintable(j.dialogos->caixas.back().texto));
    } else if (desfecho == "janela fechada") {
        j.janela->close();
        // Closing clears the cursor at once, without waiting for the load to notice the stop.
        QVERIFY(!ocupado(*j.janela));
        QTRY_VERIFY(primeira.viu_parada.load());
        return;
    } else {
        primeira.abrir();
        if (desfecho == "sucesso") {
            QTRY_VERIFY(j.janela->estado().historico().has_value());
        } else {
            QTRY_COMPARE(j.dialogos->caixas.size(), std::size_t(1));
        }
    }
    // Not polled: the cursor must be back by the time the result or the box can be seen, so the
    // window has to reset it while handling that same outcome.
    QVERIFY(!ocupado(*j.janela));
    QCOMPARE(j.janela->cursor().shape(), Qt::ArrowCursor);
}

// Same start as any Qt widget test: the application first, then its preparation, then the tests.
// The fault filter above also relies on the application existing.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    preparar_aplicacao(app);
    TesteJanelaAcoes teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "tst_janela_acoes.moc"
