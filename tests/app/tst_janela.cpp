#include "app/dialogo_salvar.h"
#include "app/gerador_quinzola.h"
#include "app/recursos.h"
#include "app/tema.h"
#include "common/espera.h"
#include "export/gravador.h"
#include "history/xlsx/leitor_xlsx.h"
#include "planilhas_teste.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

using namespace quinzola;

namespace {

// Set in the environment of the child process that saves through the real dialogs.
constexpr const char* VARIAVEL_FILHO = "QUINZOLA_TESTE_SALVAR";
constexpr const char* VARIAVEL_DESTINO = "QUINZOLA_TESTE_DESTINO";

#ifdef Q_OS_WIN
// Qt keeps its per-user settings in the registry here, not in a file under the home folder.
// The child process sees this key, under the real HKEY_CURRENT_USER, as its HKEY_CURRENT_USER.
constexpr const char* VARIAVEL_REGISTRO = "QUINZOLA_TESTE_REGISTRO";

std::wstring largo(const QString& texto) {
    return texto.toStdWString();
}

bool chave_existe(const QString& caminho) {
    HKEY chave = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, largo(caminho).c_str(), 0, KEY_READ, &chave) !=
        ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(chave);
    return true;
}

// Makes the key HKEY_CURRENT_USER for the rest of this process.
bool redirecionar_usuario(const QString& caminho) {
    HKEY chave = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, largo(caminho).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &chave, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const bool feito = RegOverridePredefKey(HKEY_CURRENT_USER, chave) == ERROR_SUCCESS;
    RegCloseKey(chave);
    return feito;
}

// A key of the test's own, removed with everything under it when the test ends.
struct ChaveDeTeste {
    QString caminho =
        "Software\\QuinzolaTestes\\" + QUuid::createUuid().toString(QUuid::WithoutBraces);

    ~ChaveDeTeste() {
        const LSTATUS apagada = RegDeleteTreeW(HKEY_CURRENT_USER, largo(caminho).c_str());
        if (apagada != ERROR_SUCCESS && apagada != ERROR_FILE_NOT_FOUND) {
            qWarning("could not remove the test key %s: %ld", qPrintable(caminho), long(apagada));
        }
        // Left when another test still uses it.
        RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\QuinzolaTestes");
    }
};
#endif

struct Caixa {
    QString tipo;
    QString titulo;
    QString texto;
};

// Answers every dialog at once and keeps every box it was asked to show.
class DialogosGravados : public Dialogos {
public:
    void erro(QWidget*, const QString& titulo, const QString& texto) override {
        caixas.push_back({"erro", titulo, texto});
    }
    void aviso(QWidget*, const QString& titulo, const QString& texto) override {
        caixas.push_back({"aviso", titulo, texto});
    }
    void informacao(QWidget*, const QString& titulo, const QString& texto) override {
        caixas.push_back({"informacao", titulo, texto});
    }
    std::optional<QString> arquivo_para_salvar(QWidget*, const QString& sufixo) override {
        sufixos.push_back(sufixo);
        if (defeito == "logic_error") {
            // A fault of the program's own, as a bug would throw it.
            throw std::logic_error("defeito no diálogo");
        }
        if (defeito == "bad_alloc") {
            throw std::bad_alloc();
        }
        if (defeito == "não padrão") {
            throw 42;
        }
        return proxima_resposta;
    }

    std::vector<Caixa> caixas;
    std::vector<QString> sufixos;
    std::optional<QString> proxima_resposta;
    // What the save dialog throws instead of answering: nothing when empty.
    QString defeito;
};

// A source whose calls are scripted: each call takes the next answer, which may wait for a gate.
class FonteRoteirizada : public FonteResultados {
public:
    using Resposta = std::function<TabelaHistorico(std::stop_token)>;

    void enfileirar(Resposta resposta) {
        std::lock_guard trava(mutex_);
        respostas_.push_back(std::move(resposta));
    }

    TabelaHistorico buscar_historico(std::string_view id_jogo, std::stop_token parar) override {
        Resposta resposta;
        {
            std::lock_guard trava(mutex_);
            ids.push_back(std::string(id_jogo));
            resposta = std::move(respostas_.front());
            respostas_.pop_front();
        }
        return resposta(parar);
    }

    std::vector<std::string> ids;

private:
    std::mutex mutex_;
    std::deque<Resposta> respostas_;
};

// A gate that a scripted answer waits on until the test opens it or the load is stopped.
struct Portao {
    std::mutex mutex;
    std::condition_variable cv;
    bool aberto = false;
    std::atomic<bool> viu_parada{false};

    void esperar(std::stop_token parar) {
        std::unique_lock trava(mutex);
        esperar_ou_parar(cv, trava, parar, [this] { return aberto; });
        if (parar.stop_requested()) {
            viu_parada = true;
            throw ErroFonte("carga cancelada");
        }
    }
    // For a source that does not listen to stop requests.
    void esperar_sem_parar() {
        std::unique_lock trava(mutex);
        cv.wait(trava, [this] { return aberto; });
    }
    void abrir() {
        {
            std::lock_guard trava(mutex);
            aberto = true;
        }
        cv.notify_all();
    }
};

// The official shape: Concurso, Data Sorteio, Bola1..Bola15, then a text column.
TabelaHistorico historico(const std::vector<std::vector<int>>& sorteios, int primeiro = 1) {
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

const std::vector<int> SORTEIO_A{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
const std::vector<int> SORTEIO_B{11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
const std::vector<int> SORTEIO_C{1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 2, 4};

// A control of the window by its field's name, which is its objectName.
template <typename T> T* controle(const QWidget& janela, const char* nome) {
    auto* widget = janela.findChild<T*>(QString::fromLatin1(nome));
    if (!widget) {
        qFatal("control %s not found", nome);
    }
    return widget;
}

struct Janela {
    std::shared_ptr<FonteRoteirizada> fonte = std::make_shared<FonteRoteirizada>();
    std::shared_ptr<DialogosGravados> dialogos = std::make_shared<DialogosGravados>();
    std::unique_ptr<GeradorQuinzola> janela;

    explicit Janela(QString icone = {}, bool com_gravador = true) {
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

    template <typename T> T* achar(const char* nome) { return controle<T>(*janela, nome); }

    // Loads `tabela` through the load button and waits for it to be installed.
    bool carregar(TabelaHistorico tabela) {
        fonte->enfileirar([tabela](std::stop_token) { return tabela; });
        QTest::mouseClick(achar<QPushButton>("btn_carregar"), Qt::LeftButton);
        return QTest::qWaitFor([this] { return achar<QPushButton>("btn_gerar")->isEnabled(); },
                               5000);
    }
};

QString cor_botao(QPushButton* botao) {
    return botao->palette().color(QPalette::Active, QPalette::Button).name();
}

QString cor_texto(QWidget* widget) {
    return widget->palette().color(QPalette::Active, QPalette::WindowText).name();
}

// What a screen reader says for the control.
QString nome_lido(QWidget* widget) {
    QAccessibleInterface* acessivel = QAccessible::queryAccessibleInterface(widget);
    return acessivel ? acessivel->text(QAccessible::Name) : QString();
}

QImage imagem(QWidget* widget) {
    QImage img = widget->grab().toImage();
    // Sample points are given in the widget's own (logical) pixels.
    return img.scaled(widget->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

bool cor_proxima(const QColor& a, const QColor& b, int tolerancia) {
    return std::abs(a.red() - b.red()) <= tolerancia &&
           std::abs(a.green() - b.green()) <= tolerancia &&
           std::abs(a.blue() - b.blue()) <= tolerancia;
}

// The fill sampled on the four sides of the button, between its edge and its text.
std::vector<QColor> preenchimento(QPushButton* botao) {
    const QImage img = imagem(botao);
    const int w = img.width();
    const int h = img.height();
    return {img.pixelColor(5, h / 2), img.pixelColor(w - 6, h / 2), img.pixelColor(w / 2, 4),
            img.pixelColor(w / 2, h - 5), img.pixelColor(w / 4, h - 5)};
}

int brilho(const QColor& cor) {
    return cor.red() * 299 / 1000 + cor.green() * 587 / 1000 + cor.blue() * 114 / 1000;
}

// The smallest gap between the button's text (pixels far from the fill) and any edge.
int folga_do_texto(QPushButton* botao) {
    const QImage img = imagem(botao);
    const QColor fundo = img.pixelColor(5, img.height() / 2);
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
    return std::min({esquerda, img.width() - 1 - direita, topo, img.height() - 1 - base});
}

// Light pixels that appear around `alvo` when the keyboard focus moves to it from `outro`, in
// logical pixels: the ring, which may lie just outside the control.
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
            if (depois > 200 && depois - brilho(sem_foco.pixelColor(x, y)) > 80) {
                ++claros;
            }
        }
    }
    return claros;
}

// Which control the keyboard focus is on, by field name; the tab bar counts as its tab view.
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

std::vector<int> numeros_da_linha(const QString& linha) {
    std::vector<int> numeros;
    const QString corpo = linha.section(": ", 1);
    for (const QString& peca : corpo.split("  ")) {
        numeros.push_back(peca.toInt());
    }
    return numeros;
}

} // namespace

class TesteJanela : public QObject {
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
    void icone_ausente_e_presente();
    void preenchimento_exato_data();
    void preenchimento_exato();
    void desabilitado_apagado();
    void pressionado_e_sob_o_mouse();
    void texto_nao_toca_as_bordas();
    void nome_acessivel_segue_o_texto();
    void nomes_acessiveis_dos_campos_data();
    void nomes_acessiveis_dos_campos();
    void enter_nos_campos_data();
    void enter_nos_campos();
    void ordem_de_tabulacao_data();
    void ordem_de_tabulacao();
    void foco_visivel_data();
    void foco_visivel();
    void foco_visivel_no_dialogo_de_salvar();
    void controles_inteiros_data();
    void controles_inteiros();
    void salvar_nao_deixa_configuracao_data();
    void salvar_nao_deixa_configuracao();
    void dialogo_de_salvar_data();
    void dialogo_de_salvar();
    void dialogo_de_salvar_lista_e_navega();
    void dialogo_de_salvar_pergunta_antes_de_substituir();
    void dialogo_de_salvar_enter_na_lista_pergunta_uma_vez();
    void dialogo_de_salvar_usa_a_pasta_mostrada();
    void resource_path_nas_duas_formas();
};

void TesteJanela::estado_inicial_data() {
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

void TesteJanela::estado_inicial() {
    QFETCH(QString, campo);
    QFETCH(QString, texto);
    QFETCH(bool, habilitado);
    QFETCH(bool, visivel);

    Janela j;
    auto* widget = j.janela->findChild<QWidget*>(campo);
    QVERIFY(widget);
    QString atual;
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
    QCOMPARE(widget->isVisible(), visivel);
}

void TesteJanela::titulo_tamanho_e_abas() {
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

void TesteJanela::leitura_numeros_data() {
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

void TesteJanela::leitura_numeros() {
    QFETCH(int, posicao);
    QFETCH(QString, numeros);
    QFETCH(QString, chance);
    Janela j;
    auto* slider = j.achar<QSlider>("slider_num");
    // Move away and back, so the handler runs even for the start position.
    slider->setValue(posicao == 20 ? 15 : 20);
    slider->setValue(posicao);
    QCOMPARE(j.achar<QLabel>("label_num_valor")->text(), numeros);
    QCOMPARE(j.achar<QLabel>("label_chance")->text(), chance);
    QCOMPARE(cor_texto(j.achar<QLabel>("label_chance")), QString("#3498db"));
    // The handler drops a fraction.
    QVERIFY(
        QMetaObject::invokeMethod(j.janela.get(), "ao_mudar_slider", Q_ARG(double, posicao + 0.7)));
    QCOMPARE(j.achar<QLabel>("label_chance")->text(), chance);
}

void TesteJanela::leitura_pares_data() {
    QTest::addColumn<int>("posicao");
    for (int n = 5; n <= 12; ++n) {
        QTest::newRow(qPrintable(QString::number(n))) << n;
    }
}

void TesteJanela::leitura_pares() {
    QFETCH(int, posicao);
    Janela j;
    auto* slider = j.achar<QSlider>("slider_pares");
    slider->setValue(posicao == 12 ? 5 : 12);
    slider->setValue(posicao);
    QCOMPARE(j.achar<QLabel>("label_pares_valor")->text(), QString("Pares: %1").arg(posicao));
    // The slider cannot leave 5..12.
    slider->setValue(40);
    QCOMPARE(j.achar<QLabel>("label_pares_valor")->text(), QString("Pares: 12"));
}

void TesteJanela::sliders_nos_extremos_data() {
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
void TesteJanela::sliders_nos_extremos() {
    QFETCH(QString, slider);
    QFETCH(QString, rotulo);
    QFETCH(QString, prefixo);
    QFETCH(int, minimo);
    QFETCH(int, maximo);
    Janela j;
    QVERIFY(j.carregar(historico({SORTEIO_A})));
    auto* controle_slider = j.janela->findChild<QSlider*>(slider);
    QVERIFY(controle_slider);
    if (slider == "slider_pares") {
        // 18 numbers hold 5 evens or 12 often enough for 10,000 tries.
        j.achar<QSlider>("slider_num")->setValue(18);
    }
    const auto gerar_um = [&j] {
        j.achar<QLineEdit>("entry_qtd")->setText("1");
        QTest::mouseClick(j.achar<QPushButton>("btn_gerar"), Qt::LeftButton);
        return j.janela->estado().jogos();
    };
    const auto medida = [&slider](const Jogo& jogo) {
        const auto numeros = jogo.numeros();
        return slider == "slider_num" ? int(numeros.size())
                                      : int(std::count_if(numeros.begin(), numeros.end(),
                                                          [](int n) { return n % 2 == 0; }));
    };
    for (const auto& [tecla, fim] :
         {std::pair{Qt::Key_End, maximo}, std::pair{Qt::Key_Home, minimo}}) {
        controle_slider->setFocus();
        QTest::keyClick(controle_slider, tecla);
        // A second press at an end moves nothing.
        QTest::keyClick(controle_slider, tecla == Qt::Key_End ? Qt::Key_Right : Qt::Key_Left);
        QCOMPARE(j.janela->findChild<QLabel*>(rotulo)->text(), prefixo + QString::number(fim));
        const auto jogos = gerar_um();
        QCOMPARE(jogos.size(), std::size_t(1));
        QCOMPARE(medida(jogos.front()), fim);
    }
    QVERIFY(j.dialogos->caixas.empty());
}

void TesteJanela::carga_com_sucesso() {
    Janela j;
    // Counts: 11..15 appear three times, 1..10 and 16..25 fewer.
    QVERIFY(j.carregar(historico({SORTEIO_A, SORTEIO_B, SORTEIO_C}, 3001)));
    QCOMPARE(j.fonte->ids, std::vector<std::string>{"quinzola"});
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
    QCOMPARE(j.janela->estado().colunas().size(), std::size_t(15));
    QCOMPARE(j.janela->estado().colunas().front(), std::string("Bola1"));
    QVERIFY(j.dialogos->caixas.empty());
}

void TesteJanela::carga_com_falha() {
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
    QCOMPARE(j.achar<QLabel>("label_stats")->text(),
             QString("Conectando aos servidores da Caixa..."));
    QVERIFY(j.achar<QPushButton>("btn_carregar")->isEnabled());
    QCOMPARE(j.achar<QPushButton>("btn_carregar")->text(),
             QString("1. CARREGAR DADOS E SINCRONIZAR HISTÓRICO"));
    QVERIFY(!j.achar<QPushButton>("btn_gerar")->isEnabled());
    QVERIFY(!j.achar<QPushButton>("btn_verificar")->isEnabled());
    QVERIFY(!j.janela->estado().historico().has_value());
    QVERIFY(j.janela->estado().colunas().empty());
}

void TesteJanela::carga_sem_memoria_data() {
    QTest::addColumn<QString>("lancada");
    QTest::addColumn<QString>("texto");
    QTest::newRow("bad_alloc") << "bad_alloc"
                               << "Erro na carga: memória insuficiente para ler o histórico; feche "
                                  "outros programas e tente de novo";
    // A bug's own text ("vector::_M_range_check: ...") is never the player's to read.
    QTest::newRow("out_of_range") << "out_of_range"
                                  << "Erro na carga: falha inesperada do programa ao ler o "
                                     "histórico; tente de novo";
}

void TesteJanela::carga_sem_memoria() {
    QFETCH(QString, lancada);
    QFETCH(QString, texto);
    Janela j;
    j.fonte->enfileirar([lancada](std::stop_token) -> TabelaHistorico {
        if (lancada == "bad_alloc") {
            throw std::bad_alloc();
        }
        return historico({std::vector<int>().at(1) > 0 ? SORTEIO_A : SORTEIO_B});
    });
    QTest::mouseClick(j.achar<QPushButton>("btn_carregar"), Qt::LeftButton);
    QTRY_COMPARE(j.dialogos->caixas.size(), std::size_t(1));
    QCOMPARE(j.dialogos->caixas.front().titulo, QString("Erro"));
    QCOMPARE(j.dialogos->caixas.front().texto, texto);
    QVERIFY(!j.janela->estado().historico().has_value());
    // With memory again, the next press loads.
    QVERIFY(j.carregar(historico({SORTEIO_A})));
    QVERIFY(j.janela->estado().historico().has_value());
    QCOMPARE(j.dialogos->caixas.size(), std::size_t(1));
}

void TesteJanela::carregar_sempre_habilitado() {
    // The player may press the load button at any moment: while a load runs, after it fails,
    // after it succeeds, and while a new press stops an earlier one.
    Janela j;
    auto* carregar = j.achar<QPushButton>("btn_carregar");
    Portao primeira;
    Portao segunda;
    j.fonte->enfileirar([&](std::stop_token parar) -> TabelaHistorico {
        primeira.esperar(parar);
        throw ErroFonte("o servidor de resultados não respondeu");
    });
    j.fonte->enfileirar([&](std::stop_token parar) {
        segunda.esperar(parar);
        return historico({SORTEIO_A});
    });
    j.fonte->enfileirar([](std::stop_token parar) {
        Portao nunca;
        nunca.esperar(parar);
        return historico({SORTEIO_B});
    });
    j.fonte->enfileirar([](std::stop_token) { return historico({SORTEIO_A, SORTEIO_B}); });
    QVERIFY(carregar->isEnabled());

    QTest::mouseClick(carregar, Qt::LeftButton);
    QTRY_COMPARE(j.fonte->ids.size(), std::size_t(1));
    QVERIFY(carregar->isEnabled());
    primeira.abrir();
    QTRY_COMPARE(j.dialogos->caixas.size(), std::size_t(1));
    QCOMPARE(j.dialogos->caixas.back().texto,
             QString("Erro na carga: o servidor de resultados não respondeu"));
    QVERIFY(carregar->isEnabled());

    QTest::mouseClick(carregar, Qt::LeftButton);
    QTRY_COMPARE(j.fonte->ids.size(), std::size_t(2));
    QVERIFY(carregar->isEnabled());
    segunda.abrir();
    QTRY_VERIFY(j.janela->estado().historico().has_value());
    QCOMPARE(carregar->text(), QString("DADOS SINCRONIZADOS \u2705"));
    QVERIFY(carregar->isEnabled());

    // A press while a load hangs stops it, and the button stays pressable through both.
    QTest::mouseClick(carregar, Qt::LeftButton);
    QTRY_COMPARE(j.fonte->ids.size(), std::size_t(3));
    QVERIFY(carregar->isEnabled());
    QTest::mouseClick(carregar, Qt::LeftButton);
    QVERIFY(carregar->isEnabled());
    QTRY_COMPARE(j.janela->estado().historico()->num_linhas(), std::size_t(2));
    QVERIFY(carregar->isEnabled());
    QCOMPARE(j.dialogos->caixas.size(), std::size_t(1));
}

void TesteJanela::recarga_mostra_conectando_em_amarelo() {
    Janela j;
    QVERIFY(j.carregar(historico({SORTEIO_A})));
    Portao portao;
    j.fonte->enfileirar([&](std::stop_token parar) {
        portao.esperar(parar);
        return historico({SORTEIO_A, SORTEIO_B});
    });
    QTest::mouseClick(j.achar<QPushButton>("btn_carregar"), Qt::LeftButton);
    QCOMPARE(j.achar<QLabel>("label_stats")->text(),
             QString("Conectando aos servidores da Caixa..."));
    QCOMPARE(cor_texto(j.achar<QLabel>("label_stats")), QString("#f1c40f"));
    QCOMPARE(j.achar<QPushButton>("btn_carregar")->text(), QString("DADOS SINCRONIZADOS \u2705"));
    portao.abrir();
    QTRY_VERIFY(j.achar<QLabel>("label_stats")->text().endsWith("| Base: 2 concursos"));
}

void TesteJanela::nova_carga_para_a_anterior() {
    Janela j;
    Portao lenta;
    j.fonte->enfileirar([&](std::stop_token parar) {
        lenta.esperar(parar);
        return historico({SORTEIO_A, SORTEIO_B, SORTEIO_C});
    });
    j.fonte->enfileirar([](std::stop_token) { return historico({SORTEIO_B}); });
    auto* carregar = j.achar<QPushButton>("btn_carregar");
    QTest::mouseClick(carregar, Qt::LeftButton);
    QTRY_COMPARE(j.fonte->ids.size(), std::size_t(1));
    // The second press stops the first load, which is still waiting for its answer...
    QTest::mouseClick(carregar, Qt::LeftButton);
    QTRY_VERIFY(lenta.viu_parada.load());
    // ...and only the second one's history is installed.
    QTRY_VERIFY(j.janela->estado().historico().has_value());
    QCOMPARE(j.janela->estado().historico()->num_linhas(), std::size_t(1));
    QVERIFY(j.achar<QLabel>("label_stats")->text().endsWith("| Base: 1 concursos"));
    // The stopped load reports nothing, not even a failure.
    QTest::qWait(50);
    QVERIFY(j.dialogos->caixas.empty());
    QCOMPARE(j.fonte->ids.size(), std::size_t(2));
}

void TesteJanela::carga_parada_que_termina_tarde_e_descartada() {
    Janela j;
    Portao lenta;
    std::atomic<bool> terminou{false};
    // A source that does not listen to the stop, and finishes with a history all the same.
    j.fonte->enfileirar([&](std::stop_token) {
        lenta.esperar_sem_parar();
        terminou = true;
        return historico({SORTEIO_A, SORTEIO_B, SORTEIO_C});
    });
    j.fonte->enfileirar([](std::stop_token) { return historico({SORTEIO_B}); });
    auto* carregar = j.achar<QPushButton>("btn_carregar");
    QTest::mouseClick(carregar, Qt::LeftButton);
    QTRY_COMPARE(j.fonte->ids.size(), std::size_t(1));
    QTest::mouseClick(carregar, Qt::LeftButton);
    // The new load waits for the stopped one to leave before it fetches anything.
    QTest::qWait(100);
    QCOMPARE(j.fonte->ids.size(), std::size_t(1));
    lenta.abrir();
    QTRY_VERIFY(terminou.load());
    // The first history arrives first but is dropped: the first one installed is the second's.
    QTRY_VERIFY(j.janela->estado().historico().has_value());
    QCOMPARE(j.janela->estado().historico()->num_linhas(), std::size_t(1));
    QCOMPARE(j.fonte->ids.size(), std::size_t(2));
    QTest::qWait(50);
    QCOMPARE(j.janela->estado().historico()->num_linhas(), std::size_t(1));
    QVERIFY(j.dialogos->caixas.empty());
}

void TesteJanela::resultado_ja_enviado_descartado_por_nova_carga() {
    // The first load has sent its history on when the second press comes, but the window has
    // not taken it yet: it is dropped all the same, and only the last press's history is shown.
    Portao segunda;
    Janela j;
    struct AbrirNoFim {
        Portao& portao;
        ~AbrirNoFim() { portao.abrir(); }
    } abrir_no_fim{segunda};
    std::atomic<bool> respondeu{false};
    j.fonte->enfileirar([&](std::stop_token) {
        respondeu = true;
        return historico({SORTEIO_A, SORTEIO_B, SORTEIO_C});
    });
    j.fonte->enfileirar([&](std::stop_token) {
        segunda.esperar_sem_parar();
        return historico({SORTEIO_B});
    });
    auto* carregar = j.achar<QPushButton>("btn_carregar");
    carregar->click();
    // No event is handled meanwhile, so the first outcome waits in the window's queue. (Should
    // the load still be summing up after this wait, the press stops it and the case is only
    // weaker, never wrong.)
    while (!respondeu) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    carregar->click();
    QTRY_COMPARE(j.fonte->ids.size(), std::size_t(2));
    QTest::qWait(100);
    QVERIFY(!j.janela->estado().historico().has_value());
    QVERIFY(!j.achar<QPushButton>("btn_gerar")->isEnabled());
    segunda.abrir();
    QTRY_VERIFY(j.janela->estado().historico().has_value());
    QCOMPARE(j.janela->estado().historico()->num_linhas(), std::size_t(1));
    QVERIFY(j.dialogos->caixas.empty());
}

void TesteJanela::parada_durante_leitura_lenta_data() {
    QTest::addColumn<bool>("fechar");
    QTest::newRow("nova carga") << false;
    QTest::newRow("janela fechada") << true;
}

void TesteJanela::parada_durante_leitura_lenta() {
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
            if (etapa != EtapaCarga::LEITURA || leitura.lendo.exchange(true)) {
                return;
            }
            std::unique_lock trava(leitura.mutex);
            esperar_ou_parar(leitura.cv, trava, parar, [] { return false; });
        });
        try {
            auto tabela = historico_da_planilha(std::string(bytes), lenta);
            leitura.terminou = true;
            return tabela;
        } catch (const CargaParada&) {
            leitura.parada = true;
            leitura.terminou = true;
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
        QTRY_VERIFY(leitura.lendo.load());
        if (fechar) {
            janela.close();
        } else {
            QTest::mouseClick(carregar, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(leitura.terminou.load(), 1000);
            // The second press's history, never the stopped one's.
            QTRY_VERIFY(janela.estado().historico().has_value());
            QCOMPARE(janela.estado().historico()->num_linhas(), std::size_t(1));
        }
        QTRY_VERIFY_WITH_TIMEOUT(leitura.terminou.load(), 1000);
        QVERIFY(leitura.parada.load());
        if (fechar) {
            QTest::qWait(50);
            QVERIFY(!janela.estado().historico().has_value());
            QCOMPARE(controle<QLabel>(janela, "label_stats")->text(),
                     QString("Conectando aos servidores da Caixa..."));
        }
    }
    QVERIFY(dialogos->caixas.empty());
}

void TesteJanela::fechar_durante_carga_parada() {
    Portao nunca;
    auto fonte = std::make_shared<FonteRoteirizada>();
    auto dialogos = std::make_shared<DialogosGravados>();
    fonte->enfileirar([&](std::stop_token parar) -> TabelaHistorico {
        nunca.esperar(parar);
        return {};
    });
    {
        DependenciasJanela dep;
        dep.fonte = fonte;
        dep.dialogos = dialogos;
        GeradorQuinzola janela(dep);
        janela.show();
        QTest::mouseClick(janela.findChild<QPushButton*>("btn_carregar"), Qt::LeftButton);
        QTRY_COMPARE(fonte->ids.size(), std::size_t(1));
        janela.close();
        // Leaving the scope destroys the window, which must stop and join the hung load.
    }
    QVERIFY(nunca.viu_parada);
    // The cancelled outcome is dropped, not shown.
    QTest::qWait(50);
    QVERIFY(dialogos->caixas.empty());
}

void TesteJanela::resultado_apos_fechar_e_descartado() {
    Janela j;
    Portao portao;
    std::atomic<bool> terminou{false};
    j.fonte->enfileirar([&](std::stop_token) {
        portao.esperar_sem_parar();
        terminou = true;
        return historico({SORTEIO_A});
    });
    QTest::mouseClick(j.achar<QPushButton>("btn_carregar"), Qt::LeftButton);
    QTRY_COMPARE(j.fonte->ids.size(), std::size_t(1));
    j.janela->close();
    // The load finishes after the close, while the event loop still runs: its outcome arrives
    // and must change nothing.
    portao.abrir();
    QTRY_VERIFY(terminou.load());
    QTest::qWait(100);
    QVERIFY(!j.janela->estado().historico().has_value());
    QVERIFY(!j.achar<QPushButton>("btn_gerar")->isEnabled());
    QCOMPARE(j.achar<QLabel>("label_stats")->text(),
             QString("Conectando aos servidores da Caixa..."));
    QVERIFY(j.dialogos->caixas.empty());
}

void TesteJanela::brancos_de_qualquer_tipo() {
    Janela j;
    QVERIFY(j.carregar(historico({SORTEIO_A}, 500)));
    // No-break spaces, as pasted from a web page, separate numbers like any blank.
    QString dezenas;
    for (int n = 1; n <= 15; ++n) {
        dezenas += QString::number(n) + (n % 2 ? QChar(0x00A0) : QChar(0x2003));
    }
    j.achar<QLineEdit>("entry_conferir")->setText(dezenas);
    QTest::mouseClick(j.achar<QPushButton>("btn_verificar"), Qt::LeftButton);
    QVERIFY(j.dialogos->caixas.empty());
    QCOMPARE(j.achar<QPlainTextEdit>("txt_resultado")->toPlainText(),
             QString("--- ANÁLISE DE HISTÓRICO ---\n\nConcurso 500: 15 ACERTOS"));

    j.achar<QLineEdit>("entry_qtd")->setText(QString(QChar(0x00A0)) + "3" + QChar(0x00A0));
    QTest::mouseClick(j.achar<QPushButton>("btn_gerar"), Qt::LeftButton);
    QVERIFY(j.dialogos->caixas.empty());
    QCOMPARE(j.janela->estado().jogos().size(), std::size_t(3));

    j.achar<QLineEdit>("entry_qtd")->setText(QString(QChar(0x00A0)));
    QTest::mouseClick(j.achar<QPushButton>("btn_gerar"), Qt::LeftButton);
    QCOMPARE(j.dialogos->caixas.size(), std::size_t(1));
    QCOMPARE(j.dialogos->caixas.back().texto, QString("Erro ao gerar: Verifique os campos."));
}

void TesteJanela::gerar_cinco_jogos_de_dezesseis() {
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
        const QString linha = linhas.value(2 + 2 * k);
        QVERIFY2(linha.startsWith(QString("JOGO 0%1: ").arg(k + 1)), qPrintable(linha));
        const auto numeros = numeros_da_linha(linha);
        QCOMPARE(numeros.size(), std::size_t(16));
        QVERIFY(std::is_sorted(numeros.begin(), numeros.end()));
        QCOMPARE(std::count_if(numeros.begin(), numeros.end(), [](int n) { return n % 2 == 0; }),
                 8);
        QCOMPARE(numeros, j.janela->estado().jogos()[std::size_t(k)].numeros());
        vistos.insert(linha.section(": ", 1));
        if (k < 4) {
            QCOMPARE(linhas.value(3 + 2 * k), QString(85, '-'));
        }
    }
    QCOMPARE(vistos.size(), 5);
    for (const char* nome : {"btn_excel", "btn_pdf", "btn_doacao"}) {
        QVERIFY2(j.achar<QPushButton>(nome)->isVisible(), nome);
    }
    QVERIFY(j.dialogos->caixas.empty());
}

void TesteJanela::ineditos_pelo_historico_carregado_data() {
    QTest::addColumn<bool>("marcada");
    QTest::newRow("marcada") << true;
    QTest::newRow("desmarcada pelo jogador") << false;
}

void TesteJanela::ineditos_pelo_historico_carregado() {
    // Two windows with the same seed draw the same candidates; the second one's history holds
    // the first one's first bet. The never-drawn filter must then skip it; with the box unticked
    // by the player, it comes out.
    QFETCH(bool, marcada);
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
    QVERIFY(com.carregar(historico({SORTEIO_A, livres[0].numeros()})));
    auto* caixa = com.achar<QCheckBox>("check_inedito");
    if (!marcada) {
        QTest::mouseClick(caixa, Qt::LeftButton);
        QVERIFY(!caixa->isChecked());
        QCOMPARE(gerar_tres(com), livres);
        return;
    }
    QVERIFY(caixa->isChecked());
    const auto filtrados = gerar_tres(com);
    QCOMPARE(filtrados.size(), std::size_t(3));
    QCOMPARE(filtrados[0], livres[1]);
    QCOMPARE(filtrados[1], livres[2]);
    QVERIFY(std::find(filtrados.begin(), filtrados.end(), livres[0]) == filtrados.end());
}

void TesteJanela::quantidade_invalida_nao_muda_nada() {
    Janela j;
    QVERIFY(j.carregar(historico({SORTEIO_A})));
    QTest::keyClicks(j.achar<QLineEdit>("entry_qtd"), "2");
    QTest::mouseClick(j.achar<QPushButton>("btn_gerar"), Qt::LeftButton);
    const auto anteriores = j.janela->estado().jogos();
    const QString listagem = j.achar<QPlainTextEdit>("txt_resultado")->toPlainText();
    QCOMPARE(anteriores.size(), std::size_t(2));

    for (const char* texto : {"2.5", "abc", "   "}) {
        j.achar<QLineEdit>("entry_qtd")->setText(texto);
        QTest::mouseClick(j.achar<QPushButton>("btn_gerar"), Qt::LeftButton);
        QCOMPARE(j.dialogos->caixas.back().tipo, QString("aviso"));
        QCOMPARE(j.dialogos->caixas.back().titulo, QString("Aviso"));
        QCOMPARE(j.dialogos->caixas.back().texto, QString("Erro ao gerar: Verifique os campos."));
        QCOMPARE(j.janela->estado().jogos(), anteriores);
        QCOMPARE(j.achar<QPlainTextEdit>("txt_resultado")->toPlainText(), listagem);
    }
}

void TesteJanela::conferir_um_sorteio_passado() {
    Janela j;
    QVERIFY(j.carregar(historico({SORTEIO_A, SORTEIO_B, SORTEIO_C}, 1200)));
    j.achar<QTabWidget>("tabview")->setCurrentIndex(1);
    QTest::keyClicks(j.achar<QLineEdit>("entry_conferir"),
                     "01, 03 05,07 , 09 11 13 15 17 19 21 23 25 02 04");
    QTest::mouseClick(j.achar<QPushButton>("btn_verificar"), Qt::LeftButton);
    QVERIFY(j.dialogos->caixas.empty());
    // A holds 1..15: of C's numbers 1,2,3,4,5,7,9,11,13,15 = 10 hits; B holds 11..25: 11,13,
    // 15,17,19,21,23,25 = 8 hits. Only C itself qualifies.
    QCOMPARE(j.achar<QPlainTextEdit>("txt_resultado")->toPlainText(),
             QString("--- ANÁLISE DE HISTÓRICO ---\n\nConcurso 1202: 15 ACERTOS"));
}

void TesteJanela::conferir_invalido_mantem_area() {
    Janela j;
    QVERIFY(j.carregar(historico({SORTEIO_A})));
    auto* area = j.achar<QPlainTextEdit>("txt_resultado");
    area->setPlainText("anotação do usuário");
    for (const char* texto : {"", "1 2 3", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 14", "1 2 x"}) {
        j.achar<QLineEdit>("entry_conferir")->setText(texto);
        QTest::mouseClick(j.achar<QPushButton>("btn_verificar"), Qt::LeftButton);
        QCOMPARE(j.dialogos->caixas.back().titulo, QString("Erro"));
        QCOMPARE(j.dialogos->caixas.back().texto, QString("Insira dezenas válidas."));
        QCOMPARE(area->toPlainText(), QString("anotação do usuário"));
    }
}

void TesteJanela::salvar_excel_e_pdf() {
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
    QCOMPARE(xlsx.read(2), QByteArray("PK"));

    j.dialogos->proxima_resposta = pasta.filePath("jogos.pdf");
    QTest::mouseClick(j.achar<QPushButton>("btn_pdf"), Qt::LeftButton);
    QCOMPARE(j.dialogos->sufixos.back(), QString("pdf"));
    QCOMPARE(j.dialogos->caixas.back().titulo, QString("OK"));
    QCOMPARE(j.dialogos->caixas.back().texto, QString("PDF Salvo!"));
    QFile pdf(pasta.filePath("jogos.pdf"));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QCOMPARE(pdf.read(5), QByteArray("%PDF-"));
    QCOMPARE(QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// With no writers to save through, both buttons say so in the save's box, write nothing, and the
// bets stay listed.
void TesteJanela::salvar_sem_gravador() {
    Janela j({}, false);
    QVERIFY(j.carregar(historico({SORTEIO_A})));
    QTest::mouseClick(j.achar<QPushButton>("btn_gerar"), Qt::LeftButton);
    const QString listagem = j.achar<QPlainTextEdit>("txt_resultado")->toPlainText();
    QVERIFY(!listagem.isEmpty());
    QTemporaryDir pasta;
    for (const char* botao : {"btn_excel", "btn_pdf"}) {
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

void TesteJanela::salvar_cancelado() {
    Janela j;
    QVERIFY(j.carregar(historico({SORTEIO_A})));
    QTest::mouseClick(j.achar<QPushButton>("btn_gerar"), Qt::LeftButton);
    j.dialogos->proxima_resposta.reset();
    QTest::mouseClick(j.achar<QPushButton>("btn_excel"), Qt::LeftButton);
    QTest::mouseClick(j.achar<QPushButton>("btn_pdf"), Qt::LeftButton);
    QCOMPARE(j.dialogos->sufixos.size(), std::size_t(2));
    QVERIFY(j.dialogos->caixas.empty());
}

void TesteJanela::salvar_com_falha() {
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
        QVERIFY(j.dialogos->caixas.back().texto.size() > QString("Erro ao salvar: ").size());
    }
    for (const auto& caixa : j.dialogos->caixas) {
        QVERIFY(caixa.titulo != "OK");
    }
    QVERIFY(QFileInfo(pasta.filePath("alvo")).isDir());
    QCOMPARE(QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
    QVERIFY(j.achar<QPushButton>("btn_gerar")->isEnabled());
}

void TesteJanela::defeito_no_salvar_nao_derruba_a_janela_data() {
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

void TesteJanela::defeito_no_salvar_nao_derruba_a_janela() {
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

    j.dialogos->defeito.clear();
    QTemporaryDir pasta;
    j.dialogos->proxima_resposta = pasta.filePath("jogos.pdf");
    QTest::mouseClick(j.achar<QPushButton>("btn_pdf"), Qt::LeftButton);
    QCOMPARE(j.dialogos->caixas.size(), std::size_t(2));
    QCOMPARE(j.dialogos->caixas.back().texto, QString("PDF Salvo!"));
}

void TesteJanela::erro_ao_salvar_com_caminho_longo() {
    Janela j;
    QVERIFY(j.carregar(historico({SORTEIO_A})));
    QTest::mouseClick(j.achar<QPushButton>("btn_gerar"), Qt::LeftButton);
    QTemporaryDir pasta;
    // Folders of long names that do not exist: the box names the path, cut in its middle.
    QString caminho = pasta.path();
    for (int i = 0; i < 5; ++i) {
        caminho += "/" + QString("pasta-que-não-existe-%1-").arg(i).repeated(5);
    }
    for (const char* botao : {"btn_excel", "btn_pdf"}) {
        j.dialogos->proxima_resposta = caminho + "/jogos";
        QTest::mouseClick(j.achar<QPushButton>(botao), Qt::LeftButton);
        const Caixa& caixa = j.dialogos->caixas.back();
        QCOMPARE(caixa.titulo, QString("Erro"));
        QVERIFY2(caixa.texto.startsWith("Erro ao salvar: "), qPrintable(caixa.texto));
        QVERIFY2(caixa.texto.toUcs4().size() <= 300, qPrintable(caixa.texto));
        QVERIFY2(caixa.texto.contains(QChar(0x2026)), qPrintable(caixa.texto));
    }
}

void TesteJanela::exportar_apos_conferencia_usa_ultima_geracao() {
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
    QCOMPARE(j.janela->estado().jogos(), gerados);
    QVERIFY(QFileInfo(pasta.filePath("depois.pdf")).size() > 0);
}

void TesteJanela::doacao() {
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
    QCOMPARE(linhas[2], QString("CPF " QUINZOLA_PIX_CPF_TESTE " - " QUINZOLA_PIX_NOME_TESTE));
    QVERIFY(QRegularExpression(R"(^CPF \d{3}\.\d{3}\.\d{3}-\d{2} - [^a-z]+$)")
                .match(linhas[2])
                .hasMatch());
}

void TesteJanela::icone_ausente_e_presente() {
    QTemporaryDir pasta;
    Janela sem(pasta.filePath("quinzola.ico"));
    QVERIFY(sem.janela->windowIcon().isNull());
    QVERIFY(sem.achar<QPushButton>("btn_carregar")->isVisible());

    const QString icone = QStringLiteral(QUINZOLA_ICONE_TESTE);
    QVERIFY2(QFileInfo::exists(icone), qPrintable(icone));
    Janela com(icone);
    QVERIFY(!com.janela->windowIcon().isNull());
    // Only the sizes a title bar and a taskbar use; the desktop takes its big ones from the icon
    // theme.
    QCOMPARE(com.janela->windowIcon().availableSizes(),
             (QList<QSize>{{48, 48}, {32, 32}, {16, 16}}));

    QFile lixo(pasta.filePath("lixo.ico"));
    // An icon file's header, claiming one image, and nothing behind it.
    QVERIFY(lixo.open(QIODevice::WriteOnly) &&
            lixo.write(QByteArray("\0\0\1\0\1\0", 6) + "não é um ícone") > 0);
    lixo.close();
    Janela ilegivel(lixo.fileName());
    QVERIFY(ilegivel.janela->windowIcon().isNull());
    QVERIFY(ilegivel.achar<QPushButton>("btn_carregar")->isVisible());
}

void TesteJanela::resource_path_nas_duas_formas() {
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
    QCOMPARE(resource_path("quinzola.ico", bin, trabalho.path()),
             QDir(prefixo.filePath("share/quinzola")).absoluteFilePath("quinzola.ico"));
#endif

    // A relative working folder is made absolute.
    const QString relativo = resource_path("x.ico", QString(), ".");
    QVERIFY(QDir::isAbsolutePath(relativo));
    QCOMPARE(relativo, QDir::current().absoluteFilePath("x.ico"));
}

void TesteJanela::preenchimento_exato_data() {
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

void TesteJanela::preenchimento_exato() {
    QFETCH(QString, botao);
    QFETCH(QString, fase);
    QFETCH(QString, cor);
    Janela j;
    if (fase != "inicio") {
        QVERIFY(j.carregar(historico({SORTEIO_A})));
    }
    if (fase == "listado") {
        QTest::mouseClick(j.achar<QPushButton>("btn_gerar"), Qt::LeftButton);
    }
    auto* alvo = j.janela->findChild<QPushButton*>(botao);
    QVERIFY(alvo);
    if (botao == "btn_verificar") {
        j.achar<QTabWidget>("tabview")->setCurrentIndex(1);
    }
    QVERIFY(alvo->isVisible());
    QVERIFY(alvo->isEnabled());
    // The same flat fill with and without the keyboard focus (the ring is drawn around it).
    for (const bool com_foco : {false, true}) {
        if (com_foco) {
            // As after Tab: the style then draws its own focus marks unless told not to.
            j.janela->setAttribute(Qt::WA_KeyboardFocusChange);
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
    bool tem_branco = false;
    for (int x = 0; x < img.width() && !tem_branco; ++x) {
        tem_branco = brilho(img.pixelColor(x, img.height() / 2)) > 235;
    }
    QVERIFY(tem_branco);
}

void TesteJanela::desabilitado_apagado() {
    Janela j;
    auto* gerar = j.achar<QPushButton>("btn_gerar");
    QVERIFY(!gerar->isEnabled());
    const QColor azul("#1f6aa5");
    const QColor fundo = j.janela->palette().color(QPalette::Window);
    for (const QColor& amostra : preenchimento(gerar)) {
        // Clearly away from the enabled colour, and nearer the window's background.
        QVERIFY2(!cor_proxima(amostra, azul, 20), qPrintable(amostra.name()));
        QVERIFY2(brilho(amostra) < brilho(azul), qPrintable(amostra.name()));
        QVERIFY2(brilho(amostra) > brilho(fundo), qPrintable(amostra.name()));
    }
}

void TesteJanela::pressionado_e_sob_o_mouse() {
    Janela j;
    QVERIFY(j.carregar(historico({SORTEIO_A})));
    auto* gerar = j.achar<QPushButton>("btn_gerar");
    gerar->clearFocus();
    const QColor azul("#1f6aa5");

    QTest::mousePress(gerar, Qt::LeftButton);
    const QColor pressionado = preenchimento(gerar).front();
    QTest::mouseRelease(gerar, Qt::LeftButton);
    QVERIFY2(brilho(pressionado) < brilho(azul), qPrintable(pressionado.name()));
    QVERIFY2(brilho(pressionado) > brilho(azul) - 40, qPrintable(pressionado.name()));

    QTest::mouseMove(j.achar<QPushButton>("btn_carregar"));
    QTest::mouseMove(gerar);
    QTRY_VERIFY(gerar->underMouse());
    const QColor sobre = preenchimento(gerar).front();
    QVERIFY2(brilho(sobre) > brilho(azul), qPrintable(sobre.name()));
    QVERIFY2(brilho(sobre) < brilho(azul) + 40, qPrintable(sobre.name()));
}

void TesteJanela::texto_nao_toca_as_bordas() {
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

void TesteJanela::nome_acessivel_segue_o_texto() {
    Janela j;
    auto* carregar = j.achar<QPushButton>("btn_carregar");
    QCOMPARE(nome_lido(carregar), QString("1. CARREGAR DADOS E SINCRONIZAR HISTÓRICO"));
    QVERIFY(j.carregar(historico({SORTEIO_A})));
    QCOMPARE(nome_lido(carregar), QString("DADOS SINCRONIZADOS \u2705"));
    QCOMPARE(nome_lido(j.achar<QLabel>("label_stats")), j.achar<QLabel>("label_stats")->text());
    j.achar<QSlider>("slider_num")->setValue(17);
    QCOMPARE(nome_lido(j.achar<QLabel>("label_chance")), QString("Chance: 1 em 24.035"));
    // No fixed name anywhere a text can change.
    for (QAbstractButton* botao : std::initializer_list<QAbstractButton*>{
             carregar, j.achar<QPushButton>("btn_gerar"), j.achar<QPushButton>("btn_verificar"),
             j.achar<QPushButton>("btn_excel"), j.achar<QPushButton>("btn_pdf"),
             j.achar<QPushButton>("btn_doacao"), j.achar<QCheckBox>("check_inedito")}) {
        QVERIFY2(botao->accessibleName().isEmpty(), qPrintable(botao->objectName()));
        QCOMPARE(nome_lido(botao), botao->text());
    }
    for (auto* rotulo : j.janela->findChildren<QLabel*>()) {
        QVERIFY2(rotulo->accessibleName().isEmpty(), qPrintable(rotulo->objectName()));
    }
}

void TesteJanela::nomes_acessiveis_dos_campos_data() {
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

void TesteJanela::nomes_acessiveis_dos_campos() {
    QFETCH(QString, campo);
    QFETCH(QString, nome);
    Janela j;
    auto* widget = j.janela->findChild<QWidget*>(campo);
    QVERIFY(widget);
    QCOMPARE(nome_lido(widget), nome);
}

void TesteJanela::enter_nos_campos_data() {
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

void TesteJanela::enter_nos_campos() {
    QFETCH(QString, campo);
    QFETCH(QString, texto);
    QFETCH(int, tecla);
    QFETCH(bool, carregado);
    Janela j;
    if (carregado) {
        QVERIFY(j.carregar(historico({SORTEIO_A}, 700)));
    }
    auto* area = j.achar<QPlainTextEdit>("txt_resultado");
    area->setPlainText("antes");
    if (campo == "entry_conferir") {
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
        QCOMPARE(j.janela->estado().jogos().size(), std::size_t(3));
        QVERIFY(area->toPlainText().contains("JOGOS GERADOS COM SUCESSO"));
    } else {
        QCOMPARE(area->toPlainText(),
                 QString("--- ANÁLISE DE HISTÓRICO ---\n\nConcurso 700: 15 ACERTOS"));
    }
    // The field keeps its text and the focus, ready for the next try.
    QCOMPARE(entrada->text(), texto);
    QVERIFY(j.dialogos->caixas.empty());
}

void TesteJanela::ordem_de_tabulacao_data() {
    QTest::addColumn<int>("aba");
    QTest::addColumn<QStringList>("ordem");
    QTest::newRow("Gerador Inteligente")
        << 0 << QStringList{"btn_carregar",  "tabview",      "entry_qtd",  "slider_num",
                            "check_inedito", "slider_pares", "btn_gerar",  "txt_resultado",
                            "btn_excel",     "btn_pdf",      "btn_doacao", "btn_carregar"};
    QTest::newRow("Conferidor de Histórico")
        << 1 << QStringList{"btn_carregar",  "tabview",       "entry_conferir",
                            "btn_verificar", "txt_resultado", "btn_excel",
                            "btn_pdf",       "btn_doacao",    "btn_carregar"};
}

void TesteJanela::ordem_de_tabulacao() {
    QFETCH(int, aba);
    QFETCH(QStringList, ordem);
    Janela j;
    QVERIFY(j.carregar(historico({SORTEIO_A})));
    QTest::mouseClick(j.achar<QPushButton>("btn_gerar"), Qt::LeftButton);
    j.achar<QTabWidget>("tabview")->setCurrentIndex(aba);
    j.janela->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(j.janela.get()));
    j.achar<QPushButton>("btn_carregar")->setFocus(Qt::OtherFocusReason);
    QStringList visitados{nome_do_foco()};
    for (int i = 1; i < ordem.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visitados << nome_do_foco();
    }
    QCOMPARE(visitados, ordem);
    // Shift+Tab walks the same way back.
    QStringList de_volta{nome_do_foco()};
    for (int i = 1; i < ordem.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        de_volta << nome_do_foco();
    }
    std::reverse(de_volta.begin(), de_volta.end());
    QCOMPARE(de_volta, ordem);
}

void TesteJanela::foco_visivel_data() {
    QTest::addColumn<QString>("campo");
    QTest::addColumn<int>("aba");
    for (const char* nome :
         {"btn_carregar", "tabview", "entry_qtd", "slider_num", "check_inedito", "slider_pares",
          "btn_gerar", "txt_resultado", "btn_excel", "btn_pdf", "btn_doacao"}) {
        QTest::newRow(nome) << nome << 0;
    }
    QTest::newRow("entry_conferir") << "entry_conferir" << 1;
    QTest::newRow("btn_verificar") << "btn_verificar" << 1;
}

void TesteJanela::foco_visivel() {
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
    if (auto* abas = qobject_cast<QTabWidget*>(alvo)) {
        alvo = abas->tabBar();
    }
    // Away from the control first: the focus sits on a field far from it.
    QWidget* outro = campo == "txt_resultado"
                         ? static_cast<QWidget*>(j.achar<QPushButton>("btn_carregar"))
                         : j.achar<QPlainTextEdit>("txt_resultado");
    const int claros = claros_com_o_foco(alvo, outro);
    const int perimetro = 2 * (alvo->width() + alvo->height());
    QVERIFY2(
        claros >= perimetro / 2,
        qPrintable(QString("%1: %2 claros, perímetro %3").arg(campo).arg(claros).arg(perimetro)));
}

void TesteJanela::foco_visivel_no_dialogo_de_salvar() {
    QTemporaryDir pasta;
    DialogoSalvar dialogo(nullptr, pasta.path(), "pdf");
    dialogo.show();
    dialogo.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialogo));
    auto* nome = dialogo.findChild<QLineEdit*>("campo_nome");
    for (const char* campo :
         {"campo_pasta", "lista_arquivos", "btn_acima", "btn_salvar", "btn_cancelar"}) {
        auto* alvo = dialogo.findChild<QWidget*>(campo);
        QVERIFY2(alvo, campo);
        const int claros = claros_com_o_foco(alvo, nome);
        const int perimetro = 2 * (alvo->width() + alvo->height());
        QVERIFY2(claros >= perimetro / 2,
                 qPrintable(
                     QString("%1: %2 claros, perímetro %3").arg(campo).arg(claros).arg(perimetro)));
    }
}

void TesteJanela::controles_inteiros_data() {
    QTest::addColumn<int>("aba");
    QTest::addColumn<int>("visiveis");
    // The header's 3, the result area, the export row's 4, and the tab's own.
    QTest::newRow("Gerador Inteligente") << 0 << 8 + 11;
    QTest::newRow("Conferidor de Histórico") << 1 << 8 + 3;
}

void TesteJanela::controles_inteiros() {
    QFETCH(int, aba);
    QFETCH(int, visiveis);
    Janela j;
    QVERIFY(j.carregar(historico({SORTEIO_A, SORTEIO_B, SORTEIO_C}, 3001)));
    QTest::mouseClick(j.achar<QPushButton>("btn_gerar"), Qt::LeftButton);
    j.achar<QTabWidget>("tabview")->setCurrentIndex(aba);
    QApplication::processEvents();
    j.achar<QLineEdit>(aba == 0 ? "entry_qtd" : "entry_conferir")->setFocus();

    const QRect janela = j.janela->rect();
    std::vector<QWidget*> vistos;
    for (QWidget* widget : j.janela->findChildren<QWidget*>(
             QRegularExpression("^(btn|label|entry|slider|check|txt|frame|tab)_"))) {
        if (!widget->isVisible()) {
            continue;
        }
        vistos.push_back(widget);
        const QString nome = widget->objectName();
        const QRect na_janela(widget->mapTo(j.janela.get(), QPoint(0, 0)), widget->size());
        QVERIFY2(janela.contains(na_janela), qPrintable(nome));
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
        if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QSlider*>(widget)) {
            QVERIFY2(widget->height() >= widget->minimumSizeHint().height(), qPrintable(nome));
        }
    }
    QCOMPARE(int(vistos.size()), visiveis);
    // Controls side by side never cover each other.
    for (QWidget* a : vistos) {
        for (QWidget* b : vistos) {
            if (a != b && a->parentWidget() == b->parentWidget()) {
                QVERIFY2(!a->geometry().intersects(b->geometry()),
                         qPrintable(a->objectName() + " / " + b->objectName()));
            }
        }
    }
}

void TesteJanela::salvar_nao_deixa_configuracao_data() {
    QTest::addColumn<QString>("modo");
    QTest::addColumn<bool>("casa_vazia");
    QTest::newRow("diálogo do programa") << "programa" << true;
    // The same run through Qt's file dialog shows that the check sees what that dialog leaves.
    QTest::newRow("QFileDialog, para comparar") << "qt" << false;
}

void TesteJanela::salvar_nao_deixa_configuracao() {
    QFETCH(QString, modo);
    QFETCH(bool, casa_vazia);
    QTemporaryDir casa;
    QTemporaryDir destino;
    QVERIFY(casa.isValid() && destino.isValid());

    // A child process, so that every per-user folder Qt computes points into the empty one.
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert("HOME", casa.path());
    ambiente.insert("XDG_CONFIG_HOME", casa.filePath("config"));
    ambiente.insert("XDG_DATA_HOME", casa.filePath("data"));
    ambiente.insert("XDG_CACHE_HOME", casa.filePath("cache"));
    ambiente.insert("XDG_STATE_HOME", casa.filePath("state"));
    ambiente.insert("QT_QPA_PLATFORM", "offscreen");
    ambiente.insert(VARIAVEL_FILHO, modo);
    ambiente.insert(VARIAVEL_DESTINO, destino.path());
#ifdef Q_OS_WIN
    ChaveDeTeste registro;
    QVERIFY(!chave_existe(registro.caminho));
    ambiente.insert(VARIAVEL_REGISTRO, registro.caminho);
#endif
    QProcess filho;
    filho.setProcessEnvironment(ambiente);
    filho.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(filho.waitForFinished(60000));
    const QByteArray saida = filho.readAllStandardError();
    QVERIFY2(filho.exitStatus() == QProcess::NormalExit && filho.exitCode() == 0,
             saida.constData());

    QCOMPARE(QDir(destino.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList({"dois.pdf", "um.xlsx"}));
    QStringList deixados;
    QDirIterator it(casa.path(),
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        deixados << QDir(casa.path()).relativeFilePath(it.next());
    }
#ifdef Q_OS_WIN
    // Where QSettings(UserScope, "QtProject") writes on Windows.
    const bool deixou_no_registro = chave_existe(registro.caminho + "\\Software\\QtProject");
    if (casa_vazia) {
        QVERIFY2(deixados.isEmpty(), qPrintable(deixados.join(", ")));
        QVERIFY(!deixou_no_registro);
    } else {
        QVERIFY(deixou_no_registro);
    }
#else
    if (casa_vazia) {
        QVERIFY2(deixados.isEmpty(), qPrintable(deixados.join(", ")));
    } else {
        QVERIFY2(deixados.contains("config/QtProject.conf"), qPrintable(deixados.join(", ")));
    }
#endif
}

void TesteJanela::dialogo_de_salvar_data() {
    QTest::addColumn<QStringList>("digitado");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("sem extensão") << QStringList{"jogos"} << "jogos.xlsx";
    QTest::newRow("com a extensão") << QStringList{"jogos.xlsx"} << "jogos.xlsx";
    QTest::newRow("outra extensão fica") << QStringList{"jogos.v2"} << "jogos.v2";
    QTest::newRow("subpasta no nome") << QStringList{"sub/jogos"} << "sub/jogos.xlsx";
    QTest::newRow("uma pasta abre a pasta") << QStringList{"sub", "x"} << "sub/x.xlsx";
    QTest::newRow("pasta inexistente pede outro nome")
        << QStringList{"nada/jogos", "jogos"} << "jogos.xlsx";
    QTest::newRow("nome vazio não fecha") << QStringList{"  ", "a"} << "a.xlsx";
}

void TesteJanela::dialogo_de_salvar() {
    QFETCH(QStringList, digitado);
    QFETCH(QString, esperado);
    QTemporaryDir pasta;
    QVERIFY(QDir(pasta.path()).mkdir("sub"));
    DialogoSalvar dialogo(nullptr, pasta.path(), "xlsx");
    dialogo.show();
    auto* nome = dialogo.findChild<QLineEdit*>("campo_nome");
    QVERIFY(nome);
    for (const QString& texto : digitado) {
        // Warnings about a missing folder are answered at once.
        QTimer::singleShot(0, [] {
            if (auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                caixa->accept();
            }
        });
        nome->setFocus();
        nome->setText(texto);
        QTest::keyClick(nome, Qt::Key_Return);
        QApplication::processEvents();
    }
    QCOMPARE(dialogo.result(), int(QDialog::Accepted));
    QCOMPARE(dialogo.arquivo(), QDir(pasta.path()).absoluteFilePath(esperado));
    QVERIFY(!QFileInfo::exists(dialogo.arquivo()));
}

void TesteJanela::dialogo_de_salvar_lista_e_navega() {
    QTemporaryDir pasta;
    QVERIFY(QDir(pasta.path()).mkdir("sub"));
    for (const char* nome : {"a.xlsx", "b.pdf"}) {
        QFile arquivo(pasta.filePath(nome));
        QVERIFY(arquivo.open(QIODevice::WriteOnly));
    }
    DialogoSalvar dialogo(nullptr, pasta.path(), "xlsx");
    dialogo.show();
    auto* lista = dialogo.findChild<QTreeView*>("lista_arquivos");
    QVERIFY(lista);
    auto* modelo = lista->model();
    QCOMPARE(modelo->headerData(0, Qt::Horizontal).toString(), QString("Nome"));
    QCOMPARE(modelo->headerData(1, Qt::Horizontal).toString(), QString("Tamanho"));
    QCOMPARE(modelo->headerData(3, Qt::Horizontal).toString(), QString("Modificado em"));
    // Every file and folder, with no filter of file kinds.
    const auto nomes = [&] {
        QStringList vistos;
        for (int r = 0; r < modelo->rowCount(lista->rootIndex()); ++r) {
            vistos << modelo->index(r, 0, lista->rootIndex()).data().toString();
        }
        vistos.sort();
        return vistos;
    };
    QTRY_COMPARE(nomes(), QStringList({"a.xlsx", "b.pdf", "sub"}));

    // Enter on a folder opens it; the button above goes back.
    QModelIndex sub;
    for (int r = 0; r < modelo->rowCount(lista->rootIndex()); ++r) {
        if (modelo->index(r, 0, lista->rootIndex()).data().toString() == "sub") {
            sub = modelo->index(r, 0, lista->rootIndex());
        }
    }
    lista->setFocus();
    lista->setCurrentIndex(sub);
    QTest::keyClick(lista, Qt::Key_Return);
    QCOMPARE(dialogo.pasta(), QDir(pasta.filePath("sub")).absolutePath());
    QVERIFY(dialogo.isVisible());
    QTest::mouseClick(dialogo.findChild<QToolButton*>("btn_acima"), Qt::LeftButton);
    QCOMPARE(dialogo.pasta(), QDir(pasta.path()).absolutePath());

    // A folder typed in the folder field, then Enter, opens it without closing the dialog.
    auto* campo_pasta = dialogo.findChild<QLineEdit*>("campo_pasta");
    campo_pasta->setFocus();
    campo_pasta->setText(pasta.filePath("sub"));
    QTest::keyClick(campo_pasta, Qt::Key_Return);
    QCOMPARE(dialogo.pasta(), QDir(pasta.filePath("sub")).absolutePath());
    QVERIFY(dialogo.isVisible());
    QCOMPARE(dialogo.result(), 0);
}

void TesteJanela::dialogo_de_salvar_pergunta_antes_de_substituir() {
    QTemporaryDir pasta;
    QFile existente(pasta.filePath("jogos.pdf"));
    QVERIFY(existente.open(QIODevice::WriteOnly));
    existente.close();
    for (const bool substituir : {false, true}) {
        DialogoSalvar dialogo(nullptr, pasta.path(), "pdf");
        dialogo.show();
        QString pergunta;
        QTimer::singleShot(0, [&] {
            if (auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                pergunta = caixa->text();
                caixa->button(substituir ? QMessageBox::Yes : QMessageBox::No)->click();
            }
        });
        auto* nome = dialogo.findChild<QLineEdit*>("campo_nome");
        nome->setFocus();
        nome->setText("jogos");
        QTest::keyClick(nome, Qt::Key_Return);
        QCOMPARE(pergunta, QString("O arquivo jogos.pdf já existe. Deseja substituí-lo?"));
        QCOMPARE(dialogo.result(), substituir ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QCOMPARE(dialogo.isVisible(), !substituir);
        QCOMPARE(dialogo.arquivo(), substituir ? pasta.filePath("jogos.pdf") : QString());
    }
}

void TesteJanela::dialogo_de_salvar_enter_na_lista_pergunta_uma_vez() {
    // Enter on an existing file in the list asks once; a No leaves the dialog open.
    QTemporaryDir pasta;
    QFile existente(pasta.filePath("jogos.pdf"));
    QVERIFY(existente.open(QIODevice::WriteOnly));
    existente.close();
    DialogoSalvar dialogo(nullptr, pasta.path(), "pdf");
    dialogo.show();
    auto* lista = dialogo.findChild<QTreeView*>("lista_arquivos");
    auto* modelo = lista->model();
    QTRY_COMPARE(modelo->rowCount(lista->rootIndex()), 1);
    lista->setFocus();
    lista->setCurrentIndex(modelo->index(0, 0, lista->rootIndex()));
    int perguntas = 0;
    std::function<void()> responder = [&] {
        if (auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ++perguntas;
            caixa->button(QMessageBox::No)->click();
            // A second question would come while the first key press is still being handled.
            QTimer::singleShot(0, responder);
        }
    };
    QTimer::singleShot(0, responder);
    QTest::keyClick(lista, Qt::Key_Return);
    QApplication::processEvents();
    QCOMPARE(perguntas, 1);
    QVERIFY(dialogo.isVisible());
    QCOMPARE(dialogo.arquivo(), QString());
}

void TesteJanela::dialogo_de_salvar_usa_a_pasta_mostrada() {
    // A folder typed in the folder field and left without Enter is still where the file goes.
    QTemporaryDir pasta;
    QVERIFY(QDir(pasta.path()).mkdir("outra"));
    DialogoSalvar dialogo(nullptr, pasta.path(), "pdf");
    dialogo.show();
    auto* campo_pasta = dialogo.findChild<QLineEdit*>("campo_pasta");
    campo_pasta->setText(pasta.filePath("outra"));
    auto* nome = dialogo.findChild<QLineEdit*>("campo_nome");
    nome->setFocus();
    nome->setText("jogos");
    QTest::mouseClick(dialogo.findChild<QPushButton*>("btn_salvar"), Qt::LeftButton);
    QCOMPARE(dialogo.result(), int(QDialog::Accepted));
    QCOMPARE(dialogo.arquivo(), QDir(pasta.filePath("outra")).absoluteFilePath("jogos.pdf"));
}

namespace {

// Qt's own file dialog, as the program used before, to compare against.
class DialogosComQFileDialog : public DialogosQt {
public:
    std::optional<QString> arquivo_para_salvar(QWidget* pai, const QString& sufixo) override {
        QFileDialog dialogo(pai);
        dialogo.setAcceptMode(QFileDialog::AcceptSave);
        dialogo.setFileMode(QFileDialog::AnyFile);
        dialogo.setDefaultSuffix(sufixo);
        if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) {
            return std::nullopt;
        }
        return dialogo.selectedFiles().constFirst();
    }
};

// Two saves through the real dialogs, answered by a timer as a user would: type a name, press
// Enter, close the confirmation.
int salvar_de_verdade(const QString& modo, const QString& destino) {
    auto fonte = std::make_shared<FonteRoteirizada>();
    fonte->enfileirar([](std::stop_token) { return historico({SORTEIO_A}); });
    DependenciasJanela dep;
    dep.fonte = fonte;
    dep.dialogos =
        modo == "qt" ? std::make_shared<DialogosComQFileDialog>() : std::make_shared<DialogosQt>();
    dep.gravador = gravador_direto();
    dep.semente = 3;
    GeradorQuinzola janela(dep);
    janela.show();
    controle<QPushButton>(janela, "btn_carregar")->click();
    if (!QTest::qWaitFor([&] { return controle<QPushButton>(janela, "btn_gerar")->isEnabled(); },
                         10000)) {
        qWarning("the history did not load");
        return 2;
    }
    controle<QLineEdit>(janela, "entry_qtd")->setText("2");
    controle<QPushButton>(janela, "btn_gerar")->click();

    QStringList nomes{QDir(destino).filePath("um"), QDir(destino).filePath("dois")};
    QStringList confirmacoes;
    QPointer<QWidget> respondido;
    QTimer respondedor;
    QObject::connect(&respondedor, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == respondido) {
            return;
        }
        if (auto* caixa = qobject_cast<QMessageBox*>(modal)) {
            confirmacoes << caixa->text();
            respondido = caixa;
            caixa->accept();
            return;
        }
        auto* campo = modal->findChild<QLineEdit*>(modo == "qt" ? "fileNameEdit" : "campo_nome");
        if (campo && !nomes.isEmpty()) {
            respondido = modal;
            campo->setFocus();
            campo->setText(nomes.takeFirst());
            QTest::keyClick(campo, Qt::Key_Return);
        }
    });
    respondedor.start(20);
    controle<QPushButton>(janela, "btn_excel")->click();
    controle<QPushButton>(janela, "btn_pdf")->click();
    respondedor.stop();
    if (confirmacoes != QStringList{"Salvo!", "PDF Salvo!"}) {
        qWarning("confirmations: %s", qPrintable(confirmacoes.join(" | ")));
        return 3;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
#ifdef Q_OS_WIN
    // Before Qt reads or writes anything of the user's.
    if (qEnvironmentVariableIsSet(VARIAVEL_REGISTRO) &&
        !redirecionar_usuario(qEnvironmentVariable(VARIAVEL_REGISTRO))) {
        qWarning("could not redirect HKEY_CURRENT_USER");
        return 4;
    }
#endif
    QApplication app(argc, argv);
    aplicar_tema_escuro(app);
    if (qEnvironmentVariableIsSet(VARIAVEL_FILHO)) {
        return salvar_de_verdade(qEnvironmentVariable(VARIAVEL_FILHO),
                                 qEnvironmentVariable(VARIAVEL_DESTINO));
    }
    TesteJanela teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "tst_janela.moc"
