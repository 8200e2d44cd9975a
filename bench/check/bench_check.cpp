#include "check/conferidor.h"
#include "historicos.h"
#include "history/carga.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace quinzola;

namespace {

// 3,500 ordinary draws of 15 numbers, with a "concurso" column as the results source gives.
const TabelaHistorico& historico_padrao() {
    static const TabelaHistorico tabela = teste::historico_aleatorio(3500);
    return tabela;
}

void BM_conferir_jogo(benchmark::State& state) {
    const auto& tabela = historico_padrao();
    const auto indice = resumir_historico(tabela, detectar_colunas(tabela)).indice;
    const std::string entrada = "01 02 03 04 05 06 07 08 09 10 11 12 13 14 15";
    for (auto _ : state) {
        auto texto = conferir_jogo(entrada, tabela, indice);
        benchmark::DoNotOptimize(texto);
    }
}
BENCHMARK(BM_conferir_jogo)->Unit(benchmark::kMicrosecond);

// Every draw qualifies: 3,500 lines, each with its draw number read.
void BM_conferir_todas_as_25(benchmark::State& state) {
    const auto& tabela = historico_padrao();
    const auto indice = resumir_historico(tabela, detectar_colunas(tabela)).indice;
    std::string entrada;
    for (int k = 1; k <= 25; ++k) {
        entrada += std::to_string(k) + " ";
    }
    for (auto _ : state) {
        auto texto = conferir_jogo(entrada, tabela, indice);
        benchmark::DoNotOptimize(texto);
    }
}
BENCHMARK(BM_conferir_todas_as_25)->Unit(benchmark::kMicrosecond);

// The summary and both lookups, the checker's index among them, as a load builds them.
void BM_resumir_historico(benchmark::State& state) {
    const auto& tabela = historico_padrao();
    const auto colunas = detectar_colunas(tabela);
    for (auto _ : state) {
        auto resumo = resumir_historico(tabela, colunas);
        benchmark::DoNotOptimize(resumo);
    }
}
BENCHMARK(BM_resumir_historico)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
