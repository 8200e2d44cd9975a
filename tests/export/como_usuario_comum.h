#pragma once

// Permission bits do not stop the administrator, and CI runs as root. A test that depends on them
// starts with COMO_USUARIO_COMUM(): as root, the running case is run again by a copy of this test
// program as the user "nobody" (through setpriv, in a folder that user owns) and its verdict
// becomes this case's verdict; as anyone else the case simply runs.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#ifndef _WIN32
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace apoio {

// Set in the copy that runs as the ordinary user, so it can never start another one.
inline constexpr const char* MARCA_USUARIO_COMUM = "QUINZOLA_TESTE_COMO_USUARIO_COMUM";
// Names, for that copy, the folder root prepared for it; unset when nothing was prepared.
inline constexpr const char* PASTA_PREPARADA = "QUINZOLA_TESTE_PASTA_PREPARADA";

// Run as root before the copy starts: fills the folder (owned by the ordinary user) with what only
// root can make; gets the ordinary user's ids and returns false when it could not.
using PreparoComoRoot = std::function<bool(const QString& pasta, unsigned uid, unsigned gid)>;

#ifndef _WIN32
// Every folder from the root down may be crossed by any user.
inline bool atravessavel_por_todos(const QString& pasta) {
    QString caminho = QFileInfo(pasta).canonicalFilePath();
    if (caminho.isEmpty()) {
        return false;
    }
    while (true) {
        struct stat dados {};
        if (::stat(QFile::encodeName(caminho).constData(), &dados) != 0 ||
            (dados.st_mode & S_IXOTH) == 0) {
            return false;
        }
        if (caminho == "/") {
            return true;
        }
        caminho = QFileInfo(caminho).path();
    }
}
#endif

// True when the case was already decided here (run as the ordinary user, or skipped with the
// reason printed); false when the caller runs the case itself.
inline bool repetir_como_usuario_comum(const char* arquivo, int linha,
                                       const PreparoComoRoot& preparar = {}) {
#ifdef _WIN32
    (void)arquivo;
    (void)linha;
    (void)preparar;
    return false;
#else
    if (::geteuid() != 0) {
        return false;
    }
    if (qEnvironmentVariableIsSet(MARCA_USUARIO_COMUM)) {
        QTest::qFail("setpriv left this copy running as root", arquivo, linha);
        return true;
    }
    const passwd* usuario = ::getpwnam("nobody");
    if (!usuario) {
        QTest::qSkip("running as root and this machine has no user 'nobody' to run as, so "
                     "permission bits cannot be tested",
                     arquivo, linha);
        return true;
    }
    const group* grupo = ::getgrnam("nogroup");
    if (!grupo) {
        grupo = ::getgrnam("nobody");
    }
    const auto uid = usuario->pw_uid;
    const auto gid = grupo ? grupo->gr_gid : usuario->pw_gid;
    const QString setpriv = QStandardPaths::findExecutable("setpriv");
    if (setpriv.isEmpty()) {
        QTest::qFail("running as root and setpriv (util-linux) is missing", arquivo, linha);
        return true;
    }

    // A fresh folder owned by that user, holding a copy of this program and the case's fixtures.
    QString base;
    for (const QString& candidata : {QDir::tempPath(), QStringLiteral("/tmp")}) {
        if (atravessavel_por_todos(candidata)) {
            base = candidata;
            break;
        }
    }
    if (base.isEmpty()) {
        QTest::qFail("no temporary folder that 'nobody' can reach", arquivo, linha);
        return true;
    }
    QTemporaryDir pasta(base + "/quinzola-comum-XXXXXX");
    const QByteArray pasta_nativa = QFile::encodeName(pasta.path());
    const QString copia =
        pasta.filePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    if (!pasta.isValid() || !QFile::copy(QCoreApplication::applicationFilePath(), copia) ||
        ::chown(pasta_nativa.constData(), uid, gid) != 0 ||
        ::chmod(pasta_nativa.constData(), 0700) != 0 ||
        ::chmod(QFile::encodeName(copia).constData(), 0755) != 0) {
        QTest::qFail("could not prepare a folder for 'nobody'", arquivo, linha);
        return true;
    }

    const QString preparada = pasta.filePath("preparada");
    if (preparar) {
        const QByteArray nativa = QFile::encodeName(preparada);
        if (!QDir(pasta.path()).mkdir("preparada") || ::chown(nativa.constData(), uid, gid) != 0 ||
            !preparar(preparada, uid, gid)) {
            QTest::qFail("could not prepare the fixtures for 'nobody'", arquivo, linha);
            return true;
        }
    }

    QString caso = QString::fromLatin1(QTest::currentTestFunction());
    const QString etiqueta = QString::fromUtf8(QTest::currentDataTag());
    if (!etiqueta.isEmpty()) {
        caso += ':' + etiqueta;
    }
    auto ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert("TMPDIR", pasta.path());
    ambiente.insert("HOME", pasta.path());
    ambiente.insert(MARCA_USUARIO_COMUM, "1");
    if (preparar) {
        ambiente.insert(PASTA_PREPARADA, preparada);
    }
    // The sanitizers' suppression files may sit where that user cannot read; it gets copies.
    for (const QString variavel : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        QStringList opcoes = ambiente.value(variavel).split(':', Qt::SkipEmptyParts);
        for (QString& opcao : opcoes) {
            if (opcao.startsWith("suppressions=")) {
                const QString copia_supressoes = pasta.filePath(variavel.toLower() + ".supp");
                QFile::copy(opcao.mid(int(qstrlen("suppressions="))), copia_supressoes);
                ::chmod(QFile::encodeName(copia_supressoes).constData(), 0644);
                opcao = "suppressions=" + copia_supressoes;
            }
        }
        if (!opcoes.isEmpty()) {
            ambiente.insert(variavel, opcoes.join(':'));
        }
    }
    QProcess processo;
    processo.setProcessEnvironment(ambiente);
    processo.setWorkingDirectory(pasta.path());
    processo.setProcessChannelMode(QProcess::MergedChannels);
    processo.start(setpriv, {"--reuid=" + QString::number(uid), "--regid=" + QString::number(gid),
                             "--clear-groups", "--", copia, caso});
    const bool terminou = processo.waitForFinished(120000);
    const QByteArray saida = processo.readAll();
    const QByteArray aprovado =
        "::" + QByteArray(QTest::currentTestFunction()) + '(' + etiqueta.toUtf8() + ')';
    bool passou = false;
    for (const QByteArray& linha_da_saida : saida.split('\n')) {
        passou = passou || (linha_da_saida.startsWith("PASS   : ") &&
                            linha_da_saida.trimmed().endsWith(aprovado));
    }
    const bool ok = terminou && processo.exitStatus() == QProcess::NormalExit &&
                    processo.exitCode() == 0 && passou && saida.contains(" 0 failed, 0 skipped");
    if (!ok) {
        const QByteArray relato = "as 'nobody', " + caso.toUtf8() + " did not pass:\n" + saida;
        QTest::qFail(relato.constData(), arquivo, linha);
        return true;
    }
    qInfo("%s passed as 'nobody' (uid %u)", qPrintable(caso), static_cast<unsigned>(uid));
    return true;
#endif
}

} // namespace apoio

// The same, after `preparar` made, as root, fixtures that only root can make.
#define COMO_USUARIO_COMUM_PREPARANDO(preparar)                                                    \
    do {                                                                                           \
        if (apoio::repetir_como_usuario_comum(__FILE__, __LINE__, preparar)) {                     \
            return;                                                                                \
        }                                                                                          \
    } while (0)

// As root, runs the current case again as an ordinary user and takes its verdict.
#define COMO_USUARIO_COMUM()                                                                       \
    do {                                                                                           \
        if (apoio::repetir_como_usuario_comum(__FILE__, __LINE__)) {                               \
            return;                                                                                \
        }                                                                                          \
    } while (0)
