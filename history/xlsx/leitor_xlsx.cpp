// The reader's entry: the package, its parts in the order they are needed, and the labels.
// Each step lives in its own file: xlsx_pacote (the zip), xlsx_relacoes (which parts),
// xlsx_celulas (shared strings and cell values), xlsx_tabela (the sheet into the table), all
// over xlsx_xml (one pass over each part, no tree).

#include "history/xlsx/leitor_xlsx.h"

#include "history/fonte_resultados.h"
#include "xlsx_celulas.h"
#include "xlsx_comum.h"
#include "xlsx_pacote.h"
#include "xlsx_relacoes.h"
#include "xlsx_tabela.h"
#include "xlsx_textos.h"

#include <cmath>
#include <new>
#include <optional>
#include <stdexcept>
#include <utility>

namespace quinzola {

namespace {

// When `dono` is given, `bytes` views it, and it is emptied once the parts are out of the package.
TabelaHistorico ler(std::string_view bytes, std::string* dono, std::size_t max_parte,
                    std::size_t max_celulas, const Parada& parada) {
    try {
        xlsx::TextosCompartilhados textos;
        std::string nome_folha;
        xlsx::Parte texto_folha;
        {
            xlsx::Pacote pacote(bytes);
            xlsx::PartesDoLivro partes = xlsx::localizar_partes(pacote, max_parte, parada);
            if (auto texto = pacote.ler(partes.textos, max_parte, parada)) {
                textos = xlsx::ler_textos_compartilhados(std::move(*texto), partes.textos, parada);
            }
            auto folha = pacote.ler(partes.folha, max_parte, parada);
            if (!folha) {
                xlsx::invalida(xlsx::textos::parte_ausente(partes.folha));
            }
            texto_folha = std::move(*folha);
            nome_folha = std::move(partes.folha);
        }
        if (dono != nullptr) {
            // The table is the biggest thing a read builds; the answer need not sit beside it.
            std::string().swap(*dono);
        }
        return xlsx::montar_tabela(std::move(texto_folha), nome_folha, textos, max_celulas,
                                   max_parte, parada);
    } catch (const std::length_error&) {
        // A size no memory could hold is out of memory too, which the load names as such and
        // tells the player what to do about.
        throw std::bad_alloc();
    }
}

} // namespace

TabelaHistorico ler_planilha(std::string_view bytes, std::size_t max_parte, std::size_t max_celulas,
                             const Parada& parada) {
    return ler(bytes, nullptr, max_parte, max_celulas, parada);
}

TabelaHistorico ler_planilha_liberando(std::string&& bytes, std::size_t max_parte,
                                       std::size_t max_celulas, const Parada& parada) {
    std::string dono = std::move(bytes);
    return ler(dono, &dono, max_parte, max_celulas, parada);
}

TabelaHistorico historico_da_planilha(std::string&& bytes, const Parada& parada) {
    TabelaHistorico tabela = ler_planilha_liberando(std::move(bytes), MAX_PARTE_DESCOMPRIMIDA,
                                                    MAX_CELULAS_PLANILHA, parada);
    rotular_por_concurso(tabela);
    return tabela;
}

void rotular_por_concurso(TabelaHistorico& tabela) {
    tabela.rotulos.reset();
    std::optional<std::size_t> coluna;
    for (std::size_t i = 0; i < tabela.colunas.size(); ++i) {
        if (xlsx::iguais_sem_caixa(tabela.colunas[i], COLUNA_CONCURSO)) {
            if (coluna) {
                return;
            }
            coluna = i;
        }
    }
    if (!coluna) {
        return;
    }
    std::vector<long long> rotulos;
    rotulos.reserve(tabela.linhas.size());
    // 2^63: the first double past long long's range.
    constexpr double LIMITE = 9223372036854775808.0;
    for (const auto& linha : tabela.linhas) {
        const double* numero =
            *coluna < linha.size() ? std::get_if<double>(&linha[*coluna]) : nullptr;
        if (numero == nullptr || !std::isfinite(*numero) || std::trunc(*numero) != *numero ||
            *numero < -LIMITE || *numero >= LIMITE) {
            return;
        }
        rotulos.push_back(static_cast<long long>(*numero));
    }
    tabela.rotulos = std::move(rotulos);
}

} // namespace quinzola
