#include "downloadthread.h"

#include <QNetworkAccessManager>

#include "httprequest.h"
#include "limitedaccessmanager.h"
#include "threadhandover.h"

DownloadThread::DownloadThread(QObject *parent)
    : QObject(parent)
    // Downloads arm their own limits (answer limit 0). Only GETs go out on it, so the
    // delivery of changes at the application's end finds nothing to wait for.
    , m_network(new LimitedAccessManager(nullptr, 0))
{
    qRegisterMetaType<QNetworkAccessManager *>(); // DownloadJob::start's argument, queued
    m_thread.setObjectName(QStringLiteral("Downloads"));
    m_network->moveToThread(&m_thread);
    // The thread ends once the manager, and with it every job, is gone there.
    connect(m_network, &QObject::destroyed, &m_thread, &QThread::quit, Qt::DirectConnection);
    ZELKA_HAND_OVER(m_network.data());
    m_thread.start();
}

DownloadThread::~DownloadThread()
{
    if (m_thread.isRunning()) {
        // Queued after every job's start: each running job stops on its own thread (its
        // temporary file removed), then the manager goes there with the jobs and replies.
        emit closing();
        QMetaObject::invokeMethod(m_network, "deleteLater", Qt::QueuedConnection);
        m_thread.wait();
    }
    // A thread that never ran its loop: joined, what is left goes from here.
    delete m_network.data();
}

void DownloadThread::start(HttpRequest *request, const DownloadOrder &order)
{
    auto *job = new DownloadJob(order);
    const QPointer<HttpRequest> guard(request);
    // Told here, on the request's thread, and only while the request lives.
    connect(job, &DownloadJob::progressed, this, [guard](qint64 received, qint64 total) {
        if (guard)
            emit guard->downloadProgress(received, total);
    });
    connect(job, &DownloadJob::ended, this, [guard](int error, const QString &text, const QByteArray &data) {
        if (!guard)
            return;
        guard->error = error;
        guard->errorString = text;
        guard->data = data;
        emit guard->finished();
    });
    connect(request, &HttpRequest::stopDownload, job, &DownloadJob::stop, Qt::QueuedConnection);
    connect(this, &DownloadThread::closing, job, &DownloadJob::stop, Qt::QueuedConnection);
    job->moveToThread(&m_thread);
    ZELKA_HAND_OVER(job);
    QMetaObject::invokeMethod(job, "start", Qt::QueuedConnection, Q_ARG(QNetworkAccessManager *, m_network.data()));
}
