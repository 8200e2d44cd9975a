#pragma once

// A temporary area of a few kilobytes: a tmpfs mounted in a mount namespace of this test's own
// (with a user namespace of its own when not run as root), so nothing outside the test sees it.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

namespace apoio {

#ifndef _WIN32
namespace interno {

inline bool escrever(const char* caminho, const std::string& texto) {
    const int arquivo = ::open(caminho, O_WRONLY | O_CLOEXEC);
    if (arquivo < 0) {
        return false;
    }
    const bool ok = ::write(arquivo, texto.data(), texto.size()) == ssize_t(texto.size());
    ::close(arquivo);
    return ok;
}

// Once per process: from then on its mounts are its own and leave no trace outside it.
inline bool namespace_proprio(QString& motivo) {
    static int estado = 0; // 0 not tried, 1 done, -1 refused
    static QString recusa;
    if (estado == 0) {
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWNS) != 0) {
            // Not root: a user namespace where this user is itself, as far as files go.
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
                !escrever("/proc/self/setgroups", "deny") ||
                !escrever("/proc/self/uid_map",
                          std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
                !escrever("/proc/self/gid_map",
                          std::to_string(gid) + " " + std::to_string(gid) + " 1")) {
                recusa =
                    QString("no mount namespace could be made: %1").arg(qt_error_string(errno));
            }
        }
        if (recusa.isEmpty() && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            recusa = QString("mounts could not be made private: %1").arg(qt_error_string(errno));
        }
        estado = recusa.isEmpty() ? 1 : -1;
    }
    motivo = recusa;
    return estado == 1;
}

} // namespace interno

class AreaTemporariaPequena {
public:
    // With arquivos, the most files and folders it holds (its root among them) besides.
    explicit AreaTemporariaPequena(std::uint64_t bytes, std::uint64_t arquivos = 0) {
        if (!pasta_.isValid()) {
            motivo_ = "no folder for the mount";
            return;
        }
        if (!interno::namespace_proprio(motivo_)) {
            return;
        }
        std::string opcoes = "size=" + std::to_string(bytes) + ",mode=0700";
        if (arquivos > 0) {
            opcoes += ",nr_inodes=" + std::to_string(arquivos);
        }
        if (::mount("tmpfs", QFile::encodeName(pasta_.path()).constData(), "tmpfs",
                    MS_NOSUID | MS_NODEV, opcoes.c_str()) != 0) {
            motivo_ = QString("tmpfs not mounted: %1").arg(qt_error_string(errno));
            return;
        }
        montada_ = true;
    }
    ~AreaTemporariaPequena() {
        if (montada_) {
            ::umount2(QFile::encodeName(pasta_.path()).constData(), MNT_DETACH);
        }
    }
    AreaTemporariaPequena(const AreaTemporariaPequena&) = delete;
    AreaTemporariaPequena& operator=(const AreaTemporariaPequena&) = delete;

    bool montada() const { return montada_; }
    const QString& motivo() const { return motivo_; }
    QString caminho() const { return pasta_.path(); }

    // Blocks in use: a file removed but still held open by someone keeps its blocks.
    std::uint64_t blocos_usados() const {
        struct statvfs dados {};
        if (::statvfs(QFile::encodeName(pasta_.path()).constData(), &dados) != 0) {
            return UINT64_MAX;
        }
        return std::uint64_t(dados.f_blocks - dados.f_bfree);
    }

private:
    QTemporaryDir pasta_;
    bool montada_ = false;
    QString motivo_;
};
#endif

} // namespace apoio
