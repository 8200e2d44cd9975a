#include "gerador_quinzola.h"
#include "recursos.h"
#include "tema.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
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
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

using namespace quinzola;

namespace {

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
        return proxima_resposta;
    }

    std::vector<Caixa> caixas;
    std::vector<QString> sufixos;
    std::optional<QString> proxima_resposta;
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
    std::condition_variable_any cv;
    bool aberto = false;
    std::atomic<bool> viu_parada{false};

    void esperar(std::stop_token parar) {
        std::unique_lock trava(mutex);
        cv.wait(trava, parar, [this] { return aberto; });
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

struct Janela {
    std::shared_ptr<FonteRoteirizada> fonte = std::make_shared<FonteRoteirizada>();
    std::shared_ptr<DialogosGravados> dialogos = std::make_shared<DialogosGravados>();
    std::unique_ptr<GeradorQuinzola> janela;

    explicit Janela(QString icone = {}) {
        DependenciasJanela dep;
        dep.fonte = fonte;
        dep.dialogos = dialogos;
        dep.semente = 12345;
        dep.caminho_icone = std::move(icone);
        janela = std::make_unique<GeradorQuinzola>(dep);
        janela->show();
    }

    template <typename T> T* achar(const char* nome) {
        auto* widget = janela->findChild<T*>(QString::fromLatin1(nome));
        if (!widget) {
            qFatal("control %s not found", nome);
        }
        return widget;
    }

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
    void carga_com_sucesso();
    void carga_com_falha();
    void recarga_mostra_conectando_em_amarelo();
    void duas_cargas_valem_pela_ordem_de_chegada();
    void fechar_durante_carga_parada();
    void resultado_apos_fechar_e_descartado();
    void brancos_de_qualquer_tipo();
    void gerar_cinco_jogos_de_dezesseis();
    void ineditos_pelo_historico_carregado();
    void quantidade_invalida_nao_muda_nada();
    void conferir_um_sorteio_passado();
    void conferir_invalido_mantem_area();
    void salvar_excel_e_pdf();
    void salvar_cancelado();
    void salvar_com_falha();
    void exportar_apos_conferencia_usa_ultima_geracao();
    void doacao();
    void icone_ausente_e_presente();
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
    // Every control can be told apart by a screen reader.
    for (const char* nome : {"entry_qtd", "slider_num", "slider_pares", "entry_conferir",
                             "txt_resultado", "btn_gerar"}) {
        QVERIFY2(!j.achar<QWidget>(nome)->accessibleName().isEmpty(), nome);
    }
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
    j.janela->ao_mudar_slider(posicao + 0.7);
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
    QVERIFY(j.janela->df_historico.has_value());
    QCOMPARE(j.janela->df_historico->num_linhas(), std::size_t(3));
    QCOMPARE(j.janela->colunas_detectadas.size(), std::size_t(15));
    QCOMPARE(j.janela->colunas_detectadas.front(), std::string("Bola1"));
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
    QVERIFY(!j.janela->df_historico.has_value());
    QVERIFY(j.janela->colunas_detectadas.empty());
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

void TesteJanela::duas_cargas_valem_pela_ordem_de_chegada() {
    Janela j;
    Portao lenta;
    j.fonte->enfileirar([&](std::stop_token parar) {
        lenta.esperar(parar);
        return historico({SORTEIO_A, SORTEIO_B, SORTEIO_C});
    });
    j.fonte->enfileirar([](std::stop_token) { return historico({SORTEIO_B}); });
    auto* carregar = j.achar<QPushButton>("btn_carregar");
    QTest::mouseClick(carregar, Qt::LeftButton);
    QTest::mouseClick(carregar, Qt::LeftButton);
    // The quick second load lands first...
    QTRY_VERIFY(j.janela->df_historico.has_value());
    QCOMPARE(j.janela->df_historico->num_linhas(), std::size_t(1));
    // ...and the slow first one, finishing last, decides the history.
    lenta.abrir();
    QTRY_COMPARE(j.janela->df_historico->num_linhas(), std::size_t(3));
    QVERIFY(j.achar<QLabel>("label_stats")->text().endsWith("| Base: 3 concursos"));
    QVERIFY(j.dialogos->caixas.empty());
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
    QVERIFY(!j.janela->df_historico.has_value());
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
    QCOMPARE(j.janela->jogos_gerados.size(), std::size_t(3));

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

    QCOMPARE(j.janela->jogos_gerados.size(), std::size_t(5));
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
        QCOMPARE(numeros, j.janela->jogos_gerados[std::size_t(k)]);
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

void TesteJanela::ineditos_pelo_historico_carregado() {
    // Two windows with the same seed draw the same candidates; the second one's history holds
    // the first one's first bet, which its never-drawn filter must then skip.
    const auto gerar_tres = [](Janela& j) {
        QTest::keyClicks(j.achar<QLineEdit>("entry_qtd"), "3");
        QTest::mouseClick(j.achar<QPushButton>("btn_gerar"), Qt::LeftButton);
        return j.janela->jogos_gerados;
    };
    Janela sem;
    QVERIFY(sem.carregar(historico({SORTEIO_A})));
    const auto livres = gerar_tres(sem);
    QCOMPARE(livres.size(), std::size_t(3));
    Janela com;
    QVERIFY(com.carregar(historico({SORTEIO_A, livres[0]})));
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
    const auto anteriores = j.janela->jogos_gerados;
    const QString listagem = j.achar<QPlainTextEdit>("txt_resultado")->toPlainText();
    QCOMPARE(anteriores.size(), std::size_t(2));

    for (const char* texto : {"2.5", "abc", "   "}) {
        j.achar<QLineEdit>("entry_qtd")->setText(texto);
        QTest::mouseClick(j.achar<QPushButton>("btn_gerar"), Qt::LeftButton);
        QCOMPARE(j.dialogos->caixas.back().tipo, QString("aviso"));
        QCOMPARE(j.dialogos->caixas.back().titulo, QString("Aviso"));
        QCOMPARE(j.dialogos->caixas.back().texto, QString("Erro ao gerar: Verifique os campos."));
        QCOMPARE(j.janela->jogos_gerados, anteriores);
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

void TesteJanela::exportar_apos_conferencia_usa_ultima_geracao() {
    Janela j;
    QVERIFY(j.carregar(historico({SORTEIO_A})));
    j.achar<QLineEdit>("entry_qtd")->setText("4");
    QTest::mouseClick(j.achar<QPushButton>("btn_gerar"), Qt::LeftButton);
    const auto gerados = j.janela->jogos_gerados;
    j.achar<QLineEdit>("entry_conferir")->setText("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15");
    QTest::mouseClick(j.achar<QPushButton>("btn_verificar"), Qt::LeftButton);
    QVERIFY(j.achar<QPlainTextEdit>("txt_resultado")->toPlainText().startsWith("--- ANÁLISE"));

    QTemporaryDir pasta;
    j.dialogos->proxima_resposta = pasta.filePath("depois.pdf");
    QTest::mouseClick(j.achar<QPushButton>("btn_pdf"), Qt::LeftButton);
    QCOMPARE(j.dialogos->caixas.back().texto, QString("PDF Salvo!"));
    QCOMPARE(j.janela->jogos_gerados, gerados);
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
    QVERIFY(com.janela->windowIcon().availableSizes().contains(QSize(32, 32)));
}

void TesteJanela::resource_path_nas_duas_formas() {
    QTemporaryDir prefixo;
    QVERIFY(QDir(prefixo.path()).mkpath("bin"));
    QTemporaryDir trabalho;
    const QString bin = prefixo.filePath("bin");

    // Not installed: the working folder is the base.
    QCOMPARE(resource_path("quinzola.ico", bin, trabalho.path()),
             QDir(trabalho.path()).absoluteFilePath("quinzola.ico"));
    QCOMPARE(resource_path("sub/a.png", bin, trabalho.path()),
             QDir(trabalho.path()).absoluteFilePath("sub/a.png"));

    // Installed: share/quinzola beside bin is the base.
    QVERIFY(QDir(prefixo.path()).mkpath("share/quinzola"));
    QCOMPARE(resource_path("quinzola.ico", bin, trabalho.path()),
             QDir(prefixo.filePath("share/quinzola")).absoluteFilePath("quinzola.ico"));

    // A relative working folder is made absolute.
    const QString relativo = resource_path("x.ico", QString(), ".");
    QVERIFY(QDir::isAbsolutePath(relativo));
    QCOMPARE(relativo, QDir::current().absoluteFilePath("x.ico"));
}

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    aplicar_tema_escuro(app);
    TesteJanela teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "tst_janela.moc"
