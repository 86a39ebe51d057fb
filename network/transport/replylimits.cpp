#include "replylimits.h"

#include <QNetworkReply>
#include <QTimer>

namespace {

const char *const kReasonProperty = "zelkaLimitReason";

void endFor(QNetworkReply *reply, ReplyLimits::Reason reason)
{
    ReplyLimits::markRefused(reply, reason);
    reply->abort();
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
    QObject::connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    timer->start();
}

void armSize(QNetworkReply *reply, qint64 maxBytes)
{
    if (maxBytes <= 0)
        return;
    // The network thread stops reading while this much waits unread: a reader that reads
    // only at the end (the QML picture loader) or a busy thread never has more. Qt stops
    // up to one block short of the bound and then waits for a read, so the bound lies well
    // past the limit, which every arrival passes on its way.
    reply->setReadBufferSize(2 * maxBytes);
    // Looked at on every arrival: progress is reported at most every 100 ms, in which a
    // peer on a fast link sends far more than the limit.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, maxBytes]() {
        if (reply->bytesAvailable() > maxBytes && reply->isRunning())
            endFor(reply, Reason::TooLarge);
    });
    // A length announced past the limit ends the reply before its body comes.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes]() {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes && reply->isRunning())
            endFor(reply, Reason::TooLarge);
    });
    // What was read already counts too.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 received, qint64 total) {
        if ((received > maxBytes || total > maxBytes) && reply->isRunning())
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
