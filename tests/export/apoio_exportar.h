#pragma once

#include "export/exportar.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace apoio {

// Distinct ascending numbers from 1 to 25, different from bet to bet.
inline std::vector<std::vector<int>> jogos_de_teste(int quantidade, int tamanho,
                                                    unsigned semente = 2024) {
    std::mt19937 gerador(semente);
    std::vector<int> dezenas(25);
    std::iota(dezenas.begin(), dezenas.end(), 1);
    std::vector<std::vector<int>> jogos;
    for (int i = 0; i < quantidade; ++i) {
        std::shuffle(dezenas.begin(), dezenas.end(), gerador);
        std::vector<int> jogo(dezenas.begin(), dezenas.begin() + tamanho);
        std::sort(jogo.begin(), jogo.end());
        jogos.push_back(std::move(jogo));
    }
    return jogos;
}

// Every entry, hidden ones included, so a leftover temporary file cannot hide.
inline QStringList conteudo_da_pasta(const QString& pasta) {
    return QDir(pasta).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

inline QByteArray ler_arquivo(const QString& caminho) {
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        return {};
    }
    return arquivo.readAll();
}

inline bool gravar_arquivo(const QString& caminho, const QByteArray& bytes) {
    QFile arquivo(caminho);
    return arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           arquivo.write(bytes) == bytes.size();
}

// Through UTF-16, as the window does: on Windows a narrow string would be read in the ANSI code
// page and lose every letter outside it.
inline std::filesystem::path caminho(const QString& texto) {
    return std::filesystem::path(texto.toStdU16String());
}

// Runs a save: the reason of the ErroGravacao it throws, or nothing when it succeeds. Any other
// exception goes on and fails the test.
template <typename Acao> std::optional<std::string> falha_de(Acao&& acao) {
    try {
        std::forward<Acao>(acao)();
        return std::nullopt;
    } catch (const quinzola::ErroGravacao& erro) {
        return std::string(erro.what());
    }
}

} // namespace apoio
