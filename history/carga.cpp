#include "history/carga.h"

#include "common/erro.h"
#include "history/contagem.h"
#include "history/regras.h"

#include <cmath>
#include <exception>
#include <new>
#include <utility>

namespace quinzola {

namespace {

// Rows summed up between checks of the stop request; a row is at most 16,384 cells.
constexpr std::size_t LINHAS_POR_VERIFICACAO = 64;

ResultadoCarga falha_da_carga(const Parada& parada) noexcept;
void acrescentar_sorteio(const DezenasDaLinha& dezenas, SorteiosAnteriores& sorteios);
void acrescentar_indice(const DezenasDaLinha& dezenas, IndiceConferencia& indice,
                        std::vector<double>& fora);

} // namespace

ResultadoCarga carregar_dados(FonteResultados& fonte, const Parada& parada) {
    try {
        parada.verificar(EtapaCarga::DOWNLOAD);
        CargaSucesso sucesso;
        sucesso.historico = fonte.buscar_historico(ID_JOGO, parada.token());
        sucesso.colunas = detectar_colunas(sucesso.historico, parada);
        sucesso.num_linhas = sucesso.historico.num_linhas();
        ResumoHistorico resumo = resumir_historico(sucesso.historico, sucesso.colunas, parada);
        sucesso.frequentes = std::move(resumo.frequentes);
        sucesso.sorteios = std::move(resumo.sorteios);
        sucesso.indice = std::move(resumo.indice);
        // A stop asked as the last step ended still wins: the player asked for another load.
        parada.verificar(EtapaCarga::RESUMO);
        return sucesso;
    } catch (...) {
        return falha_da_carga(parada);
    }
}

ResumoHistorico resumir_historico(const TabelaHistorico& tabela,
                                  const std::vector<std::string>& colunas, const Parada& parada) {
    ResumoHistorico resumo;
    ContagemDezenas contagem;
    resumo.indice.reservar(tabela.num_linhas());
    const auto indices = indices_colunas(tabela, colunas, parada);
    // Each row's number cells through the one reader, feeding the summary and both lookups.
    DezenasDaLinha dezenas;
    dezenas.lidas.reserve(indices.size());
    std::vector<double> fora;
    for (std::size_t r = 0; r < tabela.num_linhas(); ++r) {
        if (r % LINHAS_POR_VERIFICACAO == 0) {
            parada.verificar(EtapaCarga::RESUMO);
        }
        ler_dezenas(tabela.linhas[r], indices, dezenas);
        contagem.acrescentar(dezenas);
        acrescentar_sorteio(dezenas, resumo.sorteios);
        acrescentar_indice(dezenas, resumo.indice, fora);
    }
    parada.verificar(EtapaCarga::RESUMO);
    resumo.frequentes = contagem.cinco_mais(parada);
    return resumo;
}

namespace {

void acrescentar_sorteio(const DezenasDaLinha& dezenas, SorteiosAnteriores& sorteios) {
    if (dezenas.exatas) {
        sorteios.mascaras.insert(*dezenas.exatas);
    }
}

// The row's whole values outside 1..25 go to the index as values, not texts.
void acrescentar_indice(const DezenasDaLinha& dezenas, IndiceConferencia& indice,
                        std::vector<double>& fora) {
    fora.clear();
    if (dezenas.inteiras_fora_da_faixa) {
        for (const double valor : dezenas.lidas) {
            // A fraction, infinity or NaN never equals a whole member of a bet.
            if (std::isfinite(valor) && valor == std::trunc(valor) && !dezena_valida(valor)) {
                fora.push_back(valor + 0.0);
            }
        }
    }
    indice.acrescentar(dezenas.sorteadas, fora);
}

// The outcome of a load that threw, from inside its handler. Only an Erro's text is the player's
// to read; a library's or a bug's what() is not. Nothing here may throw: a worker has no one
// above it to catch.
ResultadoCarga falha_da_carga(const Parada& parada) noexcept {
    if (parada.pedida()) {
        return CargaParada{};
    }
    bool sem_memoria = false;
    try {
        throw;
    } catch (const CargaParada&) {
        return CargaParada{};
    } catch (const Erro& erro) {
        try {
            return CargaFalha{erro.what()};
        } catch (...) {
            sem_memoria = true;
        }
    } catch (const std::bad_alloc&) {
        sem_memoria = true;
    } catch (...) {
    }
    // The stage's own memory went with its unwinding, so these short texts are likely to fit;
    // when even they do not, the failure carries no text and the window gives its own.
    try {
        return CargaFalha{sem_memoria ? textos::CARGA_SEM_MEMORIA : textos::CARGA_INESPERADA};
    } catch (...) {
        return CargaFalha{};
    }
}

} // namespace

} // namespace quinzola
