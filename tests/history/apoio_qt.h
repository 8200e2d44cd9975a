#pragma once

// Small Qt views of table values, so comparisons in the history tests print readably.

#include "history/tabela.h"

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

inline QStringList lista(const std::vector<std::string>& nomes) {
    QStringList saida;
    for (const auto& nome : nomes) {
        saida << QString::fromStdString(nome);
    }
    return saida;
}

inline QString descrever(const quinzola::Celula& celula) {
    if (const auto* numero = std::get_if<double>(&celula)) {
        return QString::number(*numero, 'g', 17);
    }
    if (const auto* texto = std::get_if<std::string>(&celula)) {
        return '"' + QString::fromStdString(*texto) + '"';
    }
    return QStringLiteral("<ausente>");
}
