/*
 * Turns an ended reply into the code and text its caller sees. A reason set by ReplyLimits comes
 * first, mapped to a Qt error or to one of HttpRequest's own codes, and only an unmarked reply
 * falls back to the network layer's error.
 */
#include "replyoutcome.h"

#include <QNetworkReply>

#include "downloadfailure.h"
#include "httprequest.h"
#include "replylimits.h"
#include "secretmask.h"

namespace ReplyOutcome {

int errorCodeOf(const QNetworkReply *reply)
{
    switch (ReplyLimits::reasonOf(reply)) {
    // A time-out from the inactivity limit reads the same as the network layer's own.
    case ReplyLimits::Reason::TimedOut:
        return QNetworkReply::TimeoutError;
    case ReplyLimits::Reason::Stalled:
        return HttpRequest::DownloadStalled;
    case ReplyLimits::Reason::TooLarge:
        return HttpRequest::AnswerTooLarge;
    case ReplyLimits::Reason::UnsafeHeader:
        return QNetworkReply::ProtocolInvalidOperationError;
    case ReplyLimits::Reason::None:
        break;
    }
    return reply->error();
}

QString errorTextOf(const QNetworkReply *reply)
{
    switch (ReplyLimits::reasonOf(reply)) {
    case ReplyLimits::Reason::TimedOut:
        return QStringLiteral("请求超时.");
    case ReplyLimits::Reason::Stalled:
        return DownloadFailure::stalled();
    case ReplyLimits::Reason::TooLarge:
        return QStringLiteral("服务器应答过大.");
    case ReplyLimits::Reason::UnsafeHeader:
        return QStringLiteral("请求头含有换行符, 未发送.");
    case ReplyLimits::Reason::None:
        break;
    }
    // Both addresses are masked, because after a redirect the reply's address can differ from the
    // request's.
    return SecretMask::text(reply->errorString(), {reply->url(), reply->request().url()});
}

} // namespace ReplyOutcome
