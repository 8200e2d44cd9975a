// Renders the two tabs as the README shows them, from a sample history made here.
// Usage: capturar_telas <output-folder>
#include "gerador_quinzola.h"
#include "tema.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <numeric>
#include <random>

using namespace quinzola;

namespace {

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

void salvar(QWidget* janela, const QString& caminho) {
    QApplication::processEvents();
    janela->grab().save(caminho);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    aplicar_tema_escuro(app);
    const QDir saida(argc > 1 ? argv[1] : ".");

    DependenciasJanela dep;
    dep.fonte = std::make_shared<FonteAmostra>();
    dep.dialogos = std::make_shared<DialogosMudos>();
    dep.semente = 7;
    GeradorQuinzola janela(dep);
    janela.show();
    if (!QTest::qWaitForWindowExposed(&janela)) {
        qWarning("the window was never shown");
        return 1;
    }

    janela.btn_carregar->click();
    if (!QTest::qWaitFor([&] { return janela.btn_gerar->isEnabled(); }, 10000)) {
        qWarning("the sample history did not load");
        return 1;
    }
    janela.entry_qtd->setText("5");
    janela.slider_num->setValue(16);
    janela.btn_gerar->click();
    salvar(&janela, saida.filePath("gerador.png"));

    janela.tabview->setCurrentIndex(1);
    const auto& primeira = janela.historico()->linhas.front();
    QStringList numeros;
    for (std::size_t c = 2; c < primeira.size(); ++c) {
        numeros << QString::number(std::get<double>(primeira[c]));
    }
    janela.entry_conferir->setText(numeros.join(", "));
    janela.btn_verificar->click();
    salvar(&janela, saida.filePath("conferidor.png"));
    return 0;
}
