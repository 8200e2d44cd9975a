#include "gerador.h"

#include <algorithm>
#include <array>
#include <bit>
#include <stdexcept>
#include <string>
#include <unordered_set>

namespace quinzola {

namespace {

constexpr int TOTAL_DEZENAS = 25;
constexpr Mascara TODAS = (Mascara{1} << TOTAL_DEZENAS) - 1;
// Numbers 2, 4, ..., 24 sit on the odd bits.
constexpr Mascara PARES = 0xAAAAAA & TODAS;

constexpr std::array<std::uint8_t, TOTAL_DEZENAS> POSICOES = [] {
    std::array<std::uint8_t, TOTAL_DEZENAS> posicoes{};
    for (int i = 0; i < TOTAL_DEZENAS; ++i) {
        posicoes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    }
    return posicoes;
}();

} // namespace

std::optional<int> ler_quantidade(std::string_view texto) {
    if (texto.empty()) {
        return 1;
    }
    const auto canonico = inteiro_canonico_texto(texto);
    if (!canonico) {
        return std::nullopt;
    }
    if (canonico->front() == '-') {
        return 0;
    }
    // Canonical form has no leading zeros, so more than five digits is past the cap.
    if (canonico->size() > 5) {
        return MAX_TENTATIVAS;
    }
    return std::min(std::stoi(*canonico), MAX_TENTATIVAS);
}

Mascara sortear_candidato(int n_dezenas, MotorAleatorio& motor) {
    if (n_dezenas < 0 || n_dezenas > TOTAL_DEZENAS) {
        throw std::invalid_argument("quantidade de dezenas fora de 0..25");
    }
    // Drawing the smaller side and taking its complement is just as uniform and draws less.
    const bool complemento = n_dezenas > TOTAL_DEZENAS - n_dezenas;
    const int escolhas = complemento ? TOTAL_DEZENAS - n_dezenas : n_dezenas;
    auto posicoes = POSICOES;
    Mascara mascara = 0;
    using Distribuicao = std::uniform_int_distribution<int>;
    Distribuicao distribuicao;
    for (int i = 0; i < escolhas; ++i) {
        const int j = distribuicao(motor, Distribuicao::param_type(i, TOTAL_DEZENAS - 1));
        std::swap(posicoes[static_cast<std::size_t>(i)], posicoes[static_cast<std::size_t>(j)]);
        mascara |= Mascara{1} << posicoes[static_cast<std::size_t>(i)];
    }
    return complemento ? (TODAS & ~mascara) : mascara;
}

Jogo jogo_da_mascara(Mascara mascara) {
    Jogo jogo;
    jogo.reserve(static_cast<std::size_t>(std::popcount(mascara)));
    while (mascara != 0) {
        jogo.push_back(std::countr_zero(mascara) + 1);
        mascara &= mascara - 1;
    }
    return jogo;
}

ResultadoGeracao gerar_jogos(const ParametrosGeracao& parametros,
                             const SorteiosAnteriores& sorteios, MotorAleatorio& motor) {
    if (parametros.n_dezenas < 0 || parametros.n_dezenas > TOTAL_DEZENAS) {
        throw std::invalid_argument("quantidade de dezenas fora de 0..25");
    }
    ResultadoGeracao resultado;
    // Each attempt adds at most one bet.
    const int alvo = std::clamp(parametros.qtd_alvo, 0, MAX_TENTATIVAS);
    const bool filtrar = parametros.apenas_ineditos && parametros.n_dezenas == 15;
    std::unordered_set<Mascara> aceitas;
    aceitas.reserve(static_cast<std::size_t>(alvo));
    resultado.jogos.reserve(static_cast<std::size_t>(alvo));
    while (static_cast<int>(resultado.jogos.size()) < alvo &&
           resultado.tentativas < MAX_TENTATIVAS) {
        ++resultado.tentativas;
        const Mascara candidato = sortear_candidato(parametros.n_dezenas, motor);
        if (std::popcount(candidato & PARES) != parametros.pares_alvo) {
            continue;
        }
        if (filtrar && sorteios.mascaras.contains(candidato)) {
            continue;
        }
        if (!aceitas.insert(candidato).second) {
            continue;
        }
        resultado.jogos.push_back(jogo_da_mascara(candidato));
    }
    return resultado;
}

} // namespace quinzola
