/*
 * A QNetworkReply that carries plain HTTP itself, on the caller's thread, over a connection from
 * HttpConnectionPool; its state sits in BoundedHttpReplyPrivate. The constructor records the
 * server, the verb and the whole upload, then queues start() so that callers connect and arm their
 * limits first. Reads are served from the private body buffer, and each read or buffer-size change
 * queues another processing step so that more is taken from the socket. abort() and close() both
 * end it as canceled, and destruction drops the socket and gives back its turn.
 */
#include "boundedhttpreply_p.h"

#include <QNetworkProxy>
#include <QTimer>

#include <cstring>

namespace {

QString serverOf(const QUrl &url)
{
    // A URL without a port takes 80, so a host "a" with or without ":80" names the same server
    // "a:80".
    return url.host() + QLatin1Char(':') + QString::number(url.port(80));
}

} // namespace

BoundedHttpReply::BoundedHttpReply(HttpConnectionPool *pool, QNetworkAccessManager *manager,
                                   QNetworkAccessManager::Operation operation, const QNetworkRequest &request,
                                   QIODevice *outgoingData, HttpConnectionPool::Use use)
    : QNetworkReply(manager)
    , d(std::make_unique<BoundedHttpReplyPrivate>(this))
{
    d->pool = pool;
    d->use = use;
    d->manager = manager;
    d->server = serverOf(request.url());
    d->verb = HttpWireText::verbOf(operation, request);
    // The client's bodies are built in memory (JSON, a form): taken whole now, while the
    // caller's device surely lives.
    if (outgoingData)
        d->upload = outgoingData->readAll();
    setRequest(request);
    setUrl(request.url());
    setOperation(operation);
    // Unbuffered: QIODevice keeps no copy of its own, and readData() serves straight from the
    // private body.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);

    d->transferTimer = new QTimer(this);
    d->transferTimer->setSingleShot(true);
    // The request's own timeout wins over the manager's; a negative value is clamped to 0.
    const int timeout = request.transferTimeout() > 0 ? request.transferTimeout() : manager->transferTimeout();
    d->transferTimer->setInterval(qMax(0, timeout));
    connect(d->transferTimer, &QTimer::timeout, this, &BoundedHttpReply::abort);

    // Started from the event loop, as Qt's own reply: the caller connects and sets its
    // limits first, and nothing is read before that.
    QMetaObject::invokeMethod(this, [this]() { d->start(); }, Qt::QueuedConnection);
}

BoundedHttpReply::~BoundedHttpReply()
{
    // The socket is dropped before the turn is given back, so a reply destroyed mid-exchange
    // leaves nothing behind at the pool.
    d->dropSocket();
    d->releaseTurn(nullptr);
}

bool BoundedHttpReply::carries(const QNetworkRequest &request, const QNetworkAccessManager *manager)
{
    const QUrl url = request.url();
    // Only http with a host; https and every other scheme stay with Qt.
    if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0 || url.host().isEmpty())
        return false;
    if (request.attribute(QNetworkRequest::SynchronousRequestAttribute).toBool())
        return false;
    // A proxy is Qt's own stack's business.
    const QNetworkProxy proxy = manager->proxy().type() == QNetworkProxy::DefaultProxy ? QNetworkProxy::applicationProxy()
                                                                                        : manager->proxy();
    // A proxy factory or any explicit proxy hands the request to Qt. A default proxy falls back to
    // the application proxy.
    return !manager->proxyFactory()
        && (proxy.type() == QNetworkProxy::NoProxy || proxy.type() == QNetworkProxy::DefaultProxy);
}

bool BoundedHttpReply::isUndeliveredChange() const
{
    // A change counts as delivered once the head and upload are fully written. Example: head 200
    // bytes, upload 50, written 240 is still undelivered; at 250 it is delivered. An unknown head
    // size (negative) always counts as undelivered.
    return !d->done() && d->verb != "GET" && d->verb != "HEAD" && (d->headSize < 0 || d->written < d->headSize + d->upload.size());
}

bool BoundedHttpReply::waitsForTurn() const
{
    return !d->done() && !d->holdsTurn;
}

void BoundedHttpReply::abort()
{
    // A finished reply ignores a late timer or limit, so its outcome is not overwritten.
    if (d->done())
        return;
    close();
}

void BoundedHttpReply::close()
{
    QNetworkReply::close();
    // A limit's reason marked before this call is kept, so ReplyOutcome reports the limit rather
    // than the cancel.
    d->fail(OperationCanceledError, QStringLiteral("Operation canceled"));
}

qint64 BoundedHttpReply::bytesAvailable() const
{
    // Unread body bytes plus whatever QNetworkReply holds; this sum is what armSize() compares
    // with the limit.
    return d->unread() + QNetworkReply::bytesAvailable();
}

void BoundedHttpReply::setReadBufferSize(qint64 size)
{
    QNetworkReply::setReadBufferSize(size);
    // A larger buffer lets processing go on reading the socket.
    d->queueProcess();
}

qint64 BoundedHttpReply::readData(char *data, qint64 maxSize)
{
    // Example: a body of 100 bytes, 60 already read, maxSize 64 gives count 40. Returning -1 only
    // when done and empty marks the end; 0 means more may come.
    const qint64 count = qMin(maxSize, d->unread());
    if (count <= 0)
        return d->done() ? -1 : 0;
    std::memcpy(data, d->body.constData() + d->bodyRead, size_t(count));
    d->bodyRead += count;
    if (d->unread() == 0) {
        // A fully read body is dropped and the offset reset, so the buffer does not keep growing.
        d->body.clear();
        d->bodyRead = 0;
    }
    d->queueProcess(); // room again for what waits in the socket
    return count;
}
