#pragma once

#include "fonte_resultados.h"
#include "tabela.h"

#include <cstddef>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

namespace quinzola {

struct CargaSucesso {
    TabelaHistorico historico;
    std::vector<std::string> colunas;
    // Up to five whole numbers, most frequent first, in canonical decimal form.
    std::vector<std::string> frequentes;
    std::size_t num_linhas = 0;
};

struct CargaFalha {
    std::string mensagem;
};

using ResultadoCarga = std::variant<CargaSucesso, CargaFalha>;

// Counts every numeric reading of the number columns, fraction dropped; the five most frequent
// first, ties broken by the smaller number first.
std::vector<std::string> dezenas_frequentes(const TabelaHistorico& tabela,
                                            const std::vector<std::string>& colunas);

// The work of one load: fetch, detect the columns, sum up. Never throws.
ResultadoCarga carregar_dados(FonteResultados& fonte, std::stop_token parar);

// "🔥 Dezenas Frequentes: [20, 10, 25, 11, 13] | Base: 250 concursos"
std::string texto_resumo(const CargaSucesso& sucesso);

} // namespace quinzola
