// Renders the pictures in docs/, the window at start and the two tabs, from a sample history made
// here. With --screen the pictures are taken from the screen (run it under Xvfb) instead of
// rendered by the widgets; --suffix adds a suffix to the file names.
// Usage: capturar_telas [--screen] [--suffix S] <output-folder>
#include "app/gerador_quinzola.h"
#include "app/tema.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <numeric>
#include <random>

using namespace quinzola;

namespace {

// A control of the window by its field's name, which is its objectName.
template <typename T> T* controle(const QWidget& janela, const char* nome) {
    return janela.findChild<T*>(QString::fromLatin1(nome));
}

class DialogosMudos : public Dialogos {
public:
    void erro(QWidget*, const QString&, const QString&) override {}
    void aviso(QWidget*, const QString&, const QString&) override {}
    void informacao(QWidget*, const QString&, const QString&) override {}
    std::optional<QString> arquivo_para_salvar(QWidget*, const QString&) override { return {}; }
};

// A sample of 3,400 random draws in the official shape.
class FonteAmostra : public FonteResultados {
public:
    TabelaHistorico buscar_historico(std::string_view, std::stop_token) override {
        TabelaHistorico tabela;
        tabela.colunas = {"Concurso", "Data Sorteio"};
        for (int i = 1; i <= 15; ++i) {
            tabela.colunas.push_back("Bola" + std::to_string(i));
        }
        std::mt19937_64 motor(2026);
        std::vector<int> todos(25);
        std::iota(todos.begin(), todos.end(), 1);
        std::vector<long long> rotulos;
        for (int concurso = 1; concurso <= 3400; ++concurso) {
            std::vector<int> sorteio;
            std::sample(todos.begin(), todos.end(), std::back_inserter(sorteio), 15, motor);
            std::vector<Celula> linha{double(concurso), std::string("01/01/2024")};
            for (int n : sorteio) {
                linha.emplace_back(double(n));
            }
            tabela.linhas.push_back(std::move(linha));
            rotulos.push_back(concurso);
        }
        tabela.rotulos = rotulos;
        return tabela;
    }
};

bool da_tela = false;

bool salvar(QWidget* janela, const QString& caminho) {
    QApplication::processEvents();
    if (!da_tela) {
        return janela->grab().save(caminho);
    }
    // Let the X server draw what the window sent before reading its pixels back.
    QTest::qWait(300);
    const QRect area = janela->frameGeometry();
    return janela->screen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .save(caminho);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    aplicar_tema_escuro(app);
    QString pasta = ".";
    QString sufixo;
    const QStringList argumentos = QApplication::arguments();
    for (int i = 1; i < argumentos.size(); ++i) {
        if (argumentos[i] == "--screen") {
            da_tela = true;
        } else if (argumentos[i] == "--suffix" && i + 1 < argumentos.size()) {
            sufixo = argumentos[++i];
        } else {
            pasta = argumentos[i];
        }
    }
    const QDir saida(pasta);
    const auto arquivo = [&](const char* nome) {
        return saida.filePath(QString(nome) + sufixo + ".png");
    };

    DependenciasJanela dep;
    dep.fonte = std::make_shared<FonteAmostra>();
    dep.dialogos = std::make_shared<DialogosMudos>();
    dep.semente = 7;
    GeradorQuinzola janela(dep);
    janela.show();
    janela.activateWindow();
    if (!QTest::qWaitForWindowExposed(&janela)) {
        qWarning("the window was never shown");
        return 1;
    }
    // Where there is no window manager to give it, the window may stay inactive: no focus ring.
    if (!QTest::qWaitForWindowActive(&janela, 2000)) {
        qWarning("the window is not active: the pictures show no focus");
    }

    if (!salvar(&janela, arquivo("janela"))) {
        qWarning("could not write the pictures");
        return 1;
    }

    auto* gerar = controle<QPushButton>(janela, "btn_gerar");
    auto* quantidade = controle<QLineEdit>(janela, "entry_qtd");
    auto* conferir = controle<QLineEdit>(janela, "entry_conferir");
    controle<QPushButton>(janela, "btn_carregar")->click();
    if (!QTest::qWaitFor([&] { return gerar->isEnabled(); }, 10000)) {
        qWarning("the sample history did not load");
        return 1;
    }
    // As a user would: the size first, then the quantity and Enter, which leaves the focus there.
    controle<QSlider>(janela, "slider_num")->setValue(16);
    quantidade->setFocus();
    QTest::keyClicks(quantidade, "5");
    QTest::keyClick(quantidade, Qt::Key_Return);
    salvar(&janela, arquivo("gerador"));

    controle<QTabWidget>(janela, "tabview")->setCurrentIndex(1);
    const auto& primeira = janela.estado().historico()->linhas.front();
    QStringList numeros;
    for (std::size_t c = 2; c < primeira.size(); ++c) {
        numeros << QString::number(std::get<double>(primeira[c]));
    }
    conferir->setFocus();
    QTest::keyClicks(conferir, numeros.join(", "));
    QTest::keyClick(conferir, Qt::Key_Return);
    salvar(&janela, arquivo("conferidor"));
    return 0;
}
