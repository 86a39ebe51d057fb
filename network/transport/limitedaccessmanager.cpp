/*
 * Builds the replies of a network access manager held to the client's limits. Each request first
 * has its header names and values checked, and one that fails gets a reply that sends nothing,
 * marked UnsafeHeader. A plain HTTP request goes to a BoundedHttpReply sharing this manager's
 * connection pool, any other to Qt's own stack, and every reply then has the answer size limit
 * armed. A picture is known by the attribute pictureRequest() sets or by a manager that carries
 * only pictures. When the application quits, deliverChanges() runs a local event loop so that
 * requests which change the server can still go out.
 */
#include "limitedaccessmanager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QTimer>
#include <QNetworkReply>

#include <algorithm>

#include "boundedhttpreply.h"
#include "httpconnectionpool.h"
#include "replylimits.h"
#include "secretmask.h"

namespace {

// Set by pictureRequest().
const auto kPictureAttribute = QNetworkRequest::Attribute(QNetworkRequest::User + 1);

// One such byte anywhere in the text is enough to refuse the whole request.
bool breaksHeader(const QByteArray &bytes)
{
    return bytes.contains('\r') || bytes.contains('\n') || bytes.contains('\0');
}

} // namespace

// A negative limit takes kAnswerBytes; 0 stays 0, and armSize() then arms nothing. The connection
// pool is a child of this manager.
LimitedAccessManager::LimitedAccessManager(QObject *parent, qint64 answerLimit, Carries carries)
    : QNetworkAccessManager(parent)
    , m_answerLimit(answerLimit < 0 ? ReplyLimits::kAnswerBytes : answerLimit)
    , m_carries(carries)
    , m_connections(new HttpConnectionPool(this))
{
    // A manager that carries only pictures sets the stall limit for every request, including those
    // that set no timeout of their own.
    if (carries == Carries::Pictures)
        setTransferTimeout(ReplyLimits::kPictureStallMs);
    QCoreApplication *application = QCoreApplication::instance();
    // Connected only when the manager lives on the application's thread, so the lambda runs as
    // aboutToQuit is emitted, while that thread can still run a local loop.
    if (application && application->thread() == thread())
        connect(application, &QCoreApplication::aboutToQuit, this, [this]() { deliverChanges(kDeliverAtQuitMs); });
}

QNetworkRequest LimitedAccessManager::pictureRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setAttribute(kPictureAttribute, true);
    request.setTransferTimeout(ReplyLimits::kPictureStallMs);
    return request;
}

void LimitedAccessManager::deliverChanges(int milliseconds)
{
    // Only direct BoundedHttpReply children count; replies from Qt's own stack are not waited for.
    const auto undelivered = [this]() {
        const QList<BoundedHttpReply *> replies = findChildren<BoundedHttpReply *>(Qt::FindDirectChildrenOnly);
        return std::any_of(replies.cbegin(), replies.cend(),
                           [](const BoundedHttpReply *reply) { return reply->isUndeliveredChange(); });
    };
    if (!undelivered())
        return;
    // No request waits behind answers nobody will read any more.
    m_connections->admitAll();
    // The loop ends on whichever comes first: the 10 ms poll finds nothing undelivered, or the
    // single shot fires. With kDeliverAtQuitMs that is at most about 3 s. User input is held back
    // meanwhile.
    QEventLoop loop;
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [&]() {
        if (!undelivered())
            loop.quit();
    });
    poll.start(10);
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// An empty header list passes.
bool LimitedAccessManager::headersAreSafe(const QNetworkRequest &request)
{
    const QList<QByteArray> names = request.rawHeaderList();
    return std::none_of(names.cbegin(), names.cend(), [&request](const QByteArray &name) {
        return breaksHeader(name) || breaksHeader(request.rawHeader(name));
    });
}

QNetworkReply *LimitedAccessManager::createRequest(Operation operation, const QNetworkRequest &request,
                                                   QIODevice *outgoingData)
{
    if (!headersAreSafe(request)) {
        // The header's value is a secret as often as not (the token): only the address is told.
        qWarning().noquote() << "Request not sent, a header holds a line break:" << SecretMask::url(request.url());
        // A request without an address fails on its own, after the caller has connected
        // to it, and sends nothing.
        QNetworkReply *reply = QNetworkAccessManager::createRequest(operation, QNetworkRequest(), nullptr);
        // The mark makes ReplyOutcome report the unsafe header rather than the error text of an
        // empty address.
        ReplyLimits::markRefused(reply, ReplyLimits::Reason::UnsafeHeader);
        return reply;
    }
    // The picture use of the pool and the stall limit follow from either source of the mark.
    const bool picture = m_carries == Carries::Pictures || request.attribute(kPictureAttribute).toBool();
    // carries() keeps Qt's stack for https, proxies and synchronous requests.
    QNetworkReply *reply = BoundedHttpReply::carries(request, this)
        ? new BoundedHttpReply(m_connections, this, operation, request, outgoingData,
                               picture ? HttpConnectionPool::Use::Picture : HttpConnectionPool::Use::Call)
        : QNetworkAccessManager::createRequest(operation, request, outgoingData);
    // Armed before the event loop starts the reply, so the limit holds from the first byte for
    // both kinds.
    ReplyLimits::armSize(reply, m_answerLimit);
    return reply;
}
