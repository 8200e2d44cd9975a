// From the bytes of the official workbook (3,500 draws, 32 columns) to the finished table.

#include "fonte_resultados.h"
#include "leitor_xlsx.h"

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int NUM_CONCURSOS = 3500;

std::string reais(unsigned long centavos) {
    std::string inteiro = std::to_string(centavos / 100);
    for (int i = static_cast<int>(inteiro.size()) - 3; i > 0; i -= 3) {
        inteiro.insert(static_cast<std::size_t>(i), ".");
    }
    char fracao[8];
    std::snprintf(fracao, sizeof fracao, ",%02lu", centavos % 100);
    return "R$" + inteiro + fracao;
}

// The official shape: Concurso, Data Sorteio, Bola1..Bola15, winners, city, prizes as texts,
// totals; written by libxlsxwriter (shared strings, as Excel writes them) and read back once.
std::string planilha_oficial() {
    const auto caminho = (std::filesystem::temp_directory_path() /
                          ("quinzola_bench_" + std::to_string(::getpid()) + ".xlsx"))
                             .string();
    lxw_workbook* livro = workbook_new(caminho.c_str());
    lxw_worksheet* folha = workbook_add_worksheet(livro, nullptr);
    const char* nomes[] = {"Concurso", "Data Sorteio"};
    lxw_col_t col = 0;
    for (const char* nome : nomes) {
        worksheet_write_string(folha, 0, col++, nome, nullptr);
    }
    for (int i = 1; i <= 15; ++i) {
        worksheet_write_string(folha, 0, col++, ("Bola" + std::to_string(i)).c_str(), nullptr);
    }
    for (const char* nome : {"Ganhadores 15 acertos", "Cidade / UF", "Rateio 15 acertos",
                             "Ganhadores 14 acertos", "Rateio 14 acertos", "Ganhadores 13 acertos",
                             "Rateio 13 acertos", "Ganhadores 12 acertos", "Rateio 12 acertos",
                             "Ganhadores 11 acertos", "Rateio 11 acertos", "Acumulado 15 acertos",
                             "Arrecadacao Total", "Estimativa Prêmio", "Observação"}) {
        worksheet_write_string(folha, 0, col++, nome, nullptr);
    }
    std::mt19937 motor(42);
    const char* cidades[] = {"SÃO PAULO/SP", "CURITIBA/PR", "CANAL ELETRONICO", "SALVADOR/BA",
                             "BELO HORIZONTE/MG"};
    for (lxw_row_t linha = 1; linha <= NUM_CONCURSOS; ++linha) {
        col = 0;
        worksheet_write_number(folha, linha, col++, linha, nullptr);
        char data[16];
        std::snprintf(data, sizeof data, "%02u/%02u/%04u", linha % 28 + 1, linha % 12 + 1,
                      2003 + linha / 150);
        worksheet_write_string(folha, linha, col++, data, nullptr);
        int dezenas[25];
        for (int d = 0; d < 25; ++d) {
            dezenas[d] = d + 1;
        }
        for (int d = 0; d < 15; ++d) {
            const int j = d + static_cast<int>(motor() % static_cast<unsigned>(25 - d));
            std::swap(dezenas[d], dezenas[j]);
            worksheet_write_number(folha, linha, col++, dezenas[d], nullptr);
        }
        const unsigned ganhadores = motor() % 4;
        worksheet_write_number(folha, linha, col++, ganhadores, nullptr);
        if (ganhadores > 0) {
            worksheet_write_string(folha, linha, col, cidades[motor() % 5], nullptr);
        }
        ++col;
        for (int faixa = 0; faixa < 5; ++faixa) {
            if (faixa > 0) {
                worksheet_write_number(folha, linha, col++, motor() % 500000, nullptr);
            }
            worksheet_write_string(folha, linha, col++, reais(motor() % 200000000u).c_str(),
                                   nullptr);
        }
        worksheet_write_number(folha, linha, col++, (motor() % 100000000) / 100.0, nullptr);
        worksheet_write_string(folha, linha, col++, reais(motor() % 2000000000u).c_str(), nullptr);
        worksheet_write_number(folha, linha, col++, 1500000 + motor() % 1000000, nullptr);
        if (linha % 97 == 5) {
            worksheet_write_string(folha, linha, col, "Sorteio especial da Independência", nullptr);
        }
    }
    if (workbook_close(livro) != LXW_NO_ERROR) {
        throw std::runtime_error("workbook_close falhou");
    }
    std::ifstream entrada(caminho, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(entrada)), std::istreambuf_iterator<char>());
    std::filesystem::remove(caminho);
    return bytes;
}

const std::string& bytes_oficiais() {
    static const std::string bytes = planilha_oficial();
    return bytes;
}

long faltas_de_pagina() {
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return uso.ru_minflt;
}

void BM_ler_planilha_oficial(benchmark::State& estado) {
    const std::string& bytes = bytes_oficiais();
    std::size_t linhas = 0;
    // Fresh memory costs a page fault per 4 KB; on some virtual machines that rivals the
    // parsing itself, so the count is shown beside the time.
    const long faltas_antes = faltas_de_pagina();
    for (auto _ : estado) {
        quinzola::TabelaHistorico tabela = quinzola::ler_planilha(bytes);
        quinzola::rotular_por_concurso(tabela);
        linhas = tabela.num_linhas();
        benchmark::DoNotOptimize(tabela);
    }
    if (linhas != NUM_CONCURSOS) {
        estado.SkipWithError("número de linhas errado");
    }
    estado.counters["faltas_pagina"] = benchmark::Counter(
        static_cast<double>(faltas_de_pagina() - faltas_antes), benchmark::Counter::kAvgIterations);
    estado.counters["linhas"] = static_cast<double>(linhas);
    estado.counters["bytes_xlsx"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_ler_planilha_oficial)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
