#include "janela_teste.h"

#include "app/tema.h"
#include "common/espera.h"
#include "export/gravador.h"

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QTabBar>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <utility>

namespace quinzola::teste {

void preparar_aplicacao(QApplication& app) {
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

std::optional<QString> DialogosGravados::arquivo_para_salvar(QWidget*, const QString& sufixo) {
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

void FonteRoteirizada::enfileirar(Resposta resposta) {
    std::lock_guard trava(mutex_);
    respostas_.push_back(std::move(resposta));
}

TabelaHistorico FonteRoteirizada::buscar_historico(std::string_view id_jogo,
                                                   std::stop_token parar) {
    Resposta resposta;
    {
        std::lock_guard trava(mutex_);
        ids_.emplace_back(id_jogo);
        resposta = std::move(respostas_.front());
        respostas_.pop_front();
    }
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

void Portao::abrir() {
    {
        std::lock_guard trava(mutex);
        aberto = true;
    }
    cv.notify_all();
}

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

Janela::Janela(QString icone, bool com_gravador) {
    DependenciasJanela dep;
    dep.fonte = fonte;
    dep.dialogos = dialogos;
    if (com_gravador) {
        dep.gravador = gravador_direto();
    }
    dep.semente = 12345;
    if (!icone.isEmpty()) {
        dep.icone = std::make_shared<IconeEmLeitura>(std::move(icone));
    }
    janela = std::make_unique<GeradorQuinzola>(dep);
    janela->show();
}

bool Janela::carregar(TabelaHistorico tabela) {
    fonte->enfileirar([tabela](std::stop_token) { return tabela; });
    QTest::mouseClick(achar<QPushButton>("btn_carregar"), Qt::LeftButton);
    return QTest::qWaitFor([this] { return achar<QPushButton>("btn_gerar")->isEnabled(); }, 5000);
}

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

} // namespace quinzola::teste
