#pragma once

#include "history/fonte_resultados.h"
#include "history/xlsx/leitor_xlsx.h"

#include <cstddef>
#include <cstdlib>
#include <string_view>
#include <variant>

namespace quinzola::fuzz {

// The program's own limits, so that the fuzzer reaches what a load would: sparse grids near the
// cell limit, parts that inflate to the part limit, millions of elements.
inline constexpr std::size_t MAX_PARTE_FUZZ = MAX_PARTE_DESCOMPRIMIDA;
inline constexpr std::size_t MAX_CELULAS_FUZZ = MAX_CELULAS_PLANILHA;

// Reads the bytes; a failure must be an ErroFonte, and a table must keep its promises.
inline void ler_e_conferir(std::string_view bytes) {
    try {
        TabelaHistorico tabela = ler_planilha(bytes, MAX_PARTE_FUZZ, MAX_CELULAS_FUZZ);
        rotular_por_concurso(tabela);
        for (const auto& linha : tabela.linhas) {
            if (linha.size() != tabela.colunas.size()) {
                std::abort();
            }
        }
        if (!tabela.linhas.empty()) {
            bool vazia = true;
            for (const auto& celula : tabela.linhas.back()) {
                vazia = vazia && std::holds_alternative<std::monostate>(celula);
            }
            if (vazia) {
                std::abort();
            }
        }
        if (tabela.rotulos && tabela.rotulos->size() != tabela.linhas.size()) {
            std::abort();
        }
        (void)detectar_colunas(tabela);
    } catch (const ErroFonte&) {
    }
}

} // namespace quinzola::fuzz
