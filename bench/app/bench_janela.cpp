// What a user waits for in the window itself: a listing of 3,000 bets shown in the result area.
// Runs offscreen: QT_QPA_PLATFORM=offscreen bench_app
#include "gerador_quinzola.h"
#include "tema.h"

#include <QApplication>
#include <QPlainTextEdit>

#include <benchmark/benchmark.h>

#include <random>

using namespace quinzola;

namespace {

class SemDialogos : public Dialogos {
public:
    void erro(QWidget*, const QString&, const QString&) override {}
    void aviso(QWidget*, const QString&, const QString&) override {}
    void informacao(QWidget*, const QString&, const QString&) override {}
    std::optional<QString> arquivo_para_salvar(QWidget*, const QString&) override { return {}; }
};

void BM_exibir_resultados(benchmark::State& state) {
    DependenciasJanela dep;
    dep.dialogos = std::make_shared<SemDialogos>();
    GeradorQuinzola janela(dep);
    janela.show();
    MotorAleatorio motor(99);
    ParametrosGeracao parametros;
    parametros.qtd_alvo = static_cast<int>(state.range(0));
    parametros.n_dezenas = 16;
    parametros.pares_alvo = 8;
    janela.jogos_gerados = gerar_jogos(parametros, {}, motor).jogos;
    if (janela.jogos_gerados.size() != static_cast<std::size_t>(state.range(0))) {
        state.SkipWithError("the generator gave fewer bets than asked for");
        return;
    }
    for (auto _ : state) {
        janela.exibir_resultados();
        // Includes the layout and one paint of the area, as the user sees it.
        janela.txt_resultado->repaint();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_exibir_resultados)->Arg(3000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    aplicar_tema_escuro(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
