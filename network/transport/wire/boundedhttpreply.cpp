#include "boundedhttpreply.h"

#include <QElapsedTimer>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <cstring>

#include "httpconnectionpool.h"

namespace {

// What the socket reads from the kernel ahead of the reply: more than a head may be, so
// that a line too long is seen as such rather than waited for.
constexpr qint64 kSocketBufferBytes = 1024 * 1024;
static_assert(kSocketBufferBytes > BoundedHttpReply::kMaxHeadBytes);

constexpr qint64 kProgressIntervalMs = 100;

QByteArray verbOf(QNetworkAccessManager::Operation operation, const QNetworkRequest &request)
{
    switch (operation) {
    case QNetworkAccessManager::HeadOperation:
        return QByteArrayLiteral("HEAD");
    case QNetworkAccessManager::GetOperation:
        return QByteArrayLiteral("GET");
    case QNetworkAccessManager::PutOperation:
        return QByteArrayLiteral("PUT");
    case QNetworkAccessManager::PostOperation:
        return QByteArrayLiteral("POST");
    case QNetworkAccessManager::DeleteOperation:
        return QByteArrayLiteral("DELETE");
    case QNetworkAccessManager::CustomOperation:
    case QNetworkAccessManager::UnknownOperation:
        break;
    }
    return request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray();
}

QString serverOf(const QUrl &url)
{
    return url.host() + QLatin1Char(':') + QString::number(url.port(80));
}

QByteArray hostHeaderOf(const QUrl &url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port(80) != 80)
        host += ':' + QByteArray::number(url.port());
    return host;
}

QByteArray targetOf(const QUrl &url)
{
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    return target;
}

bool listHas(const QByteArray &list, const char *token)
{
    const QList<QByteArray> parts = list.split(',');
    return std::any_of(parts.cbegin(), parts.cend(),
                       [token](const QByteArray &part) { return part.trimmed().compare(token, Qt::CaseInsensitive) == 0; });
}

// As Qt's own reply names an error status, so that callers keep their meaning.
QNetworkReply::NetworkError errorOfStatus(int status)
{
    switch (status) {
    case 400:
    case 418:
        return QNetworkReply::ProtocolInvalidOperationError;
    case 401:
        return QNetworkReply::AuthenticationRequiredError;
    case 403:
        return QNetworkReply::ContentAccessDenied;
    case 404:
        return QNetworkReply::ContentNotFoundError;
    case 405:
        return QNetworkReply::ContentOperationNotPermittedError;
    case 407:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409:
        return QNetworkReply::ContentConflictError;
    case 410:
        return QNetworkReply::ContentGoneError;
    case 500:
        return QNetworkReply::InternalServerError;
    case 501:
        return QNetworkReply::OperationNotImplementedError;
    case 503:
        return QNetworkReply::ServiceUnavailableError;
    default:
        break;
    }
    if (status >= 500)
        return QNetworkReply::UnknownServerError;
    return status >= 400 ? QNetworkReply::UnknownContentError : QNetworkReply::NoError;
}

QNetworkReply::NetworkError errorOfSocket(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

// A length the server announced, "n" or the same "n, n" repeated; -1 when it is none.
qint64 announcedLength(const QByteArray &value)
{
    qint64 length = -1;
    for (const QByteArray &part : value.split(',')) {
        bool ok = false;
        const QByteArray digits = part.trimmed();
        const qint64 one = digits.toLongLong(&ok);
        if (!ok || one < 0 || digits.startsWith('+') || (length >= 0 && one != length))
            return -1;
        length = one;
    }
    return length;
}

} // namespace

class BoundedHttpReplyPrivate
{
public:
    // Where in the exchange the reply is: waiting for its turn or connection, reading the
    // head, the body (by length, chunk by chunk, or to the connection's end), or done.
    enum class Stage { Waiting, Head, FixedBody, ChunkSize, ChunkData, ChunkEnd, Trailer, UntilClose, Done };

    explicit BoundedHttpReplyPrivate(BoundedHttpReply *owner)
        : q(owner)
    {
    }

    bool done() const { return stage == Stage::Done; }
    qint64 unread() const { return body.size() - bodyRead; }
    qint64 room() const;

    void start();
    void take(QTcpSocket *idle);
    void connectNew();
    void wire();
    void send();
    void queueProcess();
    void process();
    bool step();
    bool readLine(QByteArray &line);
    bool countHeadLine(const QByteArray &line);
    bool takeHeadLine(const QByteArray &line);
    bool takeStatusLine(const QByteArray &line);
    void endHead();
    bool takeChunkSize(const QByteArray &line);
    bool takeBody();
    void peerClosed();
    void socketFailed(QAbstractSocket::SocketError error);
    bool retryOnNewConnection();
    void complete();
    void fail(QNetworkReply::NetworkError error, const QString &text);
    void dropSocket();
    void releaseTurn(QTcpSocket *keptAlive);
    void restartTransferTimer();

    BoundedHttpReply *q;
    QPointer<HttpConnectionPool> pool;
    QPointer<QNetworkAccessManager> manager;
    QString server;
    QByteArray verb;
    QByteArray upload;
    qint64 headSize = -1; // -1: not sent yet
    qint64 written = 0;
    QTcpSocket *socket = nullptr;
    QTimer *transferTimer = nullptr;
    bool holdsTurn = false;
    bool reused = false;
    bool retried = false;
    bool answerStarted = false;
    bool closedByPeer = false;
    bool keepAlive = true;
    bool processQueued = false;
    Stage stage = Stage::Waiting;
    bool http11 = true;
    int status = 0;
    QByteArray reason;
    QList<QPair<QByteArray, QByteArray>> headers;
    qint64 headBytes = 0;
    int headLines = 0;
    qint64 remaining = 0;
    qint64 announced = -1;
    qint64 received = 0;
    QElapsedTimer progressClock;
    QByteArray body;
    qsizetype bodyRead = 0;
};

qint64 BoundedHttpReplyPrivate::room() const
{
    const qint64 limit = q->readBufferSize();
    return limit > 0 ? qMax<qint64>(0, limit - unread()) : kSocketBufferBytes;
}

void BoundedHttpReplyPrivate::start()
{
    if (done())
        return;
    if (!pool) {
        fail(QNetworkReply::OperationCanceledError, QStringLiteral("Network access is disabled."));
        return;
    }
    restartTransferTimer();
    pool->acquire(server, q, [this](QTcpSocket *idle) { take(idle); });
}

void BoundedHttpReplyPrivate::take(QTcpSocket *idle)
{
    holdsTurn = true;
    if (done()) { // ended while it waited for its turn
        holdsTurn = false;
        pool->release(server, idle);
        return;
    }
    if (!idle) {
        connectNew();
        return;
    }
    socket = idle;
    socket->setParent(q);
    reused = true;
    wire();
    send();
}

void BoundedHttpReplyPrivate::connectNew()
{
    reused = false;
    socket = new QTcpSocket(q);
    socket->setReadBufferSize(kSocketBufferBytes);
    wire();
    QObject::connect(socket, &QTcpSocket::connected, q, [this]() { send(); });
    emit q->socketStartedConnecting();
    if (done())
        return;
    socket->connectToHost(q->url().host(), quint16(q->url().port(80)));
}

void BoundedHttpReplyPrivate::wire()
{
    QObject::connect(socket, &QTcpSocket::readyRead, q, [this]() { process(); });
    QObject::connect(socket, &QTcpSocket::disconnected, q, [this]() { peerClosed(); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, q, [this](QAbstractSocket::SocketError error) { socketFailed(error); });
    QObject::connect(socket, &QTcpSocket::bytesWritten, q, [this](qint64 bytes) {
        restartTransferTimer();
        written += bytes;
        if (!upload.isEmpty())
            emit q->uploadProgress(qBound<qint64>(0, written - headSize, upload.size()), upload.size());
    });
}

void BoundedHttpReplyPrivate::send()
{
    const QUrl url = q->url();
    const QNetworkRequest request = q->request();
    QByteArray head = verb + ' ' + targetOf(url) + " HTTP/1.1\r\nHost: " + hostHeaderOf(url) + "\r\n";
    bool hasAgent = false;
    bool hasCookie = false;
    for (const QByteArray &name : request.rawHeaderList()) {
        if (name.compare("Host", Qt::CaseInsensitive) == 0 || name.compare("Content-Length", Qt::CaseInsensitive) == 0
            || name.compare("Connection", Qt::CaseInsensitive) == 0)
            continue;
        hasAgent = hasAgent || name.compare("User-Agent", Qt::CaseInsensitive) == 0;
        hasCookie = hasCookie || name.compare("Cookie", Qt::CaseInsensitive) == 0;
        head += name + ": " + request.rawHeader(name) + "\r\n";
    }
    if (!upload.isEmpty() || verb == "POST" || verb == "PUT")
        head += "Content-Length: " + QByteArray::number(upload.size()) + "\r\n";
    // What Qt's own stack sends: servers may look for one.
    if (!hasAgent)
        head += "User-Agent: Mozilla/5.0\r\n";
    QNetworkCookieJar *jar = manager ? manager->cookieJar() : nullptr;
    const QList<QNetworkCookie> cookies = jar && !hasCookie ? jar->cookiesForUrl(url) : QList<QNetworkCookie>();
    if (!cookies.isEmpty()) {
        QList<QByteArray> pairs;
        for (const QNetworkCookie &cookie : cookies)
            pairs.append(cookie.toRawForm(QNetworkCookie::NameAndValueOnly));
        head += "Cookie: " + pairs.join("; ") + "\r\n";
    }
    head += "Connection: keep-alive\r\n\r\n";

    stage = Stage::Head;
    status = 0;
    headers.clear();
    headBytes = 0;
    headLines = 0;
    answerStarted = false;
    closedByPeer = false;
    headSize = head.size();
    written = 0;
    socket->write(head + upload);
    // Handed to the system now, not at the next turn of the event loop: a request leaves in
    // the order it was made, ahead of one that still connects.
    socket->flush();
    restartTransferTimer();
    emit q->requestSent();
}

void BoundedHttpReplyPrivate::queueProcess()
{
    if (processQueued || done())
        return;
    processQueued = true;
    QMetaObject::invokeMethod(q, [this]() { process(); }, Qt::QueuedConnection);
}

void BoundedHttpReplyPrivate::process()
{
    processQueued = false;
    const QPointer<BoundedHttpReply> alive(q);
    while (alive && socket && !done() && step()) {
    }
    // A closed connection is judged once what it brought has been taken.
    if (alive && socket && !done() && closedByPeer && socket->bytesAvailable() == 0)
        peerClosed();
}

// One piece of the answer, as far as the socket and the read buffer allow; false when
// nothing moved.
bool BoundedHttpReplyPrivate::step()
{
    if (stage == Stage::FixedBody || stage == Stage::ChunkData || stage == Stage::UntilClose)
        return takeBody();
    QByteArray line;
    if (!readLine(line))
        return false;
    switch (stage) {
    case Stage::Head:
        return countHeadLine(line) && takeHeadLine(line);
    case Stage::ChunkSize:
        return takeChunkSize(line);
    case Stage::ChunkEnd:
        if (!line.isEmpty()) {
            fail(QNetworkReply::ProtocolFailure, QStringLiteral("Invalid chunk in the HTTP answer"));
            return false;
        }
        stage = Stage::ChunkSize;
        return true;
    case Stage::Trailer:
        if (!countHeadLine(line))
            return false;
        if (line.isEmpty())
            complete();
        return true;
    default:
        return false;
    }
}

bool BoundedHttpReplyPrivate::readLine(QByteArray &line)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > BoundedHttpReply::kMaxHeadBytes)
            fail(QNetworkReply::ProtocolFailure, QStringLiteral("A line of the HTTP answer is too long"));
        return false;
    }
    // Most lines are short: their end is looked for in the first few KB before a buffer as
    // large as the longest line allowed is asked for (one that large is mapped and unmapped
    // again for every line).
    char start[4096];
    const qint64 seen = socket->peek(start, sizeof start);
    const char *end = seen > 0 ? static_cast<const char *>(std::memchr(start, '\n', size_t(seen))) : nullptr;
    line = end ? socket->read(end - start + 1) : socket->readLine(BoundedHttpReply::kMaxHeadBytes + 2);
    answerStarted = true;
    restartTransferTimer();
    if (!line.endsWith('\n')) {
        fail(QNetworkReply::ProtocolFailure, QStringLiteral("A line of the HTTP answer is too long"));
        return false;
    }
    line.chop(line.endsWith("\r\n") ? 2 : 1);
    return true;
}

bool BoundedHttpReplyPrivate::countHeadLine(const QByteArray &line)
{
    headBytes += line.size() + 2;
    headLines += 1;
    if (headBytes <= BoundedHttpReply::kMaxHeadBytes && headLines <= BoundedHttpReply::kMaxHeaderLines)
        return true;
    fail(QNetworkReply::ProtocolFailure, QStringLiteral("The head of the HTTP answer is too large"));
    return false;
}

bool BoundedHttpReplyPrivate::takeHeadLine(const QByteArray &line)
{
    if (status == 0)
        return line.isEmpty() || takeStatusLine(line); // an empty line before the status is allowed
    if (line.isEmpty()) {
        endHead();
        return true;
    }
    if ((line.startsWith(' ') || line.startsWith('\t')) && !headers.isEmpty()) {
        headers.last().second += ' ' + line.trimmed();
        return true;
    }
    const qsizetype colon = line.indexOf(':');
    const QByteArray name = line.left(colon).trimmed();
    if (colon <= 0 || name.isEmpty()) {
        fail(QNetworkReply::ProtocolFailure, QStringLiteral("Invalid header in the HTTP answer"));
        return false;
    }
    headers.append({name, line.mid(colon + 1).trimmed()});
    return true;
}

bool BoundedHttpReplyPrivate::takeStatusLine(const QByteArray &line)
{
    const QList<QByteArray> parts = line.split(' ');
    bool ok = false;
    const int code = parts.size() >= 2 ? parts.at(1).toInt(&ok) : 0;
    if (!parts.first().startsWith("HTTP/1.") || !ok || code < 100 || code > 999 || parts.at(1).size() != 3) {
        fail(QNetworkReply::ProtocolFailure, QStringLiteral("Invalid HTTP answer"));
        return false;
    }
    http11 = parts.first() != "HTTP/1.0";
    status = code;
    reason = line.mid(parts.at(0).size() + parts.at(1).size() + 2);
    return true;
}

void BoundedHttpReplyPrivate::endHead()
{
    if (status < 200) { // an interim answer; the real one follows on the same connection
        status = 0;
        headers.clear();
        headBytes = 0;
        headLines = 0;
        return;
    }
    QByteArray connection;
    QByteArray transfer;
    QByteArray length;
    bool hasLength = false;
    QNetworkCookieJar *jar = manager ? manager->cookieJar() : nullptr;
    for (const auto &[name, value] : std::as_const(headers)) {
        const QByteArray before = q->rawHeader(name);
        const bool cookie = name.compare("Set-Cookie", Qt::CaseInsensitive) == 0;
        q->setRawHeader(name, before.isEmpty() ? value : before + (cookie ? "\n" : ", ") + value);
        if (cookie && jar)
            jar->setCookiesFromUrl(QNetworkCookie::parseCookies(value), q->url());
        if (name.compare("Connection", Qt::CaseInsensitive) == 0)
            connection += ',' + value;
        else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0)
            transfer += ',' + value;
        else if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            length += (hasLength ? "," : "") + value;
            hasLength = true;
        }
    }
    q->setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
    q->setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, QString::fromLatin1(reason));
    keepAlive = http11 ? !listHas(connection, "close") : listHas(connection, "keep-alive");

    // How the body ends: not at all, at its last chunk, at its announced length, or with the connection.
    Stage next = Stage::UntilClose;
    if (verb == "HEAD" || status == 204 || status == 304) {
        next = Stage::Done;
    } else if (!transfer.isEmpty()) {
        // Chunked must come last; any other coding runs to the connection's end.
        const QList<QByteArray> codings = transfer.split(',');
        if (codings.last().trimmed().compare("chunked", Qt::CaseInsensitive) == 0)
            next = Stage::ChunkSize;
    } else if (hasLength) {
        announced = announcedLength(length);
        if (announced < 0) {
            fail(QNetworkReply::ProtocolFailure, QStringLiteral("Invalid Content-Length in the HTTP answer"));
            return;
        }
        remaining = announced;
        next = announced > 0 ? Stage::FixedBody : Stage::Done;
    }
    if (next == Stage::UntilClose)
        keepAlive = false;
    // Done only once complete() has run.
    const bool whole = next == Stage::Done;
    if (!whole)
        stage = next;
    const QPointer<BoundedHttpReply> alive(q);
    emit q->metaDataChanged();
    if (alive && !done() && whole)
        complete();
}

bool BoundedHttpReplyPrivate::takeChunkSize(const QByteArray &line)
{
    const qsizetype extension = line.indexOf(';');
    const QByteArray digits = (extension < 0 ? line : line.left(extension)).trimmed();
    bool ok = false;
    const qint64 size = digits.size() <= 15 ? digits.toLongLong(&ok, 16) : -1;
    if (!ok || size < 0 || digits.startsWith('+') || digits.startsWith('-')) {
        fail(QNetworkReply::ProtocolFailure, QStringLiteral("Invalid chunk in the HTTP answer"));
        return false;
    }
    remaining = size;
    stage = size > 0 ? Stage::ChunkData : Stage::Trailer;
    return true;
}

bool BoundedHttpReplyPrivate::takeBody()
{
    qint64 most = qMin(socket->bytesAvailable(), room());
    if (stage != Stage::UntilClose)
        most = qMin(most, remaining);
    if (most <= 0)
        return false;
    const QByteArray piece = socket->read(most);
    if (piece.isEmpty())
        return false;
    answerStarted = true;
    // What was read is let go of once it is as much as what waits, so that reading in
    // small steps costs no more than reading at once.
    if (bodyRead > 0 && bodyRead >= unread()) {
        body.remove(0, bodyRead);
        bodyRead = 0;
    }
    body += piece;
    received += piece.size();
    if (stage != Stage::UntilClose)
        remaining -= piece.size();
    restartTransferTimer();
    const QPointer<BoundedHttpReply> alive(q);
    emit q->readyRead();
    if (!alive || done())
        return false;
    // Told at most every 100 ms, as Qt's own reply does: a download's list is redrawn on each.
    if (!progressClock.isValid() || progressClock.elapsed() >= kProgressIntervalMs) {
        progressClock.start();
        emit q->downloadProgress(received, announced);
        if (!alive || done())
            return false;
    }
    if (remaining == 0 && stage == Stage::FixedBody)
        complete();
    else if (remaining == 0 && stage == Stage::ChunkData)
        stage = Stage::ChunkEnd;
    return true;
}

void BoundedHttpReplyPrivate::peerClosed()
{
    if (!socket || done())
        return;
    closedByPeer = true;
    if (socket->bytesAvailable() > 0) {
        process(); // what came before the close is taken first; process() comes back here
        return;
    }
    if (stage == Stage::UntilClose) {
        keepAlive = false;
        complete();
        return;
    }
    if (retryOnNewConnection())
        return;
    fail(QNetworkReply::RemoteHostClosedError, QStringLiteral("Connection closed"));
}

void BoundedHttpReplyPrivate::socketFailed(QAbstractSocket::SocketError error)
{
    if (!socket || done())
        return;
    if (error == QAbstractSocket::RemoteHostClosedError) {
        peerClosed();
        return;
    }
    if (retryOnNewConnection())
        return;
    fail(errorOfSocket(error), socket->errorString());
}

// A kept-alive connection the server closed before this request reached it: once more on
// a new one, as any client does.
bool BoundedHttpReplyPrivate::retryOnNewConnection()
{
    if (!reused || retried || answerStarted)
        return false;
    retried = true;
    dropSocket();
    connectNew();
    return true;
}

void BoundedHttpReplyPrivate::complete()
{
    const bool reusable = keepAlive && !closedByPeer && socket && socket->bytesAvailable() == 0
        && socket->state() == QAbstractSocket::ConnectedState;
    QTcpSocket *kept = reusable ? socket : nullptr;
    if (kept) {
        kept->disconnect(q);
        socket = nullptr;
    }
    dropSocket();
    stage = Stage::Done;
    transferTimer->stop();
    releaseTurn(kept);
    const QNetworkReply::NetworkError error = errorOfStatus(status);
    if (error != QNetworkReply::NoError)
        q->setError(error, QStringLiteral("Error transferring %1 - server replied: %2")
                               .arg(q->url().toString(), QString::fromLatin1(reason)));
    q->setFinished(true);
    const QPointer<BoundedHttpReply> alive(q);
    emit q->downloadProgress(received, announced >= 0 ? announced : received);
    if (alive && error != QNetworkReply::NoError)
        emit q->errorOccurred(error);
    if (!alive)
        return;
    emit q->readChannelFinished();
    if (alive)
        emit q->finished();
}

void BoundedHttpReplyPrivate::fail(QNetworkReply::NetworkError error, const QString &text)
{
    if (done())
        return;
    dropSocket();
    stage = Stage::Done;
    transferTimer->stop();
    releaseTurn(nullptr);
    q->setError(error, text);
    q->setFinished(true);
    const QPointer<BoundedHttpReply> alive(q);
    emit q->errorOccurred(error);
    if (alive)
        emit q->finished();
}

void BoundedHttpReplyPrivate::dropSocket()
{
    if (!socket)
        return;
    socket->disconnect(q);
    socket->abort();
    socket->deleteLater();
    socket = nullptr;
}

void BoundedHttpReplyPrivate::releaseTurn(QTcpSocket *keptAlive)
{
    if (!holdsTurn) {
        if (keptAlive)
            keptAlive->deleteLater();
        return;
    }
    holdsTurn = false;
    if (pool)
        pool->release(server, keptAlive);
    else if (keptAlive)
        keptAlive->deleteLater();
}

void BoundedHttpReplyPrivate::restartTransferTimer()
{
    if (transferTimer->interval() > 0 && !done())
        transferTimer->start();
}

BoundedHttpReply::BoundedHttpReply(HttpConnectionPool *pool, QNetworkAccessManager *manager,
                                   QNetworkAccessManager::Operation operation, const QNetworkRequest &request,
                                   QIODevice *outgoingData)
    : QNetworkReply(manager)
    , d(std::make_unique<BoundedHttpReplyPrivate>(this))
{
    d->pool = pool;
    d->manager = manager;
    d->server = serverOf(request.url());
    d->verb = verbOf(operation, request);
    // The client's bodies are built in memory (JSON, a form): taken whole now, while the
    // caller's device surely lives.
    if (outgoingData)
        d->upload = outgoingData->readAll();
    setRequest(request);
    setUrl(request.url());
    setOperation(operation);
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);

    d->transferTimer = new QTimer(this);
    d->transferTimer->setSingleShot(true);
    const int timeout = request.transferTimeout() > 0 ? request.transferTimeout() : manager->transferTimeout();
    d->transferTimer->setInterval(qMax(0, timeout));
    connect(d->transferTimer, &QTimer::timeout, this, &BoundedHttpReply::abort);

    // Started from the event loop, as Qt's own reply: the caller connects and sets its
    // limits first, and nothing is read before that.
    QMetaObject::invokeMethod(this, [this]() { d->start(); }, Qt::QueuedConnection);
}

BoundedHttpReply::~BoundedHttpReply()
{
    d->dropSocket();
    d->releaseTurn(nullptr);
}

bool BoundedHttpReply::carries(const QNetworkRequest &request, const QNetworkAccessManager *manager)
{
    const QUrl url = request.url();
    if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0 || url.host().isEmpty())
        return false;
    if (request.attribute(QNetworkRequest::SynchronousRequestAttribute).toBool())
        return false;
    // A proxy is Qt's own stack's business.
    const QNetworkProxy proxy = manager->proxy().type() == QNetworkProxy::DefaultProxy ? QNetworkProxy::applicationProxy()
                                                                                        : manager->proxy();
    return !manager->proxyFactory()
        && (proxy.type() == QNetworkProxy::NoProxy || proxy.type() == QNetworkProxy::DefaultProxy);
}

bool BoundedHttpReply::isUndeliveredChange() const
{
    return !d->done() && d->verb != "GET" && d->verb != "HEAD" && (d->headSize < 0 || d->written < d->headSize + d->upload.size());
}

void BoundedHttpReply::abort()
{
    if (d->done())
        return;
    close();
}

void BoundedHttpReply::close()
{
    QNetworkReply::close();
    d->fail(OperationCanceledError, QStringLiteral("Operation canceled"));
}

qint64 BoundedHttpReply::bytesAvailable() const
{
    return d->unread() + QNetworkReply::bytesAvailable();
}

void BoundedHttpReply::setReadBufferSize(qint64 size)
{
    QNetworkReply::setReadBufferSize(size);
    d->queueProcess();
}

qint64 BoundedHttpReply::readData(char *data, qint64 maxSize)
{
    const qint64 count = qMin(maxSize, d->unread());
    if (count <= 0)
        return d->done() ? -1 : 0;
    std::memcpy(data, d->body.constData() + d->bodyRead, size_t(count));
    d->bodyRead += count;
    if (d->unread() == 0) {
        d->body.clear();
        d->bodyRead = 0;
    }
    d->queueProcess(); // room again for what waits in the socket
    return count;
}
