#include "historicos.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace quinzola::teste {

namespace {

constexpr int BOLAS = 15;

TabelaHistorico cabecalho() {
    TabelaHistorico tabela;
    tabela.colunas = {"concurso", "Data"};
    for (int i = 1; i <= BOLAS; ++i) {
        tabela.colunas.push_back("Bola" + std::to_string(i));
    }
    return tabela;
}

// Fifteen distinct numbers of 1..25 as number cells, after the draw number and the date.
std::vector<Celula> sorteio(std::size_t linha, std::vector<int>& dezenas, std::mt19937_64& motor) {
    std::shuffle(dezenas.begin(), dezenas.end(), motor);
    std::vector<Celula> celulas{static_cast<double>(linha + 1), std::string("01/01/2020")};
    for (int k = 0; k < BOLAS; ++k) {
        celulas.emplace_back(static_cast<double>(dezenas[static_cast<std::size_t>(k)]));
    }
    return celulas;
}

std::vector<int> um_a_vinte_e_cinco() {
    std::vector<int> dezenas(25);
    std::iota(dezenas.begin(), dezenas.end(), 1);
    return dezenas;
}

// One number cell of any kind.
Celula celula_ruidosa(std::mt19937_64& motor) {
    std::uniform_int_distribution<int> tipo(0, 21);
    std::uniform_int_distribution<int> dezena(1, 25);
    const int d = dezena(motor);
    switch (tipo(motor)) {
    case 0:
        return std::monostate{};
    case 1:
        return std::string(d < 10 ? "0" : "") + std::to_string(d);
    case 2:
        return " " + std::to_string(d) + " ";
    case 3:
        return std::to_string(d) + ".0";
    case 4:
        return std::string("1e1");
    case 5:
        return std::string("abc");
    case 6:
        return std::string();
    case 7:
        return std::string("7,5");
    case 8:
        return d + 0.5;
    case 9:
        return static_cast<double>(d) - 0.1;
    case 10:
        return 0.0;
    case 11:
        return -0.0;
    case 12:
        return 26.0;
    case 13:
        return -static_cast<double>(d);
    case 14:
        return 1e20;
    case 15:
        return std::numeric_limits<double>::infinity();
    case 16:
        return std::numeric_limits<double>::quiet_NaN();
    case 17:
        return std::string("30");
    case 18:
        return std::string("-0");
    default:
        return static_cast<double>(d);
    }
}

} // namespace

TabelaHistorico historico_aleatorio(std::size_t num_linhas, std::uint64_t semente) {
    TabelaHistorico tabela = cabecalho();
    tabela.linhas.reserve(num_linhas);
    std::mt19937_64 motor(semente);
    auto dezenas = um_a_vinte_e_cinco();
    for (std::size_t r = 0; r < num_linhas; ++r) {
        tabela.linhas.push_back(sorteio(r, dezenas, motor));
    }
    return tabela;
}

TabelaHistorico historico_ruidoso(std::size_t num_linhas, std::uint64_t semente) {
    TabelaHistorico tabela = cabecalho();
    tabela.linhas.reserve(num_linhas);
    std::mt19937_64 motor(semente);
    auto dezenas = um_a_vinte_e_cinco();
    std::bernoulli_distribution limpa(0.5);
    std::bernoulli_distribution trocar(0.15);
    std::bernoulli_distribution cortar(0.05);
    std::uniform_int_distribution<std::size_t> bola(2, 2 + BOLAS - 1);
    for (std::size_t r = 0; r < num_linhas; ++r) {
        auto celulas = sorteio(r, dezenas, motor);
        if (!limpa(motor)) {
            for (std::size_t c = 2; c < celulas.size(); ++c) {
                if (trocar(motor)) {
                    celulas[c] = celula_ruidosa(motor);
                }
            }
            // A repeat of one number cell of the row in another.
            if (trocar(motor)) {
                const std::size_t de = bola(motor);
                const std::size_t para = bola(motor);
                celulas[para] = celulas[de];
            }
            if (cortar(motor)) {
                celulas.resize(bola(motor));
            }
        }
        tabela.linhas.push_back(std::move(celulas));
    }
    return tabela;
}

} // namespace quinzola::teste
