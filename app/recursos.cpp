#include "app/recursos.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace quinzola {

QString resource_path(const QString& relative_path, const QString& pasta_executavel,
                      const QString& pasta_trabalho) {
    const QFileInfo instalada(QDir(pasta_executavel).filePath(PASTA_RECURSOS_INSTALADA));
    const QString base =
        instalada.isDir() ? instalada.absoluteFilePath() : QDir(pasta_trabalho).absolutePath();
    return QDir::cleanPath(QDir(base).absoluteFilePath(relative_path));
}

QString resource_path(const QString& relative_path) {
    const QString pasta_executavel =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    return resource_path(relative_path, pasta_executavel, QDir::currentPath());
}

} // namespace quinzola
