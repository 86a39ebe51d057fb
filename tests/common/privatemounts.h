#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

// File systems a test mounts for itself: a small tmpfs to fill up, a read-only view of a
// folder. Only inside the private mount namespace that tests/common/with-private-mounts.sh
// gives a test (ZELKA_PRIVATE_MOUNTS=1): there nobody else sees them, and they go with the
// process. Each is unmounted again by unmountAll() (or the destructor).
class PrivateMounts
{
public:
    ~PrivateMounts() { unmountAll(); }

    static bool available() { return qgetenv("ZELKA_PRIVATE_MOUNTS") == "1"; }
    QString errorString() const { return m_error; }

    // An empty tmpfs of kilobytes over folder (made when missing).
    bool mountSmallTmpfs(const QString &folder, int kilobytes)
    {
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
        return mountAt("tmpfs", folder, "tmpfs", 0, options.constData());
    }

    // folder, as it is, made read-only (a bind mount over itself, then made read-only):
    // root is refused too, as an ordinary user is by a root-owned installation.
    bool makeReadOnly(const QString &folder)
    {
        if (!mountAt(folder, folder, nullptr, MS_BIND, nullptr))
            return false;
        const QByteArray path = QFile::encodeName(folder);
        if (::mount(nullptr, path.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            m_error = QStringLiteral("read-only remount of %1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        return true;
    }

    // Last mounted first, so that a mount over another goes before it.
    void unmountAll()
    {
        while (!m_mounted.isEmpty()) {
            const QByteArray path = QFile::encodeName(m_mounted.takeLast());
            ::umount2(path.constData(), MNT_DETACH);
        }
    }

private:
    bool mountAt(const QString &source, const QString &folder, const char *type, unsigned long flags,
                 const char *options)
    {
        const QByteArray from = QFile::encodeName(source);
        const QByteArray to = QFile::encodeName(folder);
        if (::mount(from.constData(), to.constData(), type, flags, options) != 0) {
            m_error = QStringLiteral("mount over %1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        m_mounted << folder;
        return true;
    }

    QStringList m_mounted;
    QString m_error;
};
