#pragma once

#include "consultas.h"
#include "fonte_resultados.h"
#include "tabela.h"

#include <cstddef>
#include <stop_token>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace quinzola {

SorteiosAnteriores montar_sorteios(const TabelaHistorico& tabela,
                                   const std::vector<std::string>& colunas);

// The checker's lookup: each row's drawn numbers as a mask of the whole values 1..25, and for the
// rare rows that hold whole values outside that range, those values in canonical decimal form,
// compared exactly so the check stays by value.
struct IndiceConferencia {
    std::vector<Mascara> mascaras;
    // Row and its values outside 1..25, in row order; most histories have none.
    std::vector<std::pair<std::size_t, std::vector<std::string>>> fora_da_faixa;
};

IndiceConferencia montar_indice(const TabelaHistorico& tabela,
                                const std::vector<std::string>& colunas);

struct CargaSucesso {
    TabelaHistorico historico;
    std::vector<std::string> colunas;
    // Up to five whole numbers, most frequent first, in canonical decimal form.
    std::vector<std::string> frequentes;
    std::size_t num_linhas = 0;
    // Built on the worker, so the UI thread only swaps them in.
    SorteiosAnteriores sorteios;
    IndiceConferencia indice;
};

struct CargaFalha {
    std::string mensagem;
};

using ResultadoCarga = std::variant<CargaSucesso, CargaFalha>;

// Counts every numeric reading of the number columns, fraction dropped; the five most frequent
// first, ties broken by the smaller number first.
std::vector<std::string> dezenas_frequentes(const TabelaHistorico& tabela,
                                            const std::vector<std::string>& colunas);

// The work of one load: fetch, detect the columns, sum up, build the lookups. Never throws.
ResultadoCarga carregar_dados(FonteResultados& fonte, std::stop_token parar);

// "🔥 Dezenas Frequentes: [20, 10, 25, 11, 13] | Base: 250 concursos"
std::string texto_resumo(const CargaSucesso& sucesso);

} // namespace quinzola
