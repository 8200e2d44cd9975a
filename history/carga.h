#pragma once

#include "consultas.h"
#include "fonte_resultados.h"
#include "parada.h"
#include "tabela.h"

#include <cstddef>
#include <span>
#include <stop_token>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace quinzola {

SorteiosAnteriores montar_sorteios(const TabelaHistorico& tabela,
                                   const std::vector<std::string>& colunas);

// The checker's lookup: each row's drawn numbers as a mask of the whole values 1..25, and for the
// rare rows that hold whole values outside that range, those values themselves, so the check
// stays exact by value whatever their size. A value takes 8 bytes, at most one per number cell,
// so the cell limit of the reader bounds the whole lookup.
class IndiceConferencia {
public:
    std::vector<Mascara> mascaras;

    // Adds the next row (rows come in order): its mask, and its whole values outside 1..25 in any
    // order and with repeats, which are sorted and kept once.
    void acrescentar(Mascara mascara, std::vector<double>& fora);

    // The rows that hold whole values outside 1..25, in order.
    std::size_t linhas_com_fora_da_faixa() const { return linhas_fora_.size(); }
    std::size_t linha_com_fora_da_faixa(std::size_t i) const { return linhas_fora_[i]; }
    // The i-th such row's values, ascending and distinct.
    std::span<const double> fora_da_faixa(std::size_t i) const {
        const std::size_t inicio = i == 0 ? 0 : fins_[i - 1];
        return std::span<const double>(valores_).subspan(inicio, fins_[i] - inicio);
    }

    friend bool operator==(const IndiceConferencia&, const IndiceConferencia&) = default;

private:
    std::vector<std::size_t> linhas_fora_;
    std::vector<std::size_t> fins_;
    std::vector<double> valores_;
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

// A load ended by a stop request (CargaParada) reports nothing: neither success nor failure.
using ResultadoCarga = std::variant<CargaSucesso, CargaFalha, CargaParada>;

// Counts every numeric reading of the number columns, fraction dropped; the five most frequent
// first, ties broken by the smaller number first.
std::vector<std::string> dezenas_frequentes(const TabelaHistorico& tabela,
                                            const std::vector<std::string>& colunas);

// The work of one load: fetch, detect the columns, sum up, build the lookups. Never throws. Once
// a stop has been requested the outcome is CargaParada, whatever the stage had reached; every
// stage looks at `parada` often enough to end within about 100 ms.
ResultadoCarga carregar_dados(FonteResultados& fonte, const Parada& parada);

// "🔥 Dezenas Frequentes: [20, 10, 25, 11, 13] | Base: 250 concursos"
std::string texto_resumo(const CargaSucesso& sucesso);

} // namespace quinzola
