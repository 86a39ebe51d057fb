/*
 * Sends the client's HTTP requests on one shared network access manager and hands record downloads
 * to a separate download thread. HttpManagerPrivate holds the state they share: the queue and the
 * request in flight, the token, the digest state, the limits and the download thread. request()
 * answers asynchronously through each request's finished(). requestQueue() carries out one queued
 * request at a time. requestAuth() blocks in a nested event loop and answers one authentication
 * challenge per call. initialize() must run before any other member, since each of them
 * dereferences d.
 */
#include "httpmanager.h"

#include <QDebug>
#include <QEventLoop>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPointer>

#include <memory>

#include "digeststate.h"
#include "downloadthread.h"
#include "httprequest.h"
#include "limitedaccessmanager.h"
#include "replylimits.h"
#include "replyoutcome.h"
#include "secretmask.h"
#include "serveraddress.h"

namespace {

const QString kUnsupportedKind = QStringLiteral("不支持的请求类型.");

// Sets the outcome and tells it; the request's data is left as it was.
void finishWith(HttpRequest *request, int error, const QString &text)
{
    request->error = error;
    request->errorString = text;
    emit request->finished();
}

// Every data type but Xml is sent as JSON, MultiPart included, though send() never asks for that
// one.
QByteArray contentTypeOf(HttpRequest::DataType type)
{
    return type == HttpRequest::Xml ? QByteArrayLiteral("text/xml; charset=utf-8")
                                    : QByteArrayLiteral("application/json; charset=utf-8");
}

} // namespace

// Holds the state behind HttpManager. Only the token is read and written under the mutex; every
// other member is used without it.
class HttpManagerPrivate
{
public:
    explicit HttpManagerPrivate(HttpManager *owner)
        : q(owner)
    {
    }

    QUrl urlOf(const HttpRequest *request) const;
    void addTokenHeader(QNetworkRequest &networkRequest, const HttpRequest *request) const;
    QNetworkReply *send(HttpRequest *request);
    void wireApiReply(HttpRequest *request, QNetworkReply *reply);
    void startDownload(HttpRequest *request);
    void processNextRequest();
    QNetworkReply *sendAuthenticated(HttpRequest *request, const QByteArray &method, const QByteArray &authorization);
    void waitFor(QNetworkReply *reply);
    void answerChallenge(HttpRequest *request, QNetworkReply *reply, const QByteArray &method,
                         const QString &username, const QString &password);
    void sendBasic(HttpRequest *request, const QByteArray &method, const QString &username, const QString &password);

    HttpManager *q;
    mutable QMutex mutex;
    QNetworkAccessManager *networkManager = nullptr;
    QList<QPointer<HttpRequest>> queue;
    const HttpRequest *inFlight = nullptr; // the queued request being carried out
    QString basePath;
    QString token;
    DigestState digest;
    int requestTimeoutMs = HttpManager::DefaultRequestTimeoutMs;
    int downloadStallTimeoutMs = HttpManager::DefaultDownloadStallTimeoutMs;
    qint64 answerLimitBytes = HttpManager::DefaultAnswerLimitBytes;
    std::unique_ptr<DownloadThread> downloads; // made with the first download
};

// A full URL wins over host, port and path. Otherwise a base path "/api" and a path "login" give
// "/api/login" under ServerAddress's host and port.
QUrl HttpManagerPrivate::urlOf(const HttpRequest *request) const
{
    if (!request->fullUrl.isEmpty())
        return QUrl(request->fullUrl, QUrl::TolerantMode);
    return ServerAddress(request->host, QString::number(request->port)).url(basePath + QLatin1Char('/') + request->path);
}

void HttpManagerPrivate::addTokenHeader(QNetworkRequest &networkRequest, const HttpRequest *request) const
{
    // A request with its own token never falls back to the shared one: if its own token is empty,
    // no token header is sent at all.
    const QString value = request->useOwnToken ? request->token : q->token();
    if (!value.isEmpty())
        networkRequest.setRawHeader("token", value.toLatin1());
}

// GET and the POSTs; null for the kinds this path cannot send.
QNetworkReply *HttpManagerPrivate::send(HttpRequest *request)
{
    QNetworkRequest networkRequest(urlOf(request));
    addTokenHeader(networkRequest, request);
    if (request->type == HttpRequest::Get)
        return networkManager->get(networkRequest);
    if (request->type != HttpRequest::Post)
        return nullptr;
    // The request's own multipart is posted, typed as form data; the request must outlive the
    // reply.
    if (request->dataType == HttpRequest::MultiPart) {
        request->multiPart.setContentType(QHttpMultiPart::FormDataType);
        return networkManager->post(networkRequest, &request->multiPart);
    }
    // Length and type are set from the body as it stands now.
    networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, contentTypeOf(request->dataType));
    networkRequest.setHeader(QNetworkRequest::ContentLengthHeader, request->body.size());
    return networkManager->post(networkRequest, request->body);
}

void HttpManagerPrivate::wireApiReply(HttpRequest *request, QNetworkReply *reply)
{
    // An abort ends the reply and deletes it later; finished still comes and finds the reply
    // closed.
    QObject::connect(request, &HttpRequest::abort, reply, &QNetworkReply::abort);
    QObject::connect(request, &HttpRequest::abort, reply, &QObject::deleteLater);
    QObject::connect(reply, &QNetworkReply::downloadProgress, request, &HttpRequest::downloadProgress);
    ReplyLimits::armInactivity(reply, requestTimeoutMs, ReplyLimits::Reason::TimedOut);
    ReplyLimits::armSize(reply, answerLimitBytes);
    // The request may be deleted before the reply ends; the guard lets the finish handler skip it.
    QPointer<HttpRequest> guard(request);
    QObject::connect(reply, &QNetworkReply::finished, reply, [guard, reply]() {
        reply->deleteLater();
        if (!guard)
            return;
        // An aborted reply (time limit, stop) is closed: nothing to read.
        guard->data = reply->isOpen() ? reply->readAll() : QByteArray();
        finishWith(guard, ReplyOutcome::errorCodeOf(reply), ReplyOutcome::errorTextOf(reply));
    });
}

void HttpManagerPrivate::startDownload(HttpRequest *request)
{
    if (!downloads)
        downloads = std::make_unique<DownloadThread>();
    // All the download thread sees of the request, copied here where the request lives.
    DownloadOrder order;
    order.url = urlOf(request);
    order.filePath = request->filePath;
    order.stallTimeoutMs = downloadStallTimeoutMs;
    // The download thread has a manager and cookie jar of its own, so the cookies for the URL are
    // read here and sent as one header.
    const QList<QNetworkCookie> cookies = networkManager->cookieJar()->cookiesForUrl(order.url);
    QList<QByteArray> pairs;
    for (const QNetworkCookie &cookie : cookies)
        pairs.append(cookie.toRawForm(QNetworkCookie::NameAndValueOnly));
    // Two cookies a=1 and b=2 become "a=1; b=2".
    order.cookies = pairs.join("; ");
    downloads->start(request, order);
}

void HttpManagerPrivate::processNextRequest()
{
    // Stops at the first request sent. Deleted entries are skipped, and kinds that cannot be sent
    // are finished at once without holding the queue.
    while (!inFlight && !queue.isEmpty()) {
        QPointer<HttpRequest> head = queue.takeFirst();
        if (!head)
            continue;
        if (head->type != HttpRequest::Get && head->type != HttpRequest::Post) {
            finishWith(head, QNetworkReply::ProtocolInvalidOperationError, kUnsupportedKind);
            continue;
        }
        inFlight = head;
        // A request released before its end must not hold the queue for ever.
        auto release = [this, request = head.data()]() {
            if (inFlight != request)
                return;
            inFlight = nullptr;
            processNextRequest();
        };
        // Finished and then destroyed both call release; the check on inFlight makes the second
        // call do nothing.
        QObject::connect(head, &HttpRequest::finished, q, release);
        QObject::connect(head, &QObject::destroyed, q, release);
        wireApiReply(head, send(head));
    }
}

QNetworkReply *HttpManagerPrivate::sendAuthenticated(HttpRequest *request, const QByteArray &method,
                                                     const QByteArray &authorization)
{
    // The URL is built from host, port and path only, with neither the base path nor a full URL.
    QNetworkRequest networkRequest(ServerAddress(request->host, QString::number(request->port)).url(request->path));
    networkRequest.setRawHeader("Authorization", authorization);
    networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("UTF-8"));
    QNetworkReply *reply = method == "GET" ? networkManager->get(networkRequest)
                                           : networkManager->sendCustomRequest(networkRequest, method, request->body);
    ReplyLimits::armInactivity(reply, requestTimeoutMs, ReplyLimits::Reason::TimedOut);
    ReplyLimits::armSize(reply, answerLimitBytes);
    return reply;
}

void HttpManagerPrivate::waitFor(QNetworkReply *reply)
{
    // A reply already finished will not signal again, so waiting on it would never end.
    if (reply->isFinished())
        return;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Timers and network events still run while the caller blocks here; clicks and keys wait.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void HttpManagerPrivate::sendBasic(HttpRequest *request, const QByteArray &method, const QString &username,
                                   const QString &password)
{
    QNetworkReply *reply = sendAuthenticated(request, method, DigestState::basicAuthorization(username, password));
    waitFor(reply);
    reply->deleteLater();
    // Both outcomes emit finished before this returns. On an error only the code is set.
    if (reply->error() == QNetworkReply::NoError) {
        request->data = reply->readAll();
        emit request->finished();
        return;
    }
    if (reply->error() != QNetworkReply::AuthenticationRequiredError)
        qDebug() << "Basic Auth error: " << reply->error() << ReplyOutcome::errorTextOf(reply);
    request->error = ReplyOutcome::errorCodeOf(reply);
    emit request->finished();
}

void HttpManagerPrivate::answerChallenge(HttpRequest *request, QNetworkReply *reply, const QByteArray &method,
                                         const QString &username, const QString &password)
{
    // Each new challenge restarts the nonce count for the digests that follow.
    digest.nonceCount = 1;
    const QString challenge = QString::fromLatin1(reply->rawHeader("WWW-Authenticate"));
    qDebug() << "authInfo" << SecretMask::text(challenge);
    const QString scheme = DigestState::schemeOf(challenge);
    if (scheme == QLatin1String("digest")) {
        digest.readChallenge(challenge);
        request->authRetryCount += 1;
        // A digest challenge is answered once by calling requestAuth again, nested in this call. A
        // second challenge in a row ends the request as failed and resets the count for its next
        // use.
        if (request->authRetryCount == 1) {
            q->requestAuth(request, username, password);
            return;
        }
        request->authRetryCount = 0;
        request->error = HttpRequest::AuthenticationFailed;
        emit request->finished();
    } else if (scheme == QLatin1String("basic")) {
        sendBasic(request, method, username, password);
    } else {
        request->error = HttpRequest::AuthenticationFailed;
        emit request->finished();
    }
}

HttpManager::HttpManager(QObject *parent)
    : QObject(parent)
{
}

HttpManager::~HttpManager()
{
    // Every download stops and its thread is joined before the rest of the transport goes.
    if (d)
        d->downloads.reset();
}

// Calling it again keeps the first private state and manager.
void HttpManager::initialize()
{
    if (d)
        return;
    d.reset(new HttpManagerPrivate(this));
    // Every request passes its header rule; the limits on answers are armed per call.
    d->networkManager = new LimitedAccessManager(this, 0);
}

QString HttpManager::token() const
{
    QMutexLocker lock(&d->mutex);
    return d->token;
}

void HttpManager::setToken(const QString &token)
{
    // An empty token is ignored, so the token cannot be cleared through here.
    if (token.isEmpty())
        return;
    QMutexLocker lock(&d->mutex);
    d->token = token;
}

QNetworkAccessManager *HttpManager::networkManager() const
{
    return d->networkManager;
}

QNetworkCookieJar *HttpManager::cookieJar() const
{
    return d->networkManager->cookieJar();
}

// The limits are armed on each reply as it is sent, so a change reaches later requests only. The
// stall limit is copied into each download's order at its start.
void HttpManager::setRequestTimeout(int milliseconds)
{
    d->requestTimeoutMs = milliseconds;
}

int HttpManager::requestTimeout() const
{
    return d->requestTimeoutMs;
}

void HttpManager::setDownloadStallTimeout(int milliseconds)
{
    d->downloadStallTimeoutMs = milliseconds;
}

int HttpManager::downloadStallTimeout() const
{
    return d->downloadStallTimeoutMs;
}

void HttpManager::setAnswerLimit(qint64 bytes)
{
    d->answerLimitBytes = bytes;
}

qint64 HttpManager::answerLimit() const
{
    return d->answerLimitBytes;
}

// Downloads go to the download thread, made on first use; the other kinds are sent here and
// answered through finished.
void HttpManager::request(HttpRequest *request)
{
    if (!request)
        return;
    if (request->type == HttpRequest::Download) {
        d->startDownload(request);
        return;
    }
    QNetworkReply *reply = d->send(request);
    if (!reply) {
        finishWith(request, QNetworkReply::ProtocolInvalidOperationError, kUnsupportedKind);
        return;
    }
    d->wireApiReply(request, reply);
}

void HttpManager::requestQueue(HttpRequest *request)
{
    if (!request)
        return;
    // Queued requests run one after another; this one is sent now only if none is in flight.
    d->queue.append(request);
    d->processNextRequest();
}

void HttpManager::requestAuth(HttpRequest *request, QString username, QString password)
{
    if (!request)
        return;
    if (request->type == HttpRequest::Download) {
        finishWith(request, QNetworkReply::ProtocolInvalidOperationError, kUnsupportedKind);
        return;
    }
    // Every kind other than Get and Post goes out as PUT.
    const QByteArray method = request->type == HttpRequest::Get ? QByteArrayLiteral("GET")
        : request->type == HttpRequest::Post                    ? QByteArrayLiteral("POST")
                                                                : QByteArrayLiteral("PUT");
    QNetworkReply *reply = d->sendAuthenticated(
        request, method, d->digest.authorization(QString::fromLatin1(method), request->path, username, password));
    QPointer<HttpRequest> guard(request);
    d->waitFor(reply);
    reply->deleteLater();
    // The nested loop may have run code that deleted the request.
    if (!guard)
        return;
    if (reply->error() == QNetworkReply::NoError) {
        request->data = reply->readAll();
        emit request->finished();
        // The next digest on the same nonce counts one higher.
        d->digest.nonceCount += 1;
        return;
    }
    // The Authorization value and the token never reach a log line.
    qDebug() << "error = " << reply->request().rawHeaderList() << ReplyOutcome::errorTextOf(reply);
    if (reply->error() != QNetworkReply::AuthenticationRequiredError) {
        request->error = ReplyOutcome::errorCodeOf(reply);
        emit request->finished();
        return;
    }
    // Only an authentication-required answer reaches the challenge and its scheme.
    d->answerChallenge(request, reply, method, username, password);
}
