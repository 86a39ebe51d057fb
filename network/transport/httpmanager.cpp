#include "httpmanager.h"

#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSaveFile>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>

#include "digeststate.h"
#include "downloadbodycheck.h"
#include "downloadfailure.h"
#include "httprequest.h"
#include "limitedaccessmanager.h"
#include "replylimits.h"
#include "secretmask.h"
#include "serveraddress.h"

namespace {

const QString kFileExists = QStringLiteral("文件已经存在且无法写入!");
const QString kDownloadStopped = QStringLiteral("取消下载.");
const QString kTimedOut = QStringLiteral("请求超时.");
const QString kUnsupportedKind = QStringLiteral("不支持的请求类型.");
const QString kTooLarge = QStringLiteral("服务器应答过大.");
const QString kUnsafeHeader = QStringLiteral("请求头含有换行符, 未发送.");

void finishWith(HttpRequest *request, int error, const QString &text)
{
    request->error = error;
    request->errorString = text;
    emit request->finished();
}

QByteArray contentTypeOf(HttpRequest::DataType type)
{
    return type == HttpRequest::Xml ? QByteArrayLiteral("text/xml; charset=utf-8")
                                    : QByteArrayLiteral("application/json; charset=utf-8");
}

int errorCodeOf(const QNetworkReply *reply)
{
    switch (ReplyLimits::reasonOf(reply)) {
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

// The network layer's text names the whole address for an HTTP error status, query and
// user-info included; it reaches the log and the pages, so the credentials in it are masked.
QString errorTextOf(const QNetworkReply *reply)
{
    switch (ReplyLimits::reasonOf(reply)) {
    case ReplyLimits::Reason::TimedOut:
        return kTimedOut;
    case ReplyLimits::Reason::Stalled:
        return DownloadFailure::stalled();
    case ReplyLimits::Reason::TooLarge:
        return kTooLarge;
    case ReplyLimits::Reason::UnsafeHeader:
        return kUnsafeHeader;
    case ReplyLimits::Reason::None:
        break;
    }
    return SecretMask::text(reply->errorString(), {reply->url(), reply->request().url()});
}

void takeHead(DownloadBodyCheck &check, const QNetworkReply *reply)
{
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    check.takeHead(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->rawHeader("Content-Type"),
                   reply->rawHeader("Content-Encoding"), length.isValid() ? length.toLongLong() : -1,
                   reply->rawHeader("Transfer-Encoding"));
}

struct DownloadOutcome
{
    int error = 0;
    QString text;
};

// The connection itself failed (refused, reset, closed under the answer), as opposed to
// an HTTP error status or the operator's stop.
bool isTransportError(int error)
{
    return error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied
        && error != QNetworkReply::OperationCanceledError;
}

// A download succeeds only with the whole file. A connection lost mid-body is told as
// such, whether the network layer saw it end or not; a body cut short on an end of its own
// (a length not met, an MP4 not whole) is incomplete.
DownloadOutcome outcomeOf(const QNetworkReply *reply, const DownloadBodyCheck &check, const QString &writeFailed)
{
    if (!writeFailed.isEmpty())
        return {HttpRequest::LocalFileError, writeFailed};
    // A body that decoded past its bound was aborted by the transport for it.
    const DownloadBodyCheck::Verdict verdict = check.verdict();
    if (verdict == DownloadBodyCheck::Verdict::Inflated || verdict == DownloadBodyCheck::Verdict::NoRoom)
        return {verdict == DownloadBodyCheck::Verdict::NoRoom ? HttpRequest::LocalFileError : HttpRequest::NotTheFile,
                DownloadBodyCheck::textOf(verdict)};
    const int error = errorCodeOf(reply);
    if (error == HttpRequest::DownloadStalled)
        return {error, errorTextOf(reply)};
    if (error == QNetworkReply::OperationCanceledError)
        return {error, kDownloadStopped};
    if (isTransportError(error))
        return {error, DownloadFailure::connectionLost()};
    // An error status is the server's no, said in the client's words (the network layer's
    // text is English and names the address); what it sent stays in the request's data.
    if (error != QNetworkReply::NoError)
        return {error, verdict == DownloadBodyCheck::Verdict::UnexpectedStatus ? DownloadBodyCheck::textOf(verdict)
                                                                                : errorTextOf(reply)};
    switch (verdict) {
    case DownloadBodyCheck::Verdict::Complete:
        return {};
    case DownloadBodyCheck::Verdict::Incomplete:
        return {HttpRequest::IncompleteDownload, DownloadBodyCheck::textOf(verdict)};
    case DownloadBodyCheck::Verdict::ConnectionLost:
        return {QNetworkReply::RemoteHostClosedError, DownloadBodyCheck::textOf(verdict)};
    case DownloadBodyCheck::Verdict::ErrorDocument:
    case DownloadBodyCheck::Verdict::Undecodable:
    case DownloadBodyCheck::Verdict::Inflated:
    case DownloadBodyCheck::Verdict::NoRoom:
    case DownloadBodyCheck::Verdict::UnexpectedStatus:
    case DownloadBodyCheck::Verdict::Empty:
        break;
    }
    return {HttpRequest::NotTheFile, DownloadBodyCheck::textOf(verdict)};
}

// Why a write into the download folder failed: a full disk by the write's own error or
// by the free space left, else what its error number says. `errorNumber` is errno right after
// the failed call.
QString writeFailureText(const QSaveFile &file, qint64 pieceBytes, int errorNumber)
{
    const QStorageInfo storage(QFileInfo(file.fileName()).absolutePath());
    const bool full = errorNumber == ENOSPC || file.errorString().contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))
        || (pieceBytes > 0 && storage.isValid() && storage.bytesAvailable() < pieceBytes);
    return full ? DownloadFailure::diskFull()
                : DownloadFailure::fileNotWritten(errorNumber, QFileInfo(file.fileName()).absolutePath());
}

// The temporary file could not be made: a folder that cannot be written says which.
QString openFailureText(const QSaveFile &file, int errorNumber)
{
    const QFileInfo folder(QFileInfo(file.fileName()).absolutePath());
    if (!folder.isDir() || !folder.isWritable() || errorNumber == EACCES || errorNumber == EROFS || errorNumber == ENOENT)
        return DownloadFailure::folderNotWritable(QDir::toNativeSeparators(folder.absoluteFilePath()));
    return writeFailureText(file, 0, errorNumber);
}

} // namespace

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
};

QUrl HttpManagerPrivate::urlOf(const HttpRequest *request) const
{
    if (!request->fullUrl.isEmpty())
        return QUrl(request->fullUrl, QUrl::TolerantMode);
    return ServerAddress(request->host, QString::number(request->port)).url(basePath + QLatin1Char('/') + request->path);
}

void HttpManagerPrivate::addTokenHeader(QNetworkRequest &networkRequest, const HttpRequest *request) const
{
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
    if (request->dataType == HttpRequest::MultiPart) {
        request->multiPart.setContentType(QHttpMultiPart::FormDataType);
        return networkManager->post(networkRequest, &request->multiPart);
    }
    networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, contentTypeOf(request->dataType));
    networkRequest.setHeader(QNetworkRequest::ContentLengthHeader, request->body.size());
    return networkManager->post(networkRequest, request->body);
}

void HttpManagerPrivate::wireApiReply(HttpRequest *request, QNetworkReply *reply)
{
    QObject::connect(request, &HttpRequest::abort, reply, &QNetworkReply::abort);
    QObject::connect(request, &HttpRequest::abort, reply, &QObject::deleteLater);
    QObject::connect(reply, &QNetworkReply::downloadProgress, request, &HttpRequest::downloadProgress);
    ReplyLimits::armInactivity(reply, requestTimeoutMs, ReplyLimits::Reason::TimedOut);
    ReplyLimits::armSize(reply, answerLimitBytes);
    QPointer<HttpRequest> guard(request);
    QObject::connect(reply, &QNetworkReply::finished, reply, [guard, reply]() {
        reply->deleteLater();
        if (!guard)
            return;
        // An aborted reply (time limit, stop) is closed: nothing to read.
        guard->data = reply->isOpen() ? reply->readAll() : QByteArray();
        finishWith(guard, errorCodeOf(reply), errorTextOf(reply));
    });
}

void HttpManagerPrivate::startDownload(HttpRequest *request)
{
    // A file already there stays until the new body is complete: a repeat that fails or
    // is stopped must not cost the copy the operator already has.
    const QFileInfo existing(request->filePath);
    if (existing.exists() && (existing.isDir() || !existing.isWritable())) {
        finishWith(request, HttpRequest::LocalFileError, kFileExists);
        return;
    }
    // The body goes to a temporary file beside the target, renamed over it only when
    // the body is the whole file: a failed or stopped download leaves the folder as it was.
    auto *file = new QSaveFile(request->filePath);
    if (!file->open(QIODevice::WriteOnly)) {
        const QString text = openFailureText(*file, errno);
        delete file;
        finishWith(request, HttpRequest::LocalFileError, text);
        return;
    }

    QNetworkRequest networkRequest(urlOf(request));
    // Unencoded is asked for; a server that encodes anyway is decoded by the check, not by
    // the network layer, which would decode whole bodies in memory and hide the encoding.
    networkRequest.setRawHeader("Accept-Encoding", "identity");
    QNetworkReply *reply = networkManager->get(networkRequest);
    file->setParent(reply);
    ReplyLimits::armInactivity(reply, downloadStallTimeoutMs, ReplyLimits::Reason::Stalled);
    QPointer<HttpRequest> guard(request);
    auto writeFailed = std::make_shared<QString>();
    auto check = std::make_shared<DownloadBodyCheck>();
    check->takeRoom(QStorageInfo(existing.absolutePath()).bytesAvailable());

    auto drainInto = [file, reply, writeFailed, check]() {
        if (!reply->isOpen()) // aborted (stop, stall, write failure): nothing more to read
            return;
        const QByteArray bytes = reply->readAll();
        if (bytes.isEmpty() || !writeFailed->isEmpty())
            return;
        check->takeArrived(bytes, [&](const QByteArray &decoded) {
            if (!writeFailed->isEmpty())
                return;
            if (!check->bodyGoesToFile()) {
                check->takeBody(decoded, 0);
                return;
            }
            errno = 0;
            const qint64 written = file->write(decoded);
            const int writeErrno = errno;
            check->takeBody(decoded, qMax<qint64>(written, 0));
            if (written != decoded.size()) {
                *writeFailed = writeFailureText(*file, decoded.size(), writeErrno);
                reply->abort();
            }
        });
        if (check->outgrown())
            reply->abort();
    };
    // The head is read once it comes (after each redirect), not again with each piece of the body.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [check, reply]() { takeHead(*check, reply); });
    // The network layer connects or sends again after the head only when the connection
    // closed under this answer (see DownloadBodyCheck::verdict).
    QObject::connect(reply, &QNetworkReply::socketStartedConnecting, reply, [check]() { check->takeResend(); });
    QObject::connect(reply, &QNetworkReply::requestSent, reply, [check]() { check->takeResend(); });
    QObject::connect(reply, &QNetworkReply::downloadProgress, q, [guard, drainInto](qint64 received, qint64 total) {
        drainInto();
        if (guard)
            emit guard->downloadProgress(received, total);
    });
    QObject::connect(request, &HttpRequest::stopDownload, reply, [reply, file]() {
        QObject::disconnect(reply, &QNetworkReply::downloadProgress, nullptr, nullptr);
        file->cancelWriting();
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [guard, reply, file, writeFailed, check, drainInto]() {
        reply->deleteLater();
        takeHead(*check, reply); // as it stands at the end, also where no head came
        drainInto();
        const DownloadOutcome outcome = outcomeOf(reply, *check, *writeFailed);
        int error = outcome.error;
        QString text = outcome.text;
        errno = 0;
        if (error == QNetworkReply::NoError && !file->commit()) {
            error = HttpRequest::LocalFileError;
            text = writeFailureText(*file, 0, errno);
        }
        if (error != QNetworkReply::NoError) {
            file->cancelWriting();
            file->commit(); // discards the temporary file now, not when the reply dies
        }
        if (!guard)
            return;
        // A stop that arrives after the end must not touch the finished file.
        QObject::disconnect(guard, &HttpRequest::stopDownload, reply, nullptr);
        // What the server answered in place of the file names its error to the caller.
        guard->data = error == QNetworkReply::NoError ? QByteArray() : check->errorBody();
        finishWith(guard, error, text);
    });
}

void HttpManagerPrivate::processNextRequest()
{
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
        QObject::connect(head, &HttpRequest::finished, q, release);
        QObject::connect(head, &QObject::destroyed, q, release);
        wireApiReply(head, send(head));
    }
}

QNetworkReply *HttpManagerPrivate::sendAuthenticated(HttpRequest *request, const QByteArray &method,
                                                     const QByteArray &authorization)
{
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
    if (reply->isFinished())
        return;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void HttpManagerPrivate::sendBasic(HttpRequest *request, const QByteArray &method, const QString &username,
                                   const QString &password)
{
    QNetworkReply *reply = sendAuthenticated(request, method, DigestState::basicAuthorization(username, password));
    waitFor(reply);
    reply->deleteLater();
    if (reply->error() == QNetworkReply::NoError) {
        request->data = reply->readAll();
        emit request->finished();
        return;
    }
    if (reply->error() != QNetworkReply::AuthenticationRequiredError)
        qDebug() << "Basic Auth error: " << reply->error() << errorTextOf(reply);
    request->error = errorCodeOf(reply);
    emit request->finished();
}

void HttpManagerPrivate::answerChallenge(HttpRequest *request, QNetworkReply *reply, const QByteArray &method,
                                         const QString &username, const QString &password)
{
    digest.nonceCount = 1;
    const QString challenge = QString::fromLatin1(reply->rawHeader("WWW-Authenticate"));
    qDebug() << "authInfo" << SecretMask::text(challenge);
    const QString scheme = DigestState::schemeOf(challenge);
    if (scheme == QLatin1String("digest")) {
        digest.readChallenge(challenge);
        request->authRetryCount += 1;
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

HttpManager::~HttpManager() = default;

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
    const QByteArray method = request->type == HttpRequest::Get ? QByteArrayLiteral("GET")
        : request->type == HttpRequest::Post                    ? QByteArrayLiteral("POST")
                                                                : QByteArrayLiteral("PUT");
    QNetworkReply *reply = d->sendAuthenticated(
        request, method, d->digest.authorization(QString::fromLatin1(method), request->path, username, password));
    QPointer<HttpRequest> guard(request);
    d->waitFor(reply);
    reply->deleteLater();
    if (!guard)
        return;
    if (reply->error() == QNetworkReply::NoError) {
        request->data = reply->readAll();
        emit request->finished();
        d->digest.nonceCount += 1;
        return;
    }
    // The Authorization value and the token never reach a log line.
    qDebug() << "error = " << reply->request().rawHeaderList() << errorTextOf(reply);
    if (reply->error() != QNetworkReply::AuthenticationRequiredError) {
        request->error = errorCodeOf(reply);
        emit request->finished();
        return;
    }
    d->answerChallenge(request, reply, method, username, password);
}
