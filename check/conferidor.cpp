#include "conferidor.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace quinzola {

namespace {

constexpr std::string_view TITULO = "--- ANÁLISE DE HISTÓRICO ---\n\n";
constexpr std::string_view SEM_PREMIACOES = "Sem premiações.";
constexpr int MINIMO_DEZENAS = 15;
constexpr int MINIMO_ACERTOS = 11;

bool eh_separador(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == ',';
}

// A canonical whole number within 1..25, or 0.
int dezena_da_faixa(const std::string& canonico) {
    if (canonico.empty() || canonico.size() > 2 || canonico.front() == '-') {
        return 0;
    }
    const int valor =
        canonico.size() == 1 ? canonico[0] - '0' : (canonico[0] - '0') * 10 + (canonico[1] - '0');
    return valor >= 1 && valor <= 25 ? valor : 0;
}

struct Aposta {
    std::uint32_t mascara = 0;
    // Sorted and distinct; members outside 1..25 compared as exact canonical text.
    std::vector<std::string> outros;
};

std::optional<Aposta> ler_aposta(std::string_view entrada) {
    Aposta aposta;
    std::size_t i = 0;
    while (true) {
        while (i < entrada.size() && eh_separador(entrada[i])) {
            ++i;
        }
        if (i == entrada.size()) {
            break;
        }
        const std::size_t inicio = i;
        while (i < entrada.size() && !eh_separador(entrada[i])) {
            ++i;
        }
        auto canonico = inteiro_canonico_texto(entrada.substr(inicio, i - inicio));
        if (!canonico) {
            return std::nullopt;
        }
        if (const int dezena = dezena_da_faixa(*canonico)) {
            aposta.mascara |= std::uint32_t{1} << (dezena - 1);
        } else {
            aposta.outros.push_back(std::move(*canonico));
        }
    }
    std::sort(aposta.outros.begin(), aposta.outros.end());
    aposta.outros.erase(std::unique(aposta.outros.begin(), aposta.outros.end()),
                        aposta.outros.end());
    const auto distintos =
        static_cast<std::size_t>(std::popcount(aposta.mascara)) + aposta.outros.size();
    if (distintos < MINIMO_DEZENAS) {
        return std::nullopt;
    }
    return aposta;
}

} // namespace

IndiceConferencia montar_indice(const TabelaHistorico& tabela,
                                const std::vector<std::string>& colunas) {
    IndiceConferencia indice;
    const auto indices = indices_colunas(tabela, colunas);
    indice.linhas.resize(tabela.num_linhas());
    for (std::size_t r = 0; r < tabela.num_linhas(); ++r) {
        const auto& celulas = tabela.linhas[r];
        auto& linha = indice.linhas[r];
        for (const std::size_t c : indices) {
            if (c >= celulas.size()) {
                continue;
            }
            const auto valor = leitura_numerica(celulas[c]);
            // A fraction, infinity or NaN never equals a whole member of a bet.
            if (!valor || !std::isfinite(*valor) || *valor != std::trunc(*valor)) {
                continue;
            }
            if (*valor >= 1.0 && *valor <= 25.0) {
                linha.mascara |= std::uint32_t{1} << (static_cast<int>(*valor) - 1);
                continue;
            }
            auto texto = texto_inteiro(*valor);
            if (std::find(linha.fora_da_faixa.begin(), linha.fora_da_faixa.end(), texto) ==
                linha.fora_da_faixa.end()) {
                linha.fora_da_faixa.push_back(std::move(texto));
            }
        }
    }
    return indice;
}

std::optional<std::string> conferir_jogo(std::string_view entrada, const TabelaHistorico& tabela,
                                         const IndiceConferencia& indice) {
    const auto aposta = ler_aposta(entrada);
    if (!aposta) {
        return std::nullopt;
    }
    // An index of another table cannot name this one's draws.
    if (indice.linhas.size() != tabela.num_linhas()) {
        return std::nullopt;
    }
    std::vector<int> acertos(indice.linhas.size());
    std::size_t premiadas = 0;
    for (std::size_t r = 0; r < indice.linhas.size(); ++r) {
        const auto& linha = indice.linhas[r];
        int n = std::popcount(linha.mascara & aposta->mascara);
        for (const auto& texto : linha.fora_da_faixa) {
            if (std::binary_search(aposta->outros.begin(), aposta->outros.end(), texto)) {
                ++n;
            }
        }
        acertos[r] = n;
        premiadas += n >= MINIMO_ACERTOS ? 1 : 0;
    }
    std::string saida(TITULO);
    // Sized once: with every draw listed the text runs to a hundred kilobytes.
    saida.reserve(TITULO.size() + SEM_PREMIACOES.size() + premiadas * 32);
    bool achou = false;
    for (std::size_t r = 0; r < indice.linhas.size(); ++r) {
        if (acertos[r] < MINIMO_ACERTOS) {
            continue;
        }
        const auto concurso = numero_concurso_inteiro(tabela, r);
        if (!concurso) {
            return std::nullopt;
        }
        if (achou) {
            saida += '\n';
        }
        saida += "Concurso ";
        saida += *concurso;
        saida += ": ";
        saida += std::to_string(acertos[r]);
        saida += " ACERTOS";
        achou = true;
    }
    if (!achou) {
        saida += SEM_PREMIACOES;
    }
    return saida;
}

} // namespace quinzola
