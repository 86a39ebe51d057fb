#include "downloadthread.h"

#include "httprequest.h"
#include "limitedaccessmanager.h"
#include "threadhandover.h"

DownloadThread::DownloadThread(QObject *parent)
    : QObject(parent)
    // Downloads arm their own limits (answer limit 0). Only GETs go out on it, so the
    // delivery of changes at the application's end finds nothing to wait for.
    , m_network(new LimitedAccessManager(nullptr, 0))
{
    m_thread.setObjectName(QStringLiteral("Downloads"));
    m_network->moveToThread(&m_thread);
    // The thread ends once the manager, and with it every job, is gone there.
    connect(m_network, SIGNAL(destroyed()), &m_thread, SLOT(quit()), Qt::DirectConnection);
    // Queued to the manager before any job's stop (connected later), so the stops come
    // first there and its deletion after them.
    connect(this, SIGNAL(closing()), m_network, SLOT(deleteLater()), Qt::QueuedConnection);
    ZELKA_HAND_OVER(m_network.data());
    // The thread's last work (the jobs' ends) comes before what the destructor does after
    // the join: named for the thread sanitizer, which cannot see Qt's join.
    connect(&m_thread, &QThread::finished, this, [this]() { ZELKA_HAND_OVER(this); }, Qt::DirectConnection);
    m_thread.start();
}

DownloadThread::~DownloadThread()
{
    if (m_thread.isRunning()) {
        // Queued after every job's start: each running job stops on its own thread (its
        // temporary file removed), then the manager goes there with the jobs and replies.
        emit closing();
        m_thread.wait();
        ZELKA_TAKE_OVER(this);
    }
    // A thread that never ran its loop: joined, what is left goes from here.
    delete m_network.data();
}

// Connected by name across the two threads: Qt then keeps no functor of ours that both
// use, whose hand-over (in Qt's own locking) the thread sanitizer could not see.
void DownloadThread::start(HttpRequest *request, const DownloadOrder &order)
{
    const quint64 id = ++m_lastId;
    m_requests.insert(id, request);
    auto *job = new DownloadJob(order, m_network, id);
    connect(job, SIGNAL(progressed(quint64, qint64, qint64)), this, SLOT(tellProgress(quint64, qint64, qint64)));
    connect(job, SIGNAL(ended(quint64, int, QString, QByteArray)), this, SLOT(tellEnd(quint64, int, QString, QByteArray)));
    // The request is never connected to the job: the job's end, on its thread, would then
    // reach into the request's connections while its owner may delete it.
    connect(request, SIGNAL(stopDownload()), this, SLOT(relayStop()));
    connect(this, SIGNAL(stopping(quint64)), job, SLOT(stopIf(quint64)), Qt::QueuedConnection);
    connect(this, SIGNAL(closing()), job, SLOT(stop()), Qt::QueuedConnection);
    connect(this, SIGNAL(starting()), job, SLOT(start()), Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    job->moveToThread(&m_thread);
    // Not read here again: the download thread may end and delete it from now on.
    ZELKA_HAND_OVER(job);
    emit starting();
}

void DownloadThread::relayStop()
{
    for (auto it = m_requests.cbegin(); it != m_requests.cend(); ++it) {
        if (it.value() == sender())
            emit stopping(it.key());
    }
}

// Told here, on the request's thread, and only while the request lives.
void DownloadThread::tellProgress(quint64 id, qint64 received, qint64 total)
{
    if (HttpRequest *request = m_requests.value(id))
        emit request->downloadProgress(received, total);
}

void DownloadThread::tellEnd(quint64 id, int error, const QString &text, const QByteArray &data)
{
    const QPointer<HttpRequest> request = m_requests.take(id);
    if (!request)
        return;
    request->error = error;
    request->errorString = text;
    request->data = data;
    emit request->finished();
}
