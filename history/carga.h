#pragma once

// One load of the history: fetch, detect the number columns, sum them up and build the lookups,
// on a worker thread; its outcome is a value the UI thread installs.

#include "history/fonte_resultados.h"
#include "history/indice_conferencia.h"
#include "history/parada.h"
#include "history/sorteios_anteriores.h"
#include "history/tabela.h"

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

namespace quinzola {

// What one pass over the number cells gives: the summary and the lookups of its two users.
struct ResumoHistorico {
    // Up to five whole numbers, most frequent first, in canonical decimal form: every numeric
    // reading of the number columns counted with its fraction dropped, ties broken by the smaller
    // number first.
    std::vector<std::string> frequentes;
    SorteiosAnteriores sorteios;
    IndiceConferencia indice;
};

// Walks the rows once, looking at `parada` as it goes.
ResumoHistorico resumir_historico(const TabelaHistorico& tabela,
                                  const std::vector<std::string>& colunas,
                                  const Parada& parada = Parada());

struct CargaSucesso {
    TabelaHistorico historico;
    std::vector<std::string> colunas;
    std::vector<std::string> frequentes;
    std::size_t num_linhas = 0;
    // Built on the worker, so the UI thread only swaps them in.
    SorteiosAnteriores sorteios;
    IndiceConferencia indice;
};

// What a load that ran out of memory says, and what any failure that is not an Erro says in place
// of its own text (a library's or a bug's, in English).
namespace textos {
inline constexpr const char* CARGA_SEM_MEMORIA =
    "memória insuficiente para ler o histórico; feche outros programas e tente de novo.";
inline constexpr const char* CARGA_INESPERADA =
    "falha inesperada do programa ao ler o histórico; tente de novo.";
} // namespace textos

struct CargaFalha {
    // Empty only when not even a short text could be made for lack of memory.
    std::string mensagem;
};

// A load ended by a stop request (CargaParada) reports nothing: neither success nor failure.
using ResultadoCarga = std::variant<CargaSucesso, CargaFalha, CargaParada>;

// The work of one load: fetch, detect the columns, sum up, build the lookups. Never throws. Once
// a stop has been requested the outcome is CargaParada, whatever the stage had reached; every
// stage looks at `parada` often enough to end within about 100 ms.
ResultadoCarga carregar_dados(FonteResultados& fonte, const Parada& parada);

} // namespace quinzola
