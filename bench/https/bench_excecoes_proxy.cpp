// Windows' proxy exceptions against an address: a pattern of stars and a last character that
// never matches, the case that made a matcher that backtracks at every star exponential, and a
// pattern of stars alone, against the service's own name and against a name of 253 characters,
// the longest a DNS name can be.
//
// Usage: bench_excecoes_proxy [Google Benchmark's options]

#include "history/https/escolha_proxy.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace quinzola;

namespace {

const std::string SERVICO = "servicebus2.caixa.gov.br";

// 253 characters: labels of 63 letters, as long as DNS allows, and a last one of 61.
std::string nome_longo() {
    std::string r;
    for (char c : {'a', 'b', 'c'}) {
        r += std::string(63, c) + '.';
    }
    r += std::string(61, 'd');
    return r;
}

void excecao(benchmark::State& estado, const std::string& host, bool com_x) {
    ConfiguracaoIE ie;
    ie.manual = "10.0.0.1:3128";
    ie.excecoes = std::string(static_cast<std::size_t>(estado.range(0)), '*') + (com_x ? "x" : "");
    const std::string url = "https://" + host + "/portaldeloterias/api/resultados/download";
    // The exception must decide the choice, or the row measures nothing.
    if (escolher_no_windows(ie, std::nullopt, url).url.empty() == com_x) {
        estado.SkipWithError("the exception did not decide as expected");
        return;
    }
    for (auto _ : estado) {
        benchmark::DoNotOptimize(escolher_no_windows(ie, std::nullopt, url));
    }
}

void estrelas_e_x_no_servico(benchmark::State& estado) {
    excecao(estado, SERVICO, true);
}

void estrelas_e_x_no_nome_longo(benchmark::State& estado) {
    excecao(estado, nome_longo(), true);
}

void estrelas_no_nome_longo(benchmark::State& estado) {
    excecao(estado, nome_longo(), false);
}

// The matcher's own worst case: the last star tried at every place of a name that almost matches.
void quase_casa_no_nome_longo(benchmark::State& estado) {
    ConfiguracaoIE ie;
    ie.manual = "10.0.0.1:3128";
    ie.excecoes = "*" + std::string(static_cast<std::size_t>(estado.range(0)), 'a') + "b";
    const std::string url = "https://" + std::string(253, 'a') + "/portaldeloterias";
    for (auto _ : estado) {
        benchmark::DoNotOptimize(escolher_no_windows(ie, std::nullopt, url));
    }
}

} // namespace

BENCHMARK(estrelas_e_x_no_servico)->Arg(8)->Arg(10)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(estrelas_e_x_no_nome_longo)->Arg(10)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(estrelas_no_nome_longo)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(quase_casa_no_nome_longo)->Arg(126)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
