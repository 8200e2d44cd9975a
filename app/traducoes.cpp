#include "app/traducoes.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace quinzola {

namespace {

// Only the base modules' texts: the program uses no other Qt module with texts of its own.
constexpr const char* TRADUCAO_QT = "qtbase_pt_BR";

} // namespace

QString pasta_traducoes_do_qt() {
#ifdef _WIN32
    return QCoreApplication::applicationDirPath() + QStringLiteral("/translations");
#else
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#endif
}

bool instalar_traducoes_do_qt(QCoreApplication& app) {
    auto tradutor = std::make_unique<QTranslator>();
    if (!tradutor->load(QString::fromLatin1(TRADUCAO_QT), pasta_traducoes_do_qt()) ||
        !QCoreApplication::installTranslator(tradutor.get())) {
        return false;
    }
    // The application keeps it for as long as it lives.
    tradutor.release()->setParent(&app);
    return true;
}

} // namespace quinzola
