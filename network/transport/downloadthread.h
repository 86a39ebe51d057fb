#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QThread>

#include "downloadjob.h"

class HttpRequest;
class QNetworkAccessManager;

// Runs record downloads on a thread of their own, with a network access manager (and so
// connections) of their own, so that a body of gigabytes is read and written while the
// window's thread goes on. Lives on the thread of the requests it is handed: there it
// tells each request of its download's progress and end, while the request lives. The
// destructor stops every download still running (their temporary files removed, nothing
// committed) and joins the thread; nothing is told after it.
class DownloadThread : public QObject
{
    Q_OBJECT

public:
    explicit DownloadThread(QObject *parent = nullptr);
    ~DownloadThread() override;

    // Runs `order` for `request`: the request's stopDownload() reaches the download, its
    // downloadProgress() and, once, finished() (error, errorString and data set) tell what
    // it did. `order` is all the download thread sees of the request.
    void start(HttpRequest *request, const DownloadOrder &order);

signals:
    // Reaches every job still there, on the download thread, as the thread closes.
    void closing();
    // Starts the job connected last (each connection fires once).
    void starting();
    // Reaches the job `id` (every job, which looks at the id) on the download thread.
    void stopping(quint64 id);

private slots:
    void relayStop();
    void tellProgress(quint64 id, qint64 received, qint64 total);
    void tellEnd(quint64 id, int error, const QString &text, const QByteArray &data);

private:
    QHash<quint64, QPointer<HttpRequest>> m_requests; // by job, until its end is told
    quint64 m_lastId = 0;
    QThread m_thread;
    // Lives on m_thread: the jobs' parent, and with them their replies and files.
    QPointer<QNetworkAccessManager> m_network;
};
