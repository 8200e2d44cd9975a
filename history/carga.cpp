#include "carga.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <map>

namespace quinzola {

namespace {

// Counts of the whole parts of the readings; the usual 1..25 kept apart from a map for the rest.
struct Contagem {
    std::array<std::size_t, 26> na_faixa{};
    std::map<double, std::size_t> outras;

    void acrescentar(const DezenasDaLinha& dezenas) {
        for (const double valor : dezenas.lidas) {
            if (!std::isfinite(valor)) {
                continue;
            }
            // Adding zero turns -0.0 into 0.0.
            const double inteiro = std::trunc(valor) + 0.0;
            if (inteiro >= 1.0 && inteiro <= 25.0) {
                ++na_faixa[static_cast<std::size_t>(inteiro)];
            } else {
                ++outras[inteiro];
            }
        }
    }

    std::vector<std::string> cinco_mais() const {
        std::vector<std::pair<double, std::size_t>> ordem(outras.begin(), outras.end());
        for (std::size_t k = 1; k < na_faixa.size(); ++k) {
            if (na_faixa[k] > 0) {
                ordem.emplace_back(static_cast<double>(k), na_faixa[k]);
            }
        }
        std::sort(ordem.begin(), ordem.end(), [](const auto& a, const auto& b) {
            return a.second != b.second ? a.second > b.second : a.first < b.first;
        });
        std::vector<std::string> frequentes;
        for (std::size_t i = 0; i < ordem.size() && i < 5; ++i) {
            frequentes.push_back(texto_inteiro(ordem[i].first));
        }
        return frequentes;
    }
};

void acrescentar_sorteio(const DezenasDaLinha& dezenas, SorteiosAnteriores& sorteios) {
    if (dezenas.exatas) {
        sorteios.mascaras.insert(*dezenas.exatas);
    }
}

void acrescentar_indice(const DezenasDaLinha& dezenas, std::size_t linha,
                        IndiceConferencia& indice) {
    indice.mascaras.push_back(dezenas.sorteadas);
    if (!dezenas.inteiras_fora_da_faixa) {
        return;
    }
    std::vector<std::string> fora;
    for (const double valor : dezenas.lidas) {
        // A fraction, infinity or NaN never equals a whole member of a bet.
        if (!std::isfinite(valor) || valor != std::trunc(valor) ||
            (valor >= 1.0 && valor <= 25.0)) {
            continue;
        }
        auto texto = texto_inteiro(valor);
        if (std::find(fora.begin(), fora.end(), texto) == fora.end()) {
            fora.push_back(std::move(texto));
        }
    }
    indice.fora_da_faixa.emplace_back(linha, std::move(fora));
}

// Walks the rows once, reading each row's number cells through the one reader.
template <typename Acao>
void percorrer(const TabelaHistorico& tabela, const std::vector<std::string>& colunas,
               Acao&& acao) {
    const auto indices = indices_colunas(tabela, colunas);
    DezenasDaLinha dezenas;
    dezenas.lidas.reserve(indices.size());
    for (std::size_t r = 0; r < tabela.num_linhas(); ++r) {
        ler_dezenas(tabela.linhas[r], indices, dezenas);
        acao(dezenas, r);
    }
}

} // namespace

std::vector<std::string> dezenas_frequentes(const TabelaHistorico& tabela,
                                            const std::vector<std::string>& colunas) {
    Contagem contagem;
    percorrer(tabela, colunas,
              [&](const DezenasDaLinha& dezenas, std::size_t) { contagem.acrescentar(dezenas); });
    return contagem.cinco_mais();
}

SorteiosAnteriores montar_sorteios(const TabelaHistorico& tabela,
                                   const std::vector<std::string>& colunas) {
    SorteiosAnteriores sorteios;
    sorteios.mascaras.reserve(tabela.num_linhas());
    percorrer(tabela, colunas, [&](const DezenasDaLinha& dezenas, std::size_t) {
        acrescentar_sorteio(dezenas, sorteios);
    });
    return sorteios;
}

IndiceConferencia montar_indice(const TabelaHistorico& tabela,
                                const std::vector<std::string>& colunas) {
    IndiceConferencia indice;
    indice.mascaras.reserve(tabela.num_linhas());
    percorrer(tabela, colunas, [&](const DezenasDaLinha& dezenas, std::size_t linha) {
        acrescentar_indice(dezenas, linha, indice);
    });
    return indice;
}

ResultadoCarga carregar_dados(FonteResultados& fonte, std::stop_token parar) {
    try {
        CargaSucesso sucesso;
        sucesso.historico = fonte.buscar_historico(ID_JOGO, parar);
        sucesso.colunas = detectar_colunas(sucesso.historico);
        sucesso.num_linhas = sucesso.historico.num_linhas();
        // One pass feeds the summary and both lookups.
        Contagem contagem;
        sucesso.sorteios.mascaras.reserve(sucesso.num_linhas);
        sucesso.indice.mascaras.reserve(sucesso.num_linhas);
        percorrer(sucesso.historico, sucesso.colunas,
                  [&](const DezenasDaLinha& dezenas, std::size_t linha) {
                      contagem.acrescentar(dezenas);
                      acrescentar_sorteio(dezenas, sucesso.sorteios);
                      acrescentar_indice(dezenas, linha, sucesso.indice);
                  });
        sucesso.frequentes = contagem.cinco_mais();
        return sucesso;
    } catch (const std::exception& e) {
        return CargaFalha{e.what()};
    } catch (...) {
        return CargaFalha{"falha desconhecida"};
    }
}

std::string texto_resumo(const CargaSucesso& sucesso) {
    std::string texto = "\U0001F525 Dezenas Frequentes: [";
    for (std::size_t i = 0; i < sucesso.frequentes.size(); ++i) {
        if (i > 0) {
            texto += ", ";
        }
        texto += sucesso.frequentes[i];
    }
    texto += "] | Base: " + std::to_string(sucesso.num_linhas) + " concursos";
    return texto;
}

} // namespace quinzola
