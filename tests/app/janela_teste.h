// What the window's tests share: the window with a scripted source and recorded boxes, the
// histories they load, and the looks they sample.
#pragma once

#include "app/gerador_quinzola.h"
#include "history/fonte_resultados.h"
#include "history/tabela.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

class QApplication;
class QMenu;
class QPushButton;

namespace quinzola::teste {

// What every window test program sets up before its tests, as the program does at start.
void preparar_aplicacao(QApplication& app);

struct Caixa {
    QString tipo;
    QString titulo;
    QString texto;
};

// Answers every dialog at once and keeps every box it was asked to show.
class DialogosGravados : public Dialogos {
public:
    void erro(QWidget*, const QString& titulo, const QString& texto) override;
    void aviso(QWidget*, const QString& titulo, const QString& texto) override;
    void informacao(QWidget*, const QString& titulo, const QString& texto) override;
    std::optional<QString> arquivo_para_salvar(QWidget*, const QString& sufixo) override;

    std::vector<Caixa> caixas;
    std::vector<QString> sufixos;
    std::optional<QString> proxima_resposta;
    // What the save dialog throws instead of answering: nothing when empty.
    QString defeito;
};

// A source whose calls are scripted: each call takes the next answer, which may wait for a gate.
// Called on the loads' workers, read on the UI thread: everything it keeps is behind its lock.
class FonteRoteirizada : public FonteResultados {
public:
    using Resposta = std::function<TabelaHistorico(std::stop_token)>;

    void enfileirar(Resposta resposta);
    TabelaHistorico buscar_historico(std::string_view id_jogo, std::stop_token parar) override;

    // The game ids asked for so far, and how many.
    std::vector<std::string> ids() const;
    std::size_t chamadas() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> ids_;
    std::deque<Resposta> respostas_;
};

// A gate that a scripted answer waits on until the test opens it or the load is stopped.
struct Portao {
    std::mutex mutex;
    std::condition_variable cv;
    bool aberto = false;
    std::atomic<bool> viu_parada{false};

    void esperar(std::stop_token parar);
    // For a source that does not listen to stop requests.
    void esperar_sem_parar();
    void abrir();
};

// The official shape: Concurso, Data Sorteio, Bola1..Bola15, then a text column.
TabelaHistorico historico(const std::vector<std::vector<int>>& sorteios, int primeiro = 1);

inline const std::vector<int> SORTEIO_A{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
inline const std::vector<int> SORTEIO_B{11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
inline const std::vector<int> SORTEIO_C{1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 2, 4};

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

    explicit Janela(QString icone = {}, bool com_gravador = true);

    template <typename T> T* achar(const char* nome) { return controle<T>(*janela, nome); }

    // Loads `tabela` through the load button and waits for it to be installed.
    bool carregar(TabelaHistorico tabela);
};

QString cor_botao(QPushButton* botao);
QString cor_texto(QWidget* widget);
// What a screen reader says for the control.
QString nome_lido(QWidget* widget);
QImage imagem(QWidget* widget);
bool cor_proxima(const QColor& a, const QColor& b, int tolerancia);
// The fill sampled on the four sides of the button, between its edge and its text.
std::vector<QColor> preenchimento(QPushButton* botao);
int brilho(const QColor& cor);
// The smallest gap between the button's text (pixels far from the fill) and any edge.
int folga_do_texto(QPushButton* botao);
// Light pixels that appear around `alvo` when the keyboard focus moves to it from `outro`, in
// logical pixels: the ring, which may lie just outside the control.
int claros_com_o_foco(QWidget* alvo, QWidget* outro);
// Which control the keyboard focus is on, by field name; the tab bar counts as its tab view.
QString nome_do_foco();
std::vector<int> numeros_da_linha(const QString& linha);

// Qt's English that a player could meet in the window: its standard buttons, the fields' context
// menus, the names a screen reader says for Qt's own parts and their actions, the file list's
// columns. "OK" is not among them: it is the program's own Portuguese too.
extern const QStringList PALAVRAS_INGLESAS;
// Each text of `raiz` and everything in it that holds one of those words, as "where: text": the
// widgets' texts, names and tips, their actions', and the accessibility tree's names,
// descriptions and action names.
QStringList ingles_em(QWidget* raiz);
// The same for a menu's actions, its submenus' too.
QStringList ingles_no_menu(const QMenu& menu);
// A menu or button text as read: no mnemonic mark, no shortcut after a tab.
QString sem_atalho(QString texto);

} // namespace quinzola::teste
