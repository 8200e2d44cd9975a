#include "carga.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>

namespace quinzola {

std::vector<std::string> dezenas_frequentes(const TabelaHistorico& tabela,
                                            const std::vector<std::string>& colunas) {
    const auto indices = indices_colunas(tabela, colunas);
    std::map<double, std::size_t> contagem;
    for (const auto& linha : tabela.linhas) {
        for (const std::size_t c : indices) {
            if (c >= linha.size()) {
                continue;
            }
            const auto valor = leitura_numerica(linha[c]);
            if (valor && std::isfinite(*valor)) {
                ++contagem[std::trunc(*valor) + 0.0];
            }
        }
    }
    std::vector<std::pair<double, std::size_t>> ordem(contagem.begin(), contagem.end());
    // The map is ordered by value, so a stable sort keeps the smaller number first among ties.
    std::stable_sort(ordem.begin(), ordem.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<std::string> frequentes;
    for (std::size_t i = 0; i < ordem.size() && i < 5; ++i) {
        frequentes.push_back(texto_inteiro(ordem[i].first));
    }
    return frequentes;
}

ResultadoCarga carregar_dados(FonteResultados& fonte, std::stop_token parar) {
    try {
        CargaSucesso sucesso;
        sucesso.historico = fonte.buscar_historico(ID_JOGO, parar);
        sucesso.colunas = detectar_colunas(sucesso.historico);
        sucesso.frequentes = dezenas_frequentes(sucesso.historico, sucesso.colunas);
        sucesso.num_linhas = sucesso.historico.num_linhas();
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
