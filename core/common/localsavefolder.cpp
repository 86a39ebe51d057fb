#include "localsavefolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

QString LocalSaveFolder::applicationBase()
{
    return QCoreApplication::applicationDirPath();
}

QString LocalSaveFolder::userBase()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

QString LocalSaveFolder::folder(const QString &relative)
{
    const QString beside = applicationBase() + QLatin1Char('/') + relative;
    if (canHold(beside))
        return beside;
    const QString user = userBase();
    if (user.isEmpty())
        return beside;
    return user + QLatin1Char('/') + relative;
}

// access() asks the system the question that matters: it answers for this process's
// user and refuses a read-only file system to root too, which permission bits alone do not
// tell.
bool LocalSaveFolder::canHold(const QString &path)
{
    if (path.isEmpty())
        return false;
    QString existing = QDir::cleanPath(QDir(path).absolutePath());
    QFileInfo info(existing);
    while (!info.exists() && !info.isSymLink()) {
        const QString parent = info.absolutePath();
        if (parent == existing)
            return false;
        existing = parent;
        info = QFileInfo(existing);
    }
    return info.isDir() && ::access(QFile::encodeName(existing).constData(), W_OK | X_OK) == 0;
}
