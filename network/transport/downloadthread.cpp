#include "downloadthread.h"

#include "httprequest.h"
#include "limitedaccessmanager.h"
#include "threadhandover.h"

DownloadThread::DownloadThread(QObject *parent)
    : QObject(parent)
    , m_home(new QObject)
{
    m_thread.setObjectName(QStringLiteral("Downloads"));
    m_home->moveToThread(&m_thread);
    m_thread.start();
}

DownloadThread::~DownloadThread()
{
    QPointer<QObject> home(m_home);
    if (m_thread.isRunning()) {
        ZELKA_HAND_OVER(this);
        // Queued after every job's start, so each running job is stopped there, on its
        // own thread; the manager, the jobs and their replies go with the thread's end.
        QMetaObject::invokeMethod(m_home, [this]() {
            ZELKA_TAKE_OVER(this);
            stopAll();
            m_home->deleteLater();
            m_thread.quit();
        }, Qt::QueuedConnection);
        m_thread.wait();
    }
    // Past the application's end a thread no longer runs its deferred deletions: joined,
    // what is left goes from here.
    delete home.data();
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
    job->moveToThread(&m_thread);
    ZELKA_HAND_OVER(job);
    QMetaObject::invokeMethod(job, [this, job]() {
        ZELKA_TAKE_OVER(job);
        job->start(network());
    }, Qt::QueuedConnection);
}

QNetworkAccessManager *DownloadThread::network()
{
    // Downloads arm their own limits (answer limit 0).
    if (!m_network)
        m_network = new LimitedAccessManager(m_home, 0);
    return m_network;
}

void DownloadThread::stopAll()
{
    if (!m_network)
        return;
    const QList<DownloadJob *> jobs = m_network->findChildren<DownloadJob *>(Qt::FindDirectChildrenOnly);
    for (DownloadJob *job : jobs)
        job->stop();
}
