// Hostile workbooks through the whole path of a load, as the worker runs it: the reader, the
// labels, the column detection, the summary and both lookups. Each one must be loaded or refused
// in well under a second; the official workbook of 3,500 draws is the yardstick in the same run.
// BM_intervalo_da_parada gives, for each, the longest stretch between two looks at the stop
// request, which bounds how long a stop waits once the answer is in.

#include "fluxos_lentos.h"
#include "history/carga.h"
#include "history/fonte_resultados.h"
#include "history/xlsx/leitor_xlsx.h"
#include "planilhas_teste.h"
#include "principal_bench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace {

// Answers with the workbook's bytes read as the HTTPS source reads what it receives, through
// `parada` when given.
class FonteDeBytes : public quinzola::FonteResultados {
public:
    explicit FonteDeBytes(const std::string& bytes, const quinzola::Parada* parada = nullptr)
        : bytes_(bytes), parada_(parada) {}

    quinzola::TabelaHistorico buscar_historico(std::string_view, std::stop_token parar) override {
        return quinzola::historico_da_planilha(std::string(bytes_),
                                               parada_ != nullptr ? *parada_ : parar);
    }

private:
    const std::string& bytes_;
    const quinzola::Parada* parada_;
};

// The cases, in the order they are reported.
struct Caso {
    const char* nome;
    std::string (*construir)();
};

const std::vector<Caso>& casos() {
    using namespace quinzola::teste;
    static const std::vector<Caso> lista{
        {"oficial_3500", [] { return planilha_oficial(3500); }},
        {"numeros_enormes", [] { return planilha_numeros_enormes(100, 14'000); }},
        {"linha_sem_referencias", [] { return planilha_linha_sem_referencias(16'384); }},
        {"cabecalho_bola_longo", [] { return planilha_cabecalho_bola_longo(16'384, 1'900); }},
        {"larga_distintos", [] { return planilha_larga_distintos(16'384, 90); }},
        {"xfd1_a1200", [] { return planilha_xfd1_a1200(); }},
        {"elementos_vazios", [] { return planilha_elementos_vazios(7'500'000); }},
        {"densa_50mb",
         [] {
             return planilha_densa(50u * 1024u * 1024u, quinzola::MAX_PARTE_DESCOMPRIMIDA,
                                   quinzola::MAX_CELULAS_PLANILHA);
         }},
        {"pior_caso_50mb",
         [] {
             return planilha_pior_caso(50u * 1024u * 1024u, quinzola::MAX_PARTE_DESCOMPRIMIDA,
                                       quinzola::MAX_CELULAS_PLANILHA);
         }},
        // The reader inflates small parts in one call, which cannot look at the stop: the
        // slowest stream per byte out, and per byte in.
        {"inflar_lento_8mb", [] { return planilha_inflar_lento(8u << 20); }},
        {"inflar_lento_9mb", [] { return planilha_inflar_lento(9u << 20); }},
        {"blocos_minusculos_740kb", [] { return planilha_blocos_minusculos(740'000); }},
        {"blocos_minusculos_8mb", [] { return planilha_blocos_minusculos(8u << 20); }},
    };
    return lista;
}

// Each case's workbook, built once.
const std::string& bytes_do_caso(const Caso& caso) {
    static std::map<std::string, std::string> feitos;
    auto achado = feitos.find(caso.nome);
    if (achado == feitos.end()) {
        achado = feitos.emplace(caso.nome, caso.construir()).first;
    }
    return achado->second;
}

// Counters: aceita (1 when loaded, 0 when refused), linhas, colunas (the detected ones) and
// bytes_kb (the workbook as received).
void BM_carga_hostil(benchmark::State& estado, const Caso& caso) {
    const std::string& bytes = bytes_do_caso(caso);
    FonteDeBytes fonte(bytes);
    bool aceita = false;
    std::size_t linhas = 0;
    std::size_t colunas = 0;
    std::string falha;
    for (auto _ : estado) {
        quinzola::ResultadoCarga resultado = quinzola::carregar_dados(fonte, {});
        if (const auto* sucesso = std::get_if<quinzola::CargaSucesso>(&resultado)) {
            aceita = true;
            linhas = sucesso->num_linhas;
            colunas = sucesso->colunas.size();
        } else if (const auto* f = std::get_if<quinzola::CargaFalha>(&resultado)) {
            falha = f->mensagem;
        }
        benchmark::DoNotOptimize(resultado);
    }
    estado.counters["aceita"] = aceita ? 1.0 : 0.0;
    estado.counters["linhas"] = static_cast<double>(linhas);
    estado.counters["colunas"] = static_cast<double>(colunas);
    estado.counters["bytes_kb"] = static_cast<double>(bytes.size()) / 1024.0;
    if (!falha.empty()) {
        estado.SetLabel(falha.substr(0, 80));
    }
}

const char* nome_da_etapa(quinzola::EtapaCarga etapa) {
    switch (etapa) {
    case quinzola::EtapaCarga::DOWNLOAD:
        return "download";
    case quinzola::EtapaCarga::DESCOMPRESSAO:
        return "descompressão";
    case quinzola::EtapaCarga::LEITURA:
        return "leitura";
    case quinzola::EtapaCarga::DETECCAO:
        return "detecção";
    case quinzola::EtapaCarga::RESUMO:
        return "resumo";
    }
    return "?";
}

// How soon a stop would be heard: the longest stretch of the load between two looks at the stop
// request (the start and the end counted as looks), in milliseconds.
void BM_intervalo_da_parada(benchmark::State& estado, const Caso& caso) {
    using Relogio = std::chrono::steady_clock;
    const std::string& bytes = bytes_do_caso(caso);
    double maior_ms = 0;
    std::size_t verificacoes = 0;
    std::string onde;
    for (auto _ : estado) {
        Relogio::time_point anterior = Relogio::now();
        std::string etapa_anterior = "início";
        const auto ver = [&](quinzola::EtapaCarga etapa) {
            const auto agora = Relogio::now();
            const double ms = std::chrono::duration<double, std::milli>(agora - anterior).count();
            if (ms > maior_ms) {
                maior_ms = ms;
                onde = etapa_anterior + " → " + nome_da_etapa(etapa);
            }
            anterior = agora;
            etapa_anterior = nome_da_etapa(etapa);
            ++verificacoes;
        };
        const quinzola::Parada parada(std::stop_token(), ver);
        FonteDeBytes fonte(bytes, &parada);
        quinzola::ResultadoCarga resultado = quinzola::carregar_dados(fonte, parada);
        ver(quinzola::EtapaCarga::RESUMO);
        benchmark::DoNotOptimize(resultado);
    }
    estado.counters["maior_intervalo_ms"] = maior_ms;
    estado.counters["verificacoes"] = static_cast<double>(verificacoes);
    estado.SetLabel(onde);
}

void registrar() {
    for (const Caso& caso : casos()) {
        benchmark::RegisterBenchmark(
            ("BM_carga_hostil/" + std::string(caso.nome)).c_str(),
            [&caso](benchmark::State& estado) { BM_carga_hostil(estado, caso); })
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(
            ("BM_intervalo_da_parada/" + std::string(caso.nome)).c_str(),
            [&caso](benchmark::State& estado) { BM_intervalo_da_parada(estado, caso); })
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char** argv) {
    registrar();
    return quinzola::bench::rodar_benchmarks(argc, argv);
}
