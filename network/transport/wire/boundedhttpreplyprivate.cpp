// The exchange behind a BoundedHttpReply: its turn and connection, the answer read piece
// by piece, and its end.
#include "boundedhttpreply_p.h"

#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QTimer>

#include <cstring>

#include "httpconnectionpool.h"

namespace {

// What the socket reads from the kernel ahead of the reply: more than a head may be, so
// that a line too long is seen as such rather than waited for.
constexpr qint64 kSocketBufferBytes = 1024 * 1024;
static_assert(kSocketBufferBytes > BoundedHttpReply::kMaxHeadBytes);

constexpr qint64 kProgressIntervalMs = 100;

// What is taken of an encoded body at a time: a few KB inflate to a few MB at the most, so
// that a body made to inflate without bound passes the read buffer by that much only.
constexpr qint64 kDecodeStepBytes = 4096;

const char *const kSwitchRefused = "服务器要求切换协议，不受支持.";
const char *const kTransferCodingRefused = "服务器应答的传输编码不受支持.";
const char *const kContentCodingRefused = "服务器应答的内容编码不受支持.";
const char *const kContentCodingBroken = "服务器应答的内容编码有误.";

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

} // namespace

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
    // The time limits start with the turn: a request that waits behind others is not
    // measured by their slowness.
    pool->acquire(server, q, use, [this](QTcpSocket *idle) { take(idle); });
}

void BoundedHttpReplyPrivate::take(QTcpSocket *idle)
{
    holdsTurn = true;
    if (done()) { // ended while it waited for its turn
        holdsTurn = false;
        pool->release(server, idle);
        return;
    }
    restartTransferTimer();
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
    const QByteArray head = HttpWireText::requestHead(verb, q->request(), upload.size(),
                                                      manager ? manager->cookieJar() : nullptr);

    stage = Stage::Head;
    resetHead();
    answerStarted = false;
    closedByPeer = false;
    headSize = head.size();
    written = 0;
    socket->write(head + upload);
    // Handed to the system now, not at the next turn of the event loop: a request leaves in
    // the order it was made, ahead of one that still connects.
    socket->flush();
    leftAtOnce = socket->bytesToWrite() < headSize + upload.size();
    progressClock.invalidate();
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
    if (socket && socket->bytesAvailable() > 0)
        answerStarted = true;
    while (alive && socket && !done() && step()) {
    }
    if (alive && !done())
        reportProgress();
    // A closed connection is judged once what it brought has been taken as far as it can
    // be: a line it cut short is never finished, and only body bytes the caller has no
    // room for yet are waited for.
    if (alive && socket && !done() && closedByPeer && !waitsForCaller())
        endAtClose();
}

// Body bytes wait in the socket only because the caller's read buffer is full: the
// caller's next read takes them.
bool BoundedHttpReplyPrivate::waitsForCaller() const
{
    const bool inBody = stage == Stage::FixedBody || stage == Stage::ChunkData || stage == Stage::UntilClose;
    return inBody && socket->bytesAvailable() > 0 && room() == 0;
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
    if (stage == Stage::Head)
        return countHeadLine(line) && takeHeadLine(line);
    restartTransferTimer();
    switch (stage) {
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

void BoundedHttpReplyPrivate::resetHead()
{
    status = 0;
    headers.clear();
    headBytes = 0;
    headLines = 0;
}

bool BoundedHttpReplyPrivate::takeHeadLine(const QByteArray &line)
{
    const bool statusLine = status == 0;
    if (statusLine && line.isEmpty())
        return true; // an empty line before the status is allowed
    if (statusLine && !takeStatusLine(line))
        return false;
    // An interim answer moves nothing on: a server that sends only those meets the limits.
    if (!interim())
        restartTransferTimer();
    if (statusLine)
        return true;
    if (line.isEmpty()) {
        endHead();
        return true;
    }
    if (HttpWireText::addHeaderLine(line, headers))
        return true;
    fail(QNetworkReply::ProtocolFailure, QStringLiteral("Invalid header in the HTTP answer"));
    return false;
}

bool BoundedHttpReplyPrivate::takeStatusLine(const QByteArray &line)
{
    HttpWireText::StatusLine parsed;
    if (!HttpWireText::parseStatusLine(line, parsed)) {
        fail(QNetworkReply::ProtocolFailure, QStringLiteral("Invalid HTTP answer"));
        return false;
    }
    http11 = parsed.http11;
    status = parsed.status;
    reason = parsed.reason;
    return true;
}

void BoundedHttpReplyPrivate::endHead()
{
    // An interim answer; the real one follows on the same connection. Not a 101: this
    // client switches to no other protocol, so that one ends the exchange.
    if (interim() && status != 101) {
        // Its lines stay counted: the head's limits hold for all of an answer's heads.
        status = 0;
        headers.clear();
        return;
    }
    const HttpWireText::Framing framing = HttpWireText::framingOf(verb, status, http11, headers);
    // After an error the server may not have read the request's body: what is left of it
    // would be taken for the next request.
    keepAlive = framing.keepAlive && status < 400;
    setUpDecoding(framing);
    publishHead();
    const QString refusal = refusalOf(framing);
    if (!refusal.isEmpty()) {
        fail(QNetworkReply::ProtocolFailure, refusal);
        return;
    }
    // What the body's end is told by: for a HEAD, 204 or 304, only the total that is told.
    announced = decoding ? -1 : framing.length;
    Stage next = Stage::UntilClose;
    if (framing.end == HttpWireText::Framing::End::None) {
        next = Stage::Done;
    } else if (framing.end == HttpWireText::Framing::End::Chunks) {
        next = Stage::ChunkSize;
    } else if (framing.end == HttpWireText::Framing::End::Length) {
        remaining = framing.length;
        next = remaining > 0 ? Stage::FixedBody : Stage::Done;
    }
    // Done only once complete() has run.
    const bool whole = next == Stage::Done;
    if (!whole)
        stage = next;
    const QPointer<BoundedHttpReply> alive(q);
    emit q->metaDataChanged();
    if (alive && !done() && whole)
        complete();
}

// A body whose coding the caller did not ask for (no Accept-Encoding of its own: the
// request said identity) is decoded here; one the caller asked for is its business.
void BoundedHttpReplyPrivate::setUpDecoding(const HttpWireText::Framing &framing)
{
    if (framing.end == HttpWireText::Framing::End::None || q->request().hasRawHeader("Accept-Encoding"))
        return;
    QByteArray coding;
    for (const auto &[name, value] : std::as_const(headers)) {
        if (name.compare("Content-Encoding", Qt::CaseInsensitive) == 0)
            coding += (coding.isEmpty() ? "" : ",") + value;
    }
    auto decoder = std::make_unique<ContentDecoding>(coding);
    if (decoder->encoded())
        decoding = std::move(decoder);
}

void BoundedHttpReplyPrivate::publishHead()
{
    QNetworkCookieJar *jar = manager ? manager->cookieJar() : nullptr;
    for (const auto &[name, value] : std::as_const(headers)) {
        // A decoded body's length is not the one sent, as with Qt's own reply.
        if (decoding && name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            continue;
        const QByteArray before = q->rawHeader(name);
        const bool cookie = name.compare("Set-Cookie", Qt::CaseInsensitive) == 0;
        q->setRawHeader(name, before.isEmpty() ? value : before + (cookie ? "\n" : ", ") + value);
        if (cookie && jar)
            jar->setCookiesFromUrl(QNetworkCookie::parseCookies(value), q->url());
    }
    q->setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
    q->setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, QString::fromLatin1(reason));
}

// Why an answer with this head cannot be read; empty when it can.
QString BoundedHttpReplyPrivate::refusalOf(const HttpWireText::Framing &framing) const
{
    if (status == 101)
        return QString::fromUtf8(kSwitchRefused);
    if (framing.end == HttpWireText::Framing::End::Unsupported)
        return QString::fromUtf8(kTransferCodingRefused);
    if (framing.end == HttpWireText::Framing::End::Length && framing.length < 0)
        return QStringLiteral("Invalid Content-Length in the HTTP answer");
    if (decoding && !decoding->sound())
        return QString::fromUtf8(kContentCodingRefused);
    return QString();
}

bool BoundedHttpReplyPrivate::takeChunkSize(const QByteArray &line)
{
    const qint64 size = HttpWireText::chunkSize(line);
    if (size < 0) {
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
    if (decoding)
        most = qMin(most, kDecodeStepBytes);
    if (most <= 0)
        return false;
    const QByteArray piece = socket->read(most);
    if (piece.isEmpty())
        return false;
    answerStarted = true;
    if (stage != Stage::UntilClose)
        remaining -= piece.size();
    restartTransferTimer();
    const qint64 before = received;
    if (decoding) {
        encodedTaken = true;
        decoding->take(piece, [this](const QByteArray &decoded) { keep(decoded); });
        if (!decoding->sound()) {
            fail(QNetworkReply::ProtocolFailure, QString::fromUtf8(kContentCodingBroken));
            return false;
        }
    } else {
        keep(piece);
    }
    const QPointer<BoundedHttpReply> alive(q);
    if (received > before)
        emit q->readyRead();
    if (!alive || done())
        return false;
    if (remaining == 0 && stage == Stage::FixedBody)
        complete();
    else if (remaining == 0 && stage == Stage::ChunkData)
        stage = Stage::ChunkEnd;
    return true;
}

void BoundedHttpReplyPrivate::keep(const QByteArray &bytes)
{
    // What was read is let go of once it is as much as what waits, so that reading in
    // small steps costs no more than reading at once.
    if (bodyRead > 0 && bodyRead >= unread()) {
        body.remove(0, bodyRead);
        bodyRead = 0;
    }
    body += bytes;
    received += bytes.size();
}

// Told at most every 100 ms while the body comes, the first bytes at once, as Qt's own reply
// does (a download's list is redrawn on each; a body that comes fast and then stops is
// still told); the last one comes with the end.
void BoundedHttpReplyPrivate::reportProgress()
{
    if (received == reported || (progressClock.isValid() && progressClock.elapsed() < kProgressIntervalMs))
        return;
    progressClock.start();
    reported = received;
    emit q->downloadProgress(received, announced);
}

// A FIN or a reset, wherever it falls: what came before it is taken first, then process()
// judges the close.
void BoundedHttpReplyPrivate::peerClosed()
{
    if (!socket || done())
        return;
    closedByPeer = true;
    process();
}

// Nothing more of the answer can come: a body that runs to the close has ended, and so has
// a chunked one whose last chunk came (its trailers are not kept); any other answer is cut
// short.
void BoundedHttpReplyPrivate::endAtClose()
{
    if (stage == Stage::UntilClose || stage == Stage::Trailer) {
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

// A kept-alive connection the server closed before this request's answer began: once more
// on a new one, where that cannot make a change twice.
bool BoundedHttpReplyPrivate::retryOnNewConnection()
{
    if (!reused || retried || answerStarted || !repeatable())
        return false;
    retried = true;
    dropSocket();
    connectNew();
    return true;
}

// A GET or HEAD; any other request only where none of it left: the server may have
// acted on one it never answered.
bool BoundedHttpReplyPrivate::repeatable() const
{
    return verb == "GET" || verb == "HEAD" || (written == 0 && !leftAtOnce);
}

void BoundedHttpReplyPrivate::complete()
{
    // An encoded body ends where its own stream does, within the framing.
    if (decoding && encodedTaken && !decoding->ended()) {
        fail(QNetworkReply::ProtocolFailure, QString::fromUtf8(kContentCodingBroken));
        return;
    }
    // Anything that waits already after the answer's end was sent unasked: it ends the
    // connection, or the next request would take it for its answer.
    const bool reusable = keepAlive && !closedByPeer && socket && HttpConnectionPool::isQuiet(socket);
    QTcpSocket *kept = reusable ? socket : nullptr;
    if (kept) {
        kept->disconnect(q);
        socket = nullptr;
    }
    endExchange(kept);
    const QNetworkReply::NetworkError error = HttpWireText::errorOfStatus(status);
    if (error != QNetworkReply::NoError)
        q->setError(error, QStringLiteral("Error transferring %1 - server replied: %2")
                               .arg(q->url().toString(), QString::fromLatin1(reason)));
    q->setFinished(true);
    const QPointer<BoundedHttpReply> alive(q);
    emit q->downloadProgress(received, total());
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
    endExchange(nullptr);
    q->setError(error, text);
    q->setFinished(true);
    // The same signals as at a success, as Qt's own reply sends them.
    const QPointer<BoundedHttpReply> alive(q);
    emit q->errorOccurred(error);
    if (alive)
        emit q->downloadProgress(received, total());
    if (alive)
        emit q->readChannelFinished();
    if (alive)
        emit q->finished();
}

// The reply is done: its connection goes back to the pool when `keptAlive`, else closes.
void BoundedHttpReplyPrivate::endExchange(QTcpSocket *keptAlive)
{
    dropSocket();
    stage = Stage::Done;
    transferTimer->stop();
    releaseTurn(keptAlive);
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
