#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <sys/types.h>

// The RTSP test server programs the process `parent` started, from
// /proc/<parent>/task/*/children (any of its threads may have started one) and each one's
// name in /proc/<pid>/stat (the kernel keeps 15 characters of it; a child not yet past
// exec still has its parent's).
inline QList<pid_t> rtspServersOf(qint64 parent)
{
    QList<pid_t> servers;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(parent);
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks + QLatin1Char('/') + task + QStringLiteral("/children"));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &pid : children.readAll().split(' ')) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid.trimmed())));
            if (!pid.trimmed().isEmpty() && stat.open(QIODevice::ReadOnly) && stat.readAll().contains(" (zelka_rtsp_serv) "))
                servers.append(pid_t(pid.trimmed().toInt()));
        }
    }
    return servers;
}
