#include "gerador_quinzola.h"

#include "doacao.h"
#include "export/exportar.h"
#include "generation/leituras.h"
#include "generation/listagem.h"
#include "tema.h"
#include "textos.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

#include <exception>
#include <utility>

namespace quinzola {

namespace {

// Height of entries and of buttons without a height of their own.
constexpr int ALTURA_PADRAO = 28;
// Buttons: a small corner radius, and inner room so no text touches an edge.
constexpr int RAIO_BOTAO = 6;
constexpr int PADDING_VERTICAL = 2;
constexpr int PADDING_HORIZONTAL = 14;
constexpr const char* COR_TEXTO_BOTAO = "#ffffff";

QString qs(const std::string& texto) {
    return QString::fromStdString(texto);
}

// The most characters an error box says; the areas keep their own texts shorter, and this cuts
// whatever still passes it (a text from a failure no area foresaw).
constexpr qsizetype MAX_CAIXA = 300;

QString texto_de_caixa(const QString& texto) {
    const QList<uint> caracteres = texto.toUcs4();
    if (caracteres.size() <= MAX_CAIXA) {
        return texto;
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(caracteres.constData()),
                             MAX_CAIXA - 1) +
           QChar(0x2026);
}

// A field's text with every kind of blank (a pasted no-break space too) as a plain space.
std::string texto_do_campo(const QLineEdit* campo) {
    QString texto = campo->text();
    for (QChar& c : texto) {
        if (c.isSpace()) {
            c = u' ';
        }
    }
    return texto.toStdString();
}

QFont fonte_roboto(int pixels, bool negrito) {
    QFont fonte("Roboto");
    fonte.setPixelSize(pixels);
    fonte.setBold(negrito);
    return fonte;
}

// Hover a little lighter, pressed a little darker (percent, as QColor takes them); disabled
// mixes this share of the window's background into the colour.
constexpr int CLARO_SOBRE = 112;
constexpr int ESCURO_PRESSIONADO = 120;
constexpr double APAGAMENTO = 0.6;

QColor misturar(const QColor& cor, const QColor& fundo, double parte_fundo) {
    const auto canal = [parte_fundo](int a, int b) {
        return static_cast<int>(a * (1.0 - parte_fundo) + b * parte_fundo + 0.5);
    };
    return QColor(canal(cor.red(), fundo.red()), canal(cor.green(), fundo.green()),
                  canal(cor.blue(), fundo.blue()));
}

// A flat fill of exactly `cor` with white text: the style's own gradient would lighten it.
// The focus shows as the window's ring around the button, so the fill stays whole.
void pintar_botao(QPushButton* botao, const QString& cor) {
    const QColor fundo(cor);
    botao->setStyleSheet(
        // No outline of the style's own: the ring around the button shows the focus, and the
        // fill stays flat with it.
        QStringLiteral("QPushButton { background-color: %1; color: %2; border: none;"
                       " border-radius: %3px; padding: %4px %5px; outline: none; }"
                       "QPushButton:focus { background-color: %1; }"
                       "QPushButton:hover { background-color: %6; }"
                       "QPushButton:pressed { background-color: %7; }"
                       "QPushButton:disabled { background-color: %8; color: %9; }")
            .arg(fundo.name(), QString::fromLatin1(COR_TEXTO_BOTAO))
            .arg(RAIO_BOTAO)
            .arg(PADDING_VERTICAL)
            .arg(PADDING_HORIZONTAL)
            .arg(fundo.lighter(CLARO_SOBRE).name(), fundo.darker(ESCURO_PRESSIONADO).name(),
                 misturar(fundo, QColor(COR_FUNDO), APAGAMENTO).name(),
                 QString::fromLatin1(COR_TEXTO_APAGADO)));
}

void pintar_texto(QWidget* widget, const QString& cor) {
    QPalette paleta = widget->palette();
    paleta.setColor(QPalette::Active, QPalette::WindowText, QColor(cor));
    paleta.setColor(QPalette::Inactive, QPalette::WindowText, QColor(cor));
    widget->setPalette(paleta);
}

// Stacks `widget` below the previous one with `vertical` pixels above and below it; centred,
// or as wide as the parent less `horizontal` on each side when `esticado`.
void empilhar(QVBoxLayout* layout, QWidget* widget, int vertical, int horizontal = 0,
              bool esticado = false) {
    layout->addSpacing(vertical);
    auto* linha = new QHBoxLayout;
    linha->setContentsMargins(horizontal, 0, horizontal, 0);
    linha->setSpacing(0);
    if (esticado) {
        linha->addWidget(widget);
    } else {
        linha->addStretch();
        linha->addWidget(widget);
        linha->addStretch();
    }
    layout->addLayout(linha);
    layout->addSpacing(vertical);
}

void na_grade(QGridLayout* grade, QWidget* widget, int coluna, int esquerda, int direita) {
    auto* celula = new QHBoxLayout;
    celula->setContentsMargins(esquerda, 0, direita, 0);
    celula->addWidget(widget);
    grade->addLayout(celula, 0, coluna);
}

QVBoxLayout* pilha(QWidget* pai) {
    auto* layout = new QVBoxLayout(pai);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// A row of controls with room above and below for the focus ring; callers take that room off
// the row's spacing, so the controls sit where the layout puts them.
QGridLayout* grade(QWidget* pai) {
    auto* layout = new QGridLayout(pai);
    layout->setContentsMargins(0, MARGEM_FOCO, 0, MARGEM_FOCO);
    layout->setSpacing(0);
    return layout;
}

template <typename T, typename... Args> T* controle(const char* nome, Args&&... args) {
    auto* widget = new T(std::forward<Args>(args)...);
    widget->setObjectName(QString::fromLatin1(nome));
    return widget;
}

// A slider of whole steps from `minimo` to `maximo`.
QSlider* slider(const char* nome, int minimo, int maximo, int valor, int largura,
                const char* nome_acessivel) {
    auto* widget = controle<QSlider>(nome, Qt::Horizontal);
    widget->setRange(minimo, maximo);
    widget->setSingleStep(1);
    widget->setPageStep(1);
    widget->setValue(valor);
    widget->setFixedWidth(largura);
    widget->setAccessibleName(nome_acessivel);
    return widget;
}

} // namespace

GeradorQuinzola::GeradorQuinzola(DependenciasJanela dependencias, QWidget* pai)
    : QMainWindow(pai), dep_(std::move(dependencias)), motor_(dep_.semente),
      carregador_(dep_.fonte,
                  [this](ResultadoCarga resultado) { aplicar_carga(std::move(resultado)); }) {
    setObjectName("GeradorQuinzola");
    setWindowTitle(textos::TITULO_JANELA);
    resize(850, 850);
    // A missing or unreadable icon leaves the default one.
    const QIcon icone(dep_.caminho_icone);
    if (!icone.isNull() && !icone.availableSizes().isEmpty()) {
        setWindowIcon(icone);
    }
    criar_controles();
}

GeradorQuinzola::~GeradorQuinzola() {
    carregador_.encerrar();
}

void GeradorQuinzola::criar_controles() {
    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* janela = pilha(central);
    criar_cabecalho(janela);
    criar_aba_gerar();
    criar_aba_conferir();
    criar_resultado(janela);
    criar_exportacao(janela);
    janela->addStretch();
    ordenar_tabulacao();
    ligar_acoes();
    seguir_foco(this);
}

void GeradorQuinzola::criar_cabecalho(QVBoxLayout* janela) {
    auto* titulo = new QLabel(textos::TITULO_PAINEL);
    titulo->setFont(fonte_roboto(26, true));
    empilhar(janela, titulo, 20);

    btn_carregar = controle<QPushButton>("btn_carregar", textos::CARREGAR);
    btn_carregar->setFixedHeight(45);
    btn_carregar->setFont(fonte_roboto(14, true));
    pintar_botao(btn_carregar, textos::COR_CARREGAR);
    empilhar(janela, btn_carregar, 10, 50, true);

    frame_stats = controle<QFrame>("frame_stats");
    frame_stats->setAutoFillBackground(true);
    QPalette paleta = frame_stats->palette();
    paleta.setColor(QPalette::Window, QColor(COR_PAINEL));
    frame_stats->setPalette(paleta);
    empilhar(janela, frame_stats, 5, 50, true);
    auto* stats = pilha(frame_stats);
    label_stats = controle<QLabel>("label_stats", textos::AGUARDANDO);
    label_stats->setFont(fonte_roboto(13, false));
    empilhar(stats, label_stats, 10);

    tabview = controle<QTabWidget>("tabview");
    tabview->setFixedWidth(750);
    tab_gerar = controle<QWidget>("tab_gerar");
    tab_conferir = controle<QWidget>("tab_conferir");
    tabview->addTab(tab_gerar, textos::ABA_GERAR);
    tabview->addTab(tab_conferir, textos::ABA_CONFERIR);
    tabview->setCurrentIndex(0);
    empilhar(janela, tabview, 10, 20);
}

void GeradorQuinzola::criar_aba_gerar() {
    auto* gerar = pilha(tab_gerar);
    auto* frame_inputs = controle<QWidget>("frame_inputs");
    empilhar(gerar, frame_inputs, 10 - MARGEM_FOCO);
    auto* inputs = grade(frame_inputs);
    entry_qtd = controle<QLineEdit>("entry_qtd");
    entry_qtd->setPlaceholderText(textos::PLACEHOLDER_QTD);
    entry_qtd->setFixedSize(120, ALTURA_PADRAO);
    entry_qtd->setAccessibleName(textos::NOME_QTD);
    na_grade(inputs, entry_qtd, 0, 10, 10);
    label_num_valor = controle<QLabel>("label_num_valor", qs(texto_numeros(15)));
    label_num_valor->setFont(fonte_roboto(13, true));
    na_grade(inputs, label_num_valor, 1, 5, 5);
    slider_num = slider("slider_num", 15, 20, 15, 200, textos::NOME_SLIDER_NUM);
    na_grade(inputs, slider_num, 2, 10, 10);
    label_chance = controle<QLabel>("label_chance", qs(texto_chance(15)));
    pintar_texto(label_chance, textos::COR_CHANCE);
    na_grade(inputs, label_chance, 3, 10, 10);

    auto* frame_filtros = controle<QWidget>("frame_filtros");
    empilhar(gerar, frame_filtros, 10 - MARGEM_FOCO);
    auto* filtros = grade(frame_filtros);
    check_inedito = controle<QCheckBox>("check_inedito", textos::INEDITOS);
    check_inedito->setChecked(true);
    na_grade(filtros, check_inedito, 0, 20, 20);
    label_pares_valor = controle<QLabel>("label_pares_valor", qs(texto_pares(8)));
    label_pares_valor->setFont(fonte_roboto(13, true));
    na_grade(filtros, label_pares_valor, 1, 20, 5);
    slider_pares = slider("slider_pares", 5, 12, 8, 150, textos::NOME_SLIDER_PARES);
    na_grade(filtros, slider_pares, 2, 10, 10);

    btn_gerar = controle<QPushButton>("btn_gerar", textos::GERAR);
    btn_gerar->setFixedSize(300, 40);
    pintar_botao(btn_gerar, COR_AZUL_TEMA);
    btn_gerar->setEnabled(false);
    empilhar(gerar, btn_gerar, 15);
    gerar->addStretch();
}

void GeradorQuinzola::criar_aba_conferir() {
    auto* conferir = pilha(tab_conferir);
    entry_conferir = controle<QLineEdit>("entry_conferir");
    entry_conferir->setPlaceholderText(textos::PLACEHOLDER_CONFERIR);
    entry_conferir->setFixedSize(500, ALTURA_PADRAO);
    entry_conferir->setAccessibleName(textos::NOME_CONFERIR);
    empilhar(conferir, entry_conferir, 20);
    btn_verificar = controle<QPushButton>("btn_verificar", textos::VERIFICAR);
    pintar_botao(btn_verificar, textos::COR_VERIFICAR);
    btn_verificar->setFixedHeight(ALTURA_PADRAO);
    btn_verificar->setEnabled(false);
    empilhar(conferir, btn_verificar, 10);
    conferir->addStretch();
}

void GeradorQuinzola::criar_resultado(QVBoxLayout* janela) {
    txt_resultado = controle<QPlainTextEdit>("txt_resultado");
    txt_resultado->setFixedSize(780, 280);
    QFont mono;
    // Consolas where it exists; otherwise any fixed-pitch face keeps the columns aligned.
    mono.setFamilies({"Consolas", "DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono"});
    mono.setStyleHint(QFont::Monospace);
    mono.setFixedPitch(true);
    mono.setPixelSize(15);
    txt_resultado->setFont(mono);
    txt_resultado->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab leaves the area, so a keyboard user is never trapped in it.
    txt_resultado->setTabChangesFocus(true);
    txt_resultado->setAccessibleName(textos::NOME_RESULTADO);
    QPalette paleta = txt_resultado->palette();
    paleta.setColor(QPalette::Base, QColor(COR_AREA_RESULTADO));
    txt_resultado->setPalette(paleta);
    empilhar(janela, txt_resultado, 15);
}

void GeradorQuinzola::criar_exportacao(QVBoxLayout* janela) {
    frame_export = controle<QFrame>("frame_export");
    grade(frame_export);
    empilhar(janela, frame_export, 10 - MARGEM_FOCO);
    btn_excel = controle<QPushButton>("btn_excel", textos::SALVAR_EXCEL, frame_export);
    btn_pdf = controle<QPushButton>("btn_pdf", textos::SALVAR_PDF, frame_export);
    btn_doacao = controle<QPushButton>("btn_doacao", textos::DOACAO, frame_export);
    const std::pair<QPushButton*, const char*> exportacao[] = {{btn_excel, textos::COR_EXCEL},
                                                               {btn_pdf, textos::COR_PDF},
                                                               {btn_doacao, textos::COR_DOACAO}};
    for (const auto& [botao, cor] : exportacao) {
        botao->setFixedSize(150, ALTURA_PADRAO);
        pintar_botao(botao, cor);
        // Not placed until the first listing.
        botao->hide();
    }
}

void GeradorQuinzola::ordenar_tabulacao() {
    // Top to bottom, and left to right within a row; a hidden tab's controls are skipped.
    QWidget* const ordem[] = {btn_carregar, tabview,   entry_qtd,      slider_num,    check_inedito,
                              slider_pares, btn_gerar, entry_conferir, btn_verificar, txt_resultado,
                              btn_excel,    btn_pdf,   btn_doacao};
    for (std::size_t i = 1; i < std::size(ordem); ++i) {
        setTabOrder(ordem[i - 1], ordem[i]);
    }
}

void GeradorQuinzola::ligar_acoes() {
    connect(btn_carregar, &QPushButton::clicked, this, &GeradorQuinzola::iniciar_carga);
    connect(slider_num, &QSlider::valueChanged, this,
            [this](int valor) { ao_mudar_slider(valor); });
    connect(slider_pares, &QSlider::valueChanged, this,
            [this](int valor) { ao_mudar_slider_pares(valor); });
    connect(btn_gerar, &QPushButton::clicked, this, &GeradorQuinzola::gerar_jogos_logica);
    connect(btn_verificar, &QPushButton::clicked, this, &GeradorQuinzola::conferir_jogo_usuario);
    connect(btn_excel, &QPushButton::clicked, this, &GeradorQuinzola::salvar_excel);
    connect(btn_pdf, &QPushButton::clicked, this, &GeradorQuinzola::salvar_pdf);
    connect(btn_doacao, &QPushButton::clicked, this, &GeradorQuinzola::mostrar_doacao);
    // Enter in a field presses its button; click() does nothing while the button is disabled.
    connect(entry_qtd, &QLineEdit::returnPressed, btn_gerar, &QPushButton::click);
    connect(entry_conferir, &QLineEdit::returnPressed, btn_verificar, &QPushButton::click);
}

void GeradorQuinzola::iniciar_carga() {
    label_stats->setText(textos::CONECTANDO);
    try {
        // The loads still running are stopped: only this press's outcome will be shown.
        carregador_.iniciar();
    } catch (const std::exception& e) {
        // No thread to be had: this load fails like any other.
        dep_.dialogos->erro(this, textos::TITULO_ERRO,
                            texto_de_caixa(QString(textos::ERRO_CARGA) + e.what()));
    }
}

void GeradorQuinzola::aplicar_carga(ResultadoCarga resultado) {
    try {
        if (auto* falha = std::get_if<CargaFalha>(&resultado)) {
            dep_.dialogos->erro(this, textos::TITULO_ERRO,
                                texto_de_caixa(QString(textos::ERRO_CARGA) + qs(falha->mensagem)));
            btn_carregar->setEnabled(true);
            return;
        }
        auto* sucesso_ou_nada = std::get_if<CargaSucesso>(&resultado);
        if (sucesso_ou_nada == nullptr) {
            // A stopped load has nothing to show.
            return;
        }
        auto& sucesso = *sucesso_ou_nada;
        // Taken before anything is replaced, so a failure here leaves the old state whole.
        const QString resumo = qs(texto_resumo(sucesso));
        // The lookups came built from the worker; the old ones leave with the record.
        std::swap(sorteios_, sucesso.sorteios);
        std::swap(indice_, sucesso.indice);
        df_historico = std::move(sucesso.historico);
        colunas_detectadas = std::move(sucesso.colunas);
        label_stats->setText(resumo);
        pintar_texto(label_stats, textos::COR_RESUMO);
        btn_gerar->setEnabled(true);
        btn_verificar->setEnabled(true);
        btn_carregar->setText(textos::CARREGADO);
        pintar_botao(btn_carregar, textos::COR_CARREGADO);
    } catch (const std::exception& e) {
        dep_.dialogos->erro(this, textos::TITULO_ERRO,
                            texto_de_caixa(QString(textos::ERRO_CARGA) + e.what()));
    }
}

void GeradorQuinzola::ao_mudar_slider(double valor) {
    const int n = static_cast<int>(valor);
    label_num_valor->setText(qs(texto_numeros(n)));
    label_chance->setText(qs(texto_chance(n)));
}

void GeradorQuinzola::ao_mudar_slider_pares(double valor) {
    label_pares_valor->setText(qs(texto_pares(static_cast<int>(valor))));
}

void GeradorQuinzola::gerar_jogos_logica() {
    try {
        ParametrosGeracao parametros;
        parametros.qtd_alvo = ler_quantidade(texto_do_campo(entry_qtd));
        parametros.n_dezenas = slider_num->value();
        parametros.pares_alvo = slider_pares->value();
        parametros.apenas_ineditos = check_inedito->isChecked();
        jogos_gerados = gerar_jogos(parametros, sorteios_, motor_).jogos;
        exibir_resultados();
    } catch (const std::exception&) {
        dep_.dialogos->aviso(this, textos::TITULO_AVISO, textos::ERRO_GERAR);
    }
}

void GeradorQuinzola::exibir_resultados() {
    // One setPlainText: a listing of thousands of bets appears at once.
    txt_resultado->setPlainText(qs(texto_listagem(jogos_gerados)));
    auto* grade_export = static_cast<QGridLayout*>(frame_export->layout());
    if (grade_export->count() == 0) {
        int coluna = 0;
        for (QPushButton* botao : {btn_excel, btn_pdf, btn_doacao}) {
            na_grade(grade_export, botao, coluna++, 10, 10);
        }
    }
    for (QPushButton* botao : {btn_excel, btn_pdf, btn_doacao}) {
        botao->show();
    }
}

void GeradorQuinzola::conferir_jogo_usuario() {
    try {
        std::optional<std::string> texto;
        if (df_historico) {
            texto = conferir_jogo(texto_do_campo(entry_conferir), *df_historico, indice_);
        }
        if (!texto) {
            dep_.dialogos->erro(this, textos::TITULO_ERRO, textos::ERRO_CONFERIR);
            return;
        }
        txt_resultado->setPlainText(qs(*texto));
    } catch (const std::exception&) {
        dep_.dialogos->erro(this, textos::TITULO_ERRO, textos::ERRO_CONFERIR);
    }
}

void GeradorQuinzola::salvar(const QString& sufixo, const QString& confirmacao,
                             void (*escrever)(const std::filesystem::path&,
                                              const std::vector<std::vector<int>>&)) {
    try {
        const auto caminho = dep_.dialogos->arquivo_para_salvar(this, sufixo);
        if (!caminho) {
            return;
        }
        escrever(std::filesystem::path(caminho->toStdU16String()), numeros_dos_jogos(jogos_gerados));
        dep_.dialogos->informacao(this, textos::TITULO_OK, confirmacao);
    } catch (const std::exception& e) {
        dep_.dialogos->erro(this, textos::TITULO_ERRO,
                            texto_de_caixa(QString(textos::ERRO_SALVAR) + e.what()));
    }
}

void GeradorQuinzola::salvar_excel() {
    salvar("xlsx", textos::SALVO_EXCEL, &salvar_xlsx);
}

void GeradorQuinzola::salvar_pdf() {
    salvar("pdf", textos::SALVO_PDF, &salvar_lista_pdf);
}

void GeradorQuinzola::mostrar_doacao() {
    dep_.dialogos->aviso(this, textos::TITULO_DOACAO, texto_doacao());
}

void GeradorQuinzola::closeEvent(QCloseEvent* evento) {
    // Ask running loads to stop now; the destructor waits for them after the loop ends.
    carregador_.encerrar();
    QMainWindow::closeEvent(evento);
}

} // namespace quinzola
