#include "replylimits.h"

#include <QNetworkReply>
#include <QTimer>

namespace {

const char *const kReasonProperty = "zelkaLimitReason";

void endFor(QNetworkReply *reply, ReplyLimits::Reason reason)
{
    if (ReplyLimits::reasonOf(reply) == ReplyLimits::Reason::None)
        reply->setProperty(kReasonProperty, int(reason));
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
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 received, qint64 total) {
        if ((received > maxBytes || total > maxBytes) && reply->isRunning())
            endFor(reply, Reason::TooLarge);
    });
}

Reason reasonOf(const QNetworkReply *reply)
{
    return Reason(reply->property(kReasonProperty).toInt());
}

} // namespace ReplyLimits
