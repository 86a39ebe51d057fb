// Record downloads of the three kinds, each with its table of running downloads.
#include <QDebug>
#include <QDir>

#include "apiquery.h"
#include "downloadfailure.h"
#include "localsavefolder.h"
#include "networkmanager.h"
#include "networkmanager_p.h"
#include "safefilename.h"
#include "secretmask.h"
#include "settings.h"

namespace {

const QString kAlreadyRunning = QStringLiteral("录像正在下载");

} // namespace

QString NetworkManagerPrivate::downloadKey(const QString &title, int id, const QString &period)
{
    QString key = title + QLatin1Char('-') + QString::number(id) + QLatin1Char('-') + period
        + QStringLiteral(".mp4");
    key.replace(QLatin1Char(' '), QLatin1Char('-')).replace(QLatin1Char(':'), QLatin1Char('-'));
    return SafeFileName::fromText(key);
}

QHash<QString, HttpRequest *> &NetworkManagerPrivate::downloadTable(DownloadKind kind)
{
    switch (kind) {
    case DownloadKind::Record:
        return recordDownloads;
    case DownloadKind::DeviceRecord:
        return deviceRecordDownloads;
    case DownloadKind::AlarmRecord:
        break;
    }
    return alarmRecordDownloads;
}

void NetworkManagerPrivate::startDownload(DownloadKind kind, HttpRequest *request, const QString &key,
                                          const QJSValue &progress, const QJSValue &finished)
{
    // An address the server gave that is not on the server: nothing is asked of anyone.
    if (!request) {
        jsCall(finished, false, DownloadFailure::addressRefused());
        return;
    }
    // The key is also the file name, and the three kinds share one folder: the same key
    // running in two tables would have two transfers write one file. It is refused in
    // every table, not only in the kind's own.
    if (recordDownloads.contains(key) || deviceRecordDownloads.contains(key) || alarmRecordDownloads.contains(key)) {
        delete request;
        jsCall(finished, false, kAlreadyRunning);
        return;
    }
    // A folder that cannot hold the file fails the download before anything is asked of
    // the server, and says which folder.
    const QString folder = q->getRecordPath();
    if (!QDir(folder).exists() || !LocalSaveFolder::canHold(folder)) {
        delete request;
        const QString text = DownloadFailure::folderNotWritable(QDir::toNativeSeparators(QDir::cleanPath(folder)));
        qDebug() << "download: the folder cannot be written:" << folder;
        jsCall(finished, false, text);
        return;
    }
    request->type = HttpRequest::Download;
    request->filePath = folder + key;
    if (kind == DownloadKind::AlarmRecord)
        qDebug() << SecretMask::text(request->fullUrl) << request->filePath;
    QObject::connect(request, &HttpRequest::downloadProgress, q, [progress](qlonglong received, qlonglong total) {
        if (progress.isCallable())
            progress.call({QJSValue(double(received)), QJSValue(double(total))});
    });
    downloadTable(kind).insert(key, request);
    send(request, [this, kind, key, finished](HttpRequest *reply) {
        // Out of the table before the page hears of it: a stop from inside the callback
        // then finds nothing and cannot touch the finished file.
        downloadTable(kind).remove(key);
        if (reply->error == 0) {
            jsCall(finished, true, QString());
            return;
        }
        const char *operation = kind == DownloadKind::Record   ? "downloadRecord"
            : kind == DownloadKind::DeviceRecord             ? "downloadDeviceRecord"
                                                              : "downAlarmRecord";
        logFailure(operation, reply);
        // The page shows why, in the client's own words (the server's answer in place of
        // the file is for the log).
        jsCall(finished, false, reply->errorString);
    });
}

void NetworkManagerPrivate::stopDownload(DownloadKind kind, const QString &key)
{
    if (HttpRequest *request = downloadTable(kind).value(key))
        emit request->stopDownload();
}

void NetworkManager::downloadRecord(QString title, int channelId, QString period, QJSValue progressCallback,
                                    QJSValue finishedCallback)
{
    const QUrl url = d->server().url(QStringLiteral("/api/v1/record/download/%1/%2")
                                         .arg(QString::number(channelId), ApiQuery::encode(period)));
    d->startDownload(NetworkManagerPrivate::DownloadKind::Record, NetworkManagerPrivate::requestTo(url),
                     NetworkManagerPrivate::downloadKey(title, channelId, period), progressCallback, finishedCallback);
}

void NetworkManager::stopDownloadRecord(QString title, int channelId, QString period, QJSValue callback)
{
    Q_UNUSED(callback);
    d->stopDownload(NetworkManagerPrivate::DownloadKind::Record,
                    NetworkManagerPrivate::downloadKey(title, channelId, period));
}

void NetworkManager::downloadDeviceRecord(QString url, QString title, int channelId, QString period,
                                          QJSValue progressCallback, QJSValue finishedCallback)
{
    d->startDownload(NetworkManagerPrivate::DownloadKind::DeviceRecord, d->requestToSent(url, "downloadDeviceRecord"),
                     NetworkManagerPrivate::downloadKey(title, channelId, period), progressCallback, finishedCallback);
}

void NetworkManager::stopDownloadDeviceRecord(QString title, int channelId, QString period, QJSValue callback)
{
    Q_UNUSED(callback);
    d->stopDownload(NetworkManagerPrivate::DownloadKind::DeviceRecord,
                    NetworkManagerPrivate::downloadKey(title, channelId, period));
}

void NetworkManager::downAlarmRecord(QString url, QString title, int alarmId, QString period,
                                     QJSValue progressCallback, QJSValue finishedCallback)
{
    d->startDownload(NetworkManagerPrivate::DownloadKind::AlarmRecord, d->requestToSent(url, "downAlarmRecord"),
                     NetworkManagerPrivate::downloadKey(title, alarmId, period), progressCallback, finishedCallback);
}

void NetworkManager::stopDownloadAlarmRecord(QString title, int alarmId, QString period, QJSValue callback)
{
    Q_UNUSED(callback);
    d->stopDownload(NetworkManagerPrivate::DownloadKind::AlarmRecord,
                    NetworkManagerPrivate::downloadKey(title, alarmId, period));
}
