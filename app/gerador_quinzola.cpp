#include "app/gerador_quinzola.h"

#include "app/doacao.h"
#include "app/resumo.h"
#include "app/textos.h"
#include "check/conferidor.h"
#include "common/erro.h"
#include "common/texto.h"
#include "controles.h"
#include "controles_janela.h"
#include "cores.h"
#include "export/exportar.h"
#include "generation/leituras.h"
#include "generation/listagem.h"
#include "medidas.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>

#include <exception>
#include <new>
#include <string>
#include <utility>
#include <variant>

namespace quinzola {

// The box and its title, the text put before an Erro's own, what running out of memory says and
// what any other failure says in its place.
struct FalhasDaAcao {
    void (Dialogos::*caixa)(QWidget*, const QString&, const QString&);
    const char* titulo;
    const char* prefixo;
    const char* sem_memoria;
    const char* generico;
};

namespace {

const FalhasDaAcao FALHAS_CARGA{&Dialogos::erro, textos::TITULO_ERRO, textos::ERRO_CARGA,
                                textos::CARGA_SEM_MEMORIA, textos::FALHA_INESPERADA};
// Whatever went wrong, the player is pointed at the fields, as for a quantity that is no number.
const FalhasDaAcao FALHAS_GERAR{&Dialogos::aviso, textos::TITULO_AVISO, textos::ERRO_GERAR,
                                textos::SEM_MEMORIA, textos::QUANTIDADE_INVALIDA};
const FalhasDaAcao FALHAS_CONFERIR{&Dialogos::erro, textos::TITULO_ERRO, "", textos::SEM_MEMORIA,
                                   textos::DEZENAS_INVALIDAS};
const FalhasDaAcao FALHAS_SALVAR{&Dialogos::erro, textos::TITULO_ERRO, textos::ERRO_SALVAR,
                                 textos::SEM_MEMORIA, textos::FALHA_INESPERADA};
// The readouts and the donation box foresee no failure but running out of memory.
const FalhasDaAcao FALHAS_JANELA{&Dialogos::erro, textos::TITULO_ERRO, "", textos::SEM_MEMORIA,
                                 textos::FALHA_INESPERADA};

QString qs(const std::string& texto) {
    return QString::fromStdString(texto);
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

} // namespace

void GeradorQuinzola::mostrar_falha(const FalhasDaAcao& falhas, const char* texto) {
    // No box says more than MAX_CAIXA characters, whatever a failure's text.
    const std::string caixa = trecho(std::string(falhas.prefixo) + texto, MAX_CAIXA);
    (dep_.dialogos.get()->*falhas.caixa)(this, falhas.titulo, qs(caixa));
}

template <typename Acao> void GeradorQuinzola::proteger(const FalhasDaAcao& falhas, Acao&& acao) {
    try {
        std::forward<Acao>(acao)();
    } catch (const Erro& erro) {
        mostrar_falha_sem_lancar(falhas, erro.what());
    } catch (const std::bad_alloc&) {
        mostrar_falha_sem_lancar(falhas, falhas.sem_memoria);
    } catch (...) {
        // A fault of the program's own: the player gets a plain text, never its what(), and the
        // window stays up.
        mostrar_falha_sem_lancar(falhas, falhas.generico);
    }
}

void GeradorQuinzola::mostrar_falha_sem_lancar(const FalhasDaAcao& falhas,
                                               const char* texto) noexcept {
    try {
        mostrar_falha(falhas, texto);
        return;
    } catch (...) {
        // The box found no memory for this text: the shorter one of running out may still go.
    }
    if (texto == falhas.sem_memoria) {
        return;
    }
    try {
        mostrar_falha(falhas, falhas.sem_memoria);
    } catch (...) {
        // No memory even for that box: the action has ended and the window stays as it was,
        // which is all that is left to do.
    }
}

GeradorQuinzola::GeradorQuinzola(DependenciasJanela dependencias, QWidget* pai)
    : QMainWindow(pai), dep_(std::move(dependencias)),
      controles_(std::make_unique<interno::ControlesJanela>()), estado_(dep_.semente),
      carregador_(dep_.fonte,
                  [this](ResultadoCarga resultado) { aplicar_carga(std::move(resultado)); }) {
    setObjectName("GeradorQuinzola");
    setWindowTitle(textos::TITULO_JANELA);
    resize(LARGURA_JANELA, ALTURA_JANELA);
    controles_->montar(this);
    // Where a player starts, on every platform, whichever control Qt would pick first.
    controles_->btn_carregar->setFocus(Qt::OtherFocusReason);
    if (!dep_.arquivo_icone.isEmpty()) {
        const QIcon icone(dep_.arquivo_icone);
        if (!icone.isNull() && !icone.availableSizes().isEmpty()) {
            setWindowIcon(icone);
        }
    }
    ligar_acoes();
}

GeradorQuinzola::~GeradorQuinzola() = default;

void GeradorQuinzola::ligar_acoes() {
    const auto& c = *controles_;
    connect(c.btn_carregar, &QPushButton::clicked, this, &GeradorQuinzola::iniciar_carga);
    connect(c.slider_num, &QSlider::valueChanged, this,
            [this](int valor) { ao_mudar_slider(valor); });
    connect(c.slider_pares, &QSlider::valueChanged, this,
            [this](int valor) { ao_mudar_slider_pares(valor); });
    connect(c.btn_gerar, &QPushButton::clicked, this, &GeradorQuinzola::gerar_jogos_logica);
    connect(c.btn_verificar, &QPushButton::clicked, this, &GeradorQuinzola::conferir_jogo_usuario);
    connect(c.btn_excel, &QPushButton::clicked, this, &GeradorQuinzola::salvar_excel);
    connect(c.btn_pdf, &QPushButton::clicked, this, &GeradorQuinzola::salvar_pdf);
    connect(c.btn_doacao, &QPushButton::clicked, this, &GeradorQuinzola::mostrar_doacao);
    // Enter in a field presses its button; click() does nothing while the button is disabled.
    connect(c.entry_qtd, &QLineEdit::returnPressed, c.btn_gerar, &QPushButton::click);
    connect(c.entry_conferir, &QLineEdit::returnPressed, c.btn_verificar, &QPushButton::click);
}

void GeradorQuinzola::iniciar_carga() {
    proteger(FALHAS_CARGA, [this] {
        auto& c = *controles_;
        c.label_stats->setText(textos::CONECTANDO);
        // Emptied, so the next summary is a change a screen reader hears, even when it is the
        // same as the last one.
        c.btn_carregar->setAccessibleDescription({});
        // The loads still running are stopped: only this press's outcome will be shown.
        try {
            carregador_.iniciar();
        } catch (...) {
            // No load will deliver now: the earlier ones are stopped.
            unsetCursor();
            throw;
        }
        // Busy but usable: every control still answers.
        setCursor(Qt::BusyCursor);
    });
}

void GeradorQuinzola::aplicar_carga(ResultadoCarga resultado) {
    proteger(FALHAS_CARGA, [&] {
        // The last press's load has ended, whatever its outcome.
        unsetCursor();
        if (auto* falha = std::get_if<CargaFalha>(&resultado)) {
            // A failure with no text is one that found no memory even for that.
            mostrar_falha_sem_lancar(FALHAS_CARGA, falha->mensagem.empty()
                                                       ? textos::CARGA_SEM_MEMORIA
                                                       : falha->mensagem.c_str());
            return;
        }
        // The loader hands over no stopped load.
        if (auto* sucesso = std::get_if<CargaSucesso>(&resultado)) {
            instalar_historico(std::move(*sucesso));
        }
    });
}

void GeradorQuinzola::instalar_historico(CargaSucesso sucesso) {
    // Taken before anything is replaced, so a failure here leaves the old state whole.
    const QString resumo = qs(texto_resumo(sucesso));
    // The lookups came built from the worker; the old ones leave with the record.
    estado_.instalar(sucesso);
    auto& c = *controles_;
    c.label_stats->setText(resumo);
    interno::pintar_texto(c.label_stats, COR_RESUMO);
    c.btn_gerar->setEnabled(true);
    c.btn_verificar->setEnabled(true);
    c.btn_carregar->setText(textos::CARREGADO);
    interno::pintar_botao(c.btn_carregar, COR_CARREGADO);
    // Said by a screen reader: the focus is on this button after its press, and Orca speaks a
    // change of the focused control's description, where it passes over the label's new text.
    c.btn_carregar->setAccessibleDescription(resumo);
}

void GeradorQuinzola::ao_mudar_slider(double valor) {
    const int n = static_cast<int>(valor);
    proteger(FALHAS_JANELA, [this, n] {
        controles_->label_num_valor->setText(qs(texto_numeros(n)));
        controles_->label_chance->setText(qs(texto_chance(n)));
    });
}

void GeradorQuinzola::ao_mudar_slider_pares(double valor) {
    const int pares = static_cast<int>(valor);
    proteger(FALHAS_JANELA,
             [this, pares] { controles_->label_pares_valor->setText(qs(texto_pares(pares))); });
}

void GeradorQuinzola::gerar_jogos_logica() {
    proteger(FALHAS_GERAR, [this] {
        // Read before anything changes: a quantity that is no number leaves the last bets.
        const auto& c = *controles_;
        ParametrosGeracao parametros;
        parametros.qtd_alvo = ler_quantidade(texto_do_campo(c.entry_qtd));
        parametros.n_dezenas = c.slider_num->value();
        parametros.pares_alvo = c.slider_pares->value();
        parametros.apenas_ineditos = c.check_inedito->isChecked();
        estado_.gerar(parametros);
        exibir_resultados();
    });
}

void GeradorQuinzola::exibir_resultados() {
    // One setPlainText: a listing of thousands of bets appears at once.
    const auto& c = *controles_;
    c.txt_resultado->setPlainText(qs(texto_listagem(estado_.jogos())));
    // The row was placed with the other controls; from the first listing on it shows.
    for (QPushButton* botao : {c.btn_excel, c.btn_pdf, c.btn_doacao}) {
        botao->show();
    }
}

void GeradorQuinzola::conferir_jogo_usuario() {
    proteger(FALHAS_CONFERIR, [this] {
        // A bet that cannot be checked, or no history yet, throws Erro, whose text the player
        // reads.
        controles_->txt_resultado->setPlainText(
            qs(estado_.conferir(texto_do_campo(controles_->entry_conferir))));
    });
}

void GeradorQuinzola::salvar(const QString& sufixo, const QString& confirmacao,
                             void (Gravador::*escrever)(const std::filesystem::path&,
                                                        const std::vector<std::vector<int>>&)) {
    proteger(FALHAS_SALVAR, [&] {
        const auto caminho = dep_.dialogos->arquivo_para_salvar(this, sufixo);
        if (!caminho) {
            return;
        }
        if (!dep_.gravador) {
            throw ErroGravacao(textos::MODULO_AUSENTE);
        }
        // Through UTF-16: a narrow path would lose every letter outside the Windows code page.
        (dep_.gravador.get()->*escrever)(std::filesystem::path(caminho->toStdU16String()),
                                         numeros_dos_jogos(estado_.jogos()));
        dep_.dialogos->informacao(this, textos::TITULO_OK, confirmacao);
    });
}

void GeradorQuinzola::salvar_excel() {
    salvar("xlsx", textos::SALVO_EXCEL, &Gravador::salvar_xlsx);
}

void GeradorQuinzola::salvar_pdf() {
    salvar("pdf", textos::SALVO_PDF, &Gravador::salvar_lista_pdf);
}

void GeradorQuinzola::mostrar_doacao() {
    proteger(FALHAS_JANELA, [this] {
        const QString texto = texto_doacao();
        dep_.dialogos->aviso(this, textos::TITULO_DOACAO, texto);
    });
}

void GeradorQuinzola::closeEvent(QCloseEvent* evento) {
    // Ask running loads to stop now; the loader waits for them when the window goes.
    carregador_.encerrar();
    // No outcome will come.
    unsetCursor();
    QMainWindow::closeEvent(evento);
}

} // namespace quinzola
