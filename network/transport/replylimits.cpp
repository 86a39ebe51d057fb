#include "replylimits.h"

#include <QNetworkReply>
#include <QMutex>
#include <QTimer>

#include <memory>

#include "boundedhttpreply.h"

namespace {

const char *const kReasonProperty = "zelkaLimitReason";

void endFor(QNetworkReply *reply, ReplyLimits::Reason reason)
{
    ReplyLimits::markRefused(reply, reason);
    reply->abort();
}

// Every size-limited reply's read buffer starts at this; what it grows beyond that comes
// from one pool for the whole process, so that replies nobody reads yet (pictures that
// never end, a busy thread) hold at most the starts plus the pool, however many are out.
constexpr qint64 kStartBytes = 2 * 1024 * 1024;
constexpr qint64 kPoolBytes = 64 * 1024 * 1024;

// What is left of the pool. Replies of the QML picture loader live on its own thread.
// (A basic mutex: replies that die in the static destructors may still give back.)
QBasicMutex poolMutex;
qint64 poolLeft = kPoolBytes;

bool takeFromPool(qint64 bytes)
{
    const QMutexLocker lock(&poolMutex);
    if (bytes > poolLeft)
        return false;
    poolLeft -= bytes;
    return true;
}

void giveToPool(qint64 bytes)
{
    const QMutexLocker lock(&poolMutex);
    poolLeft += bytes;
}

// What one reply took from the pool; given back when it finishes or dies.
struct Growth
{
    qint64 taken = 0;
    ~Growth() { giveBack(); }
    void giveBack()
    {
        giveToPool(taken);
        taken = 0;
    }
};

// Grows the reply's read buffer when what waits unread nears it. A reply the pool cannot
// serve ends as too large (false) rather than waiting: waiting replies would hold their
// part while each waits for another's. The pool is short only while that many bytes truly
// sit unread at once (two answers near the limit, neither finished yet), not because many
// replies are out.
bool growWhenNearlyFull(QNetworkReply *reply, qint64 ceiling, bool tellsFreed, Growth &growth)
{
    const qint64 size = reply->readBufferSize();
    if (size >= ceiling || reply->bytesAvailable() < size - kStartBytes / 2)
        return true;
    // Half again: what a reply holds from the pool stays near what it holds unread, in
    // few steps (each waits for the reading thread to see the last).
    const qint64 grown = qMin(ceiling, size + qMax(kStartBytes, size / 2));
    if (!takeFromPool(grown - size))
        return false;
    growth.taken += grown - size;
    reply->setReadBufferSize(grown);
    // The HTTP reply's network thread, stopped at the old size, looks again only when
    // told that buffer was freed: a reader that reads at the end never tells it.
    if (tellsFreed)
        QMetaObject::invokeMethod(reply, "readBufferFreed", Qt::DirectConnection, Q_ARG(qint64, 0));
    return true;
}

// A HEAD's, 204's or 304's length is that of a body the answer does not carry.
bool lengthIsOfBody(const QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return reply->operation() != QNetworkAccessManager::HeadOperation && status != 204 && status != 304;
}

} // namespace

namespace ReplyLimits {

void armInactivity(QNetworkReply *reply, int milliseconds, Reason reason)
{
    if (milliseconds <= 0)
        return;
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    timer->setInterval(milliseconds);
    QObject::connect(timer, &QTimer::timeout, reply, [reply, reason]() { endFor(reply, reason); });
    auto restart = [timer]() { timer->start(); };
    QObject::connect(reply, &QNetworkReply::downloadProgress, timer, restart);
    if (reason == Reason::TimedOut)
        QObject::connect(reply, &QNetworkReply::uploadProgress, timer, restart);
    // A connection opened or a request sent starts the time anew: a reply that waits for
    // its turn at a connection is not measured by the slowness of those ahead of it.
    QObject::connect(reply, &QNetworkReply::socketStartedConnecting, timer, restart);
    QObject::connect(reply, &QNetworkReply::requestSent, timer, restart);
    QObject::connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    const auto *bounded = qobject_cast<const BoundedHttpReply *>(reply);
    if (!bounded || !bounded->waitsForTurn())
        timer->start();
}

void armSize(QNetworkReply *reply, qint64 maxBytes)
{
    if (maxBytes <= 0)
        return;
    // The network thread reads no further than this while nobody reads the reply (the QML
    // picture loader reads only at the end, a busy thread late). It starts small and grows
    // while the body comes, up to just past the limit, which every arrival passes on its way.
    const qint64 ceiling = maxBytes + kStartBytes;
    reply->setReadBufferSize(kStartBytes);
    auto growth = std::make_shared<Growth>();
    // Only the HTTP reply has the signal; looked up once, not at every growth.
    const bool tellsFreed = reply->metaObject()->indexOfSignal("readBufferFreed(qint64)") >= 0;
    // Looked at on every arrival: progress is reported at most every 100 ms, in which a
    // peer on a fast link sends far more than the limit.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, maxBytes, ceiling, tellsFreed, growth]() {
        if (!reply->isRunning())
            return;
        if (reply->bytesAvailable() > maxBytes || !growWhenNearlyFull(reply, ceiling, tellsFreed, *growth))
            endFor(reply, Reason::TooLarge);
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [growth]() { growth->giveBack(); });
    // A length announced past the limit ends the reply before its body comes.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes]() {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes && reply->isRunning() && lengthIsOfBody(reply))
            endFor(reply, Reason::TooLarge);
    });
    // What was read already counts too.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 received, qint64 total) {
        if ((received > maxBytes || (total > maxBytes && lengthIsOfBody(reply))) && reply->isRunning())
            endFor(reply, Reason::TooLarge);
    });
}

void markRefused(QNetworkReply *reply, Reason reason)
{
    if (reasonOf(reply) == Reason::None)
        reply->setProperty(kReasonProperty, int(reason));
}

Reason reasonOf(const QNetworkReply *reply)
{
    return Reason(reply->property(kReasonProperty).toInt());
}

} // namespace ReplyLimits
