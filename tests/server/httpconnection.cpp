/*
 * Runs one client TCP connection as a small HTTP/1.x server. A state machine moves through
 * Headers, Body or ChunkedBody, then Answering, Streaming and Done. It parses a request with a
 * Content-Length or chunked body, emits requestReceived, and writes whatever the owner passes to
 * respond() in the delivery mode it names; most modes are deliberately broken (slow, cut, stalled,
 * endless, repeated or live). Only one request is handled at a time: later bytes stay in the
 * socket or buffer until finishResponse() returns to Headers on a keep-alive connection, or closes
 * it. WebSocket upgrades are spotted by peeking and handed over with their bytes still unread.
 */
#include "httpconnection.h"

#include <QDateTime>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

// A head longer than this gets 431. The peek asks for one byte more, to tell "over the limit" from
// "exactly at it".
constexpr int kMaxHeaderBytes = 64 * 1024;
// The cap on a request body. Over it, a Content-Length gets 413 and a chunked body gets 400.
constexpr qint64 kMaxBodyBytes = 256 * 1024 * 1024;
constexpr int kSlowChunkBytes = 16;
constexpr int kCutChunkBytes = 16 * 1024;
constexpr int kEndlessChunkBytes = 64 * 1024;

// Frames one chunk with its size in hex: 26 bytes become "1a\r\n", the data, then "\r\n".
QByteArray chunkOf(const QByteArray &data)
{
    return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
}

// One chunk of the endless JSON body: array entries, so the text stays JSON as far as it goes.
const QByteArray &endlessChunk()
{
    // Built once. Each 9-byte entry fits 7281 times into 65536 bytes (65529), and 7 spaces pad the
    // chunk to exactly 64 KiB.
    static const QByteArray chunk = [] {
        const QByteArray entry = "{\"id\":1},";
        QByteArray data;
        while (data.size() + entry.size() <= kEndlessChunkBytes)
            data += entry;
        data += QByteArray(kEndlessChunkBytes - data.size(), ' ');
        return chunkOf(data);
    }();
    return chunk;
}

// The offset where the blank line starts: the head is the text before it, and the body begins 4
// bytes later.
int headerEnd(const QByteArray &data)
{
    return data.indexOf("\r\n\r\n");
}

// Case-insensitive, with or without one space after the colon. Requiring the preceding CRLF keeps
// the request line from matching.
bool isWebSocketUpgrade(const QByteArray &head)
{
    const QByteArray lower = head.toLower();
    return lower.contains("\r\nupgrade: websocket") || lower.contains("\r\nupgrade:websocket");
}

} // namespace

HttpConnection::HttpConnection(QTcpSocket *socket, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
{
    // The connection owns the socket, so deleting the connection deletes the socket too.
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        m_state = State::Done;
        emit closed(this);
    });
    // Bytes that came in before the connect above raise no new readyRead, so a queued call reads
    // them.
    if (socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &HttpConnection::onReadyRead);
}

HttpConnection::~HttpConnection()
{
    // The socket dies with us; its last signals must not reach a half-destroyed object.
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

void HttpConnection::onReadyRead()
{
    if (!m_socket || m_state == State::Done)
        return;
    // Only at the start of a request with nothing buffered; the head is peeked, not read.
    if (m_state == State::Headers && m_buffer.isEmpty()) {
        // Wait for the whole head before taking any byte: a WebSocket handshake must
        // reach the WebSocket server exactly as the client sent it.
        const QByteArray peeked = m_socket->peek(kMaxHeaderBytes + 1);
        if (headerEnd(peeked) < 0) {
            if (peeked.size() > kMaxHeaderBytes)
                fail(431, "header too large");
            return;
        }
        if (handOverWebSocket(peeked))
            return;
    }
    if (m_state == State::Answering || m_state == State::Streaming) {
        // Not pipelined: the next request waits in the socket until this answer is out.
        return;
    }
    // Everything waiting is taken at once; bytes past this request's body stay in m_buffer for the
    // next request.
    m_buffer.append(m_socket->readAll());
    bool progressed = true;
    // Each parser returns false when it needs more bytes or has failed. The loop stops there, or
    // once a request is dispatched.
    while (progressed && m_state != State::Answering && m_state != State::Done) {
        switch (m_state) {
        case State::Headers: progressed = parseHeaders(); break;
        case State::Body: progressed = parseBody(); break;
        case State::ChunkedBody: progressed = parseChunkedBody(); break;
        default: progressed = false; break;
        }
    }
}

bool HttpConnection::handOverWebSocket(const QByteArray &peeked)
{
    // The slice keeps the last header line's CRLF, which the "\r\nupgrade" match does not need but
    // leaves harmless.
    const int end = headerEnd(peeked);
    if (end < 0 || !isWebSocketUpgrade(peeked.left(end + 2)))
        return false;
    TestServerRequest request;
    QByteArray version;
    // Its result is not checked; the request only carries the path and headers to the receiver.
    parseHead(peeked.left(end), &request, &version);
    request.receivedMs = QDateTime::currentMSecsSinceEpoch();
    QTcpSocket *socket = m_socket;
    // Cut loose: no more signals to this object, no parent, and m_socket null so the destructor
    // does not abort it. The receiver of webSocketRequested owns the socket and reads the
    // untouched handshake.
    disconnect(socket, nullptr, this, nullptr);
    socket->setParent(nullptr);
    m_socket = nullptr;
    m_state = State::Done;
    emit webSocketRequested(socket, request);
    // Emitted last, as the owner may delete this connection in response.
    emit closed(this);
    return true;
}

bool HttpConnection::parseHead(const QByteArray &head, TestServerRequest *request, QByteArray *version)
{
    // Lines are split on LF and trimmed, so CRLF and bare LF heads both parse.
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    // Exactly three space-separated parts, with an HTTP/1.x version; anything else fails without
    // touching *request.
    if (requestLine.size() != 3 || !requestLine.at(2).startsWith("HTTP/1."))
        return false;
    *request = TestServerRequest();
    request->method = requestLine.at(0);
    *version = requestLine.at(2);
    QByteArray target = requestLine.at(1);
    if (target.startsWith("http://") || target.startsWith("https://")) {
        const int pathStart = target.indexOf('/', target.indexOf("//") + 2);
        target = pathStart < 0 ? QByteArray("/") : target.mid(pathStart);
    }
    const int queryStart = target.indexOf('?');
    // The path is percent-decoded; the query is kept raw, for callers to decode.
    request->path = QUrl::fromPercentEncoding(queryStart < 0 ? target : target.left(queryStart));
    request->rawQuery = queryStart < 0 ? QByteArray() : target.mid(queryStart + 1);
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        // Lines without a colon, or starting with one, are skipped. Repeated headers are all kept,
        // in order.
        if (colon > 0)
            request->headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return true;
}

bool HttpConnection::parseHeaders()
{
    const int end = headerEnd(m_buffer);
    if (end < 0) {
        if (m_buffer.size() > kMaxHeaderBytes)
            fail(431, "header too large");
        return false;
    }
    QByteArray version;
    const bool parsed = parseHead(m_buffer.left(end), &m_request, &version);
    // The head and its blank line are consumed even when the request line is bad.
    m_buffer.remove(0, end + 4);
    if (!parsed) {
        fail(400, "bad request line");
        return false;
    }
    const QByteArray connection = m_request.header("Connection").toLower();
    // HTTP/1.1 stays open unless the client says "close"; HTTP/1.0 stays open only with
    // "keep-alive".
    m_keepAlive = version == "HTTP/1.1" ? !connection.contains("close") : connection.contains("keep-alive");
    // Written at once, before any body byte is read, so a client waiting for it sends its body.
    if (m_request.header("Expect").toLower() == "100-continue")
        m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    // Chunked framing wins over any Content-Length.
    if (m_request.header("Transfer-Encoding").toLower().contains("chunked")) {
        m_state = State::ChunkedBody;
        return true;
    }
    bool ok = true;
    const QByteArray lengthText = m_request.header("Content-Length");
    // No Content-Length means an empty body. Text that is not a number gets 400; a negative or
    // oversized value gets 413.
    m_bodyRemaining = lengthText.isEmpty() ? 0 : lengthText.toLongLong(&ok);
    if (!ok || m_bodyRemaining < 0 || m_bodyRemaining > kMaxBodyBytes) {
        fail(ok ? 413 : 400, "bad Content-Length");
        return false;
    }
    // Even an empty body goes through Body, where parseBody() dispatches at once.
    m_state = State::Body;
    return true;
}

bool HttpConnection::parseBody()
{
    // Takes no more than this request's body, leaving any following request's bytes buffered.
    const qint64 take = qMin<qint64>(m_bodyRemaining, m_buffer.size());
    m_request.body.append(m_buffer.left(take));
    m_buffer.remove(0, take);
    m_bodyRemaining -= take;
    if (m_bodyRemaining > 0)
        return false;
    dispatch();
    return true;
}

bool HttpConnection::parseChunkedBody()
{
    for (;;) {
        const int lineEnd = m_buffer.indexOf("\r\n");
        if (lineEnd < 0)
            return false;
        bool ok = false;
        // Chunk extensions after ';' are dropped; the size is hex.
        const qint64 size = m_buffer.left(lineEnd).split(';').value(0).trimmed().toLongLong(&ok, 16);
        // The limit covers the body assembled so far plus this chunk.
        if (!ok || size < 0 || m_request.body.size() + size > kMaxBodyBytes) {
            fail(400, "bad chunk");
            return false;
        }
        if (size == 0) {
            // Last chunk: skip optional trailers up to the empty line.
            const int trailerEnd = m_buffer.indexOf("\r\n\r\n", lineEnd);
            // "0\r\n\r\n" with no trailers. Otherwise everything up to the first blank line is
            // discarded as trailers.
            const bool noTrailers = m_buffer.mid(lineEnd, 4) == "\r\n\r\n";
            if (!noTrailers && trailerEnd < 0)
                return false;
            m_buffer.remove(0, (noTrailers ? lineEnd : trailerEnd) + 4);
            dispatch();
            return true;
        }
        // The size line, its CRLF, the data and the closing CRLF must all be buffered: for
        // "5\r\nhello\r\n", lineEnd is 1 and 10 bytes are needed. The closing CRLF is skipped
        // without being checked.
        if (m_buffer.size() < lineEnd + 2 + size + 2)
            return false;
        m_request.body.append(m_buffer.mid(lineEnd + 2, size));
        m_buffer.remove(0, lineEnd + 2 + size + 2);
    }
}

void HttpConnection::dispatch()
{
    // Answering stops all parsing until respond() writes the answer.
    m_state = State::Answering;
    m_request.receivedMs = QDateTime::currentMSecsSinceEpoch();
    emit requestReceived(this, m_request);
}

void HttpConnection::fail(int status, const QByteArray &text)
{
    // The error answer always closes the connection, through writeNow() and finishResponse().
    m_keepAlive = false;
    m_state = State::Answering;
    writeNow(HttpResponse::text(status, text));
}

void HttpConnection::respond(const HttpResponse &response)
{
    // Only the first respond() for a request takes effect; a later one, or one after a close, is
    // ignored.
    if (!m_socket || m_state != State::Answering)
        return;
    switch (response.delivery) {
    case HttpResponse::Delivery::Never:
        // The state stays Answering, so no further request from this socket is read.
        return; // the socket stays open and silent
    case HttpResponse::Delivery::LiveStream:
        startStream(response);
        return;
    default:
        break;
    }
    // The response is captured by value, so a delayed delivery does not depend on the caller's
    // copy; the timer dies with this object.
    auto deliver = [this, response] {
        if (!m_socket)
            return;
        if (response.delivery == HttpResponse::Delivery::SlowChunks)
            writeSlowChunks(response);
        else if (response.delivery == HttpResponse::Delivery::CloseMidBody
                 || response.delivery == HttpResponse::Delivery::ChunkedCut
                 || response.delivery == HttpResponse::Delivery::CloseDelimitedCut)
            writeHalfAndClose(response);
        else if (response.delivery == HttpResponse::Delivery::Stall)
            writeStall(response);
        else if (response.delivery == HttpResponse::Delivery::CloseInHead)
            writeHeadCutAndClose(response);
        else if (response.delivery == HttpResponse::Delivery::Endless)
            startEndless(response);
        else if (response.delivery == HttpResponse::Delivery::Repeated)
            startRepeated(response);
        else if (response.delivery == HttpResponse::Delivery::Chunked)
            writeChunked(response);
        else if (response.delivery == HttpResponse::Delivery::CloseDelimited)
            writeCloseDelimited(response);
        else
            writeNow(response);
    };
    // Never early: a coarse timer (Qt's choice from 2 s on) may fire 5 % before its time.
    if (response.delayMs > 0)
        QTimer::singleShot(response.delayMs, Qt::PreciseTimer, this, deliver);
    else
        deliver();
}

QByteArray HttpConnection::statusAndHeaders(const HttpResponse &response, bool chunked, qint64 length) const
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
                      + HttpResponse::reasonPhrase(response.status) + "\r\n";
    // An empty content type sends no Content-Type header.
    if (!response.contentType.isEmpty())
        head += "Content-Type: " + response.contentType + "\r\n";
    for (const auto &header : response.headers)
        head += header.first + ": " + header.second + "\r\n";
    // chunked wins over a length; a length of -1 with no chunking sends neither, so the body ends
    // at the close.
    if (chunked)
        head += "Transfer-Encoding: chunked\r\n";
    else if (length >= 0)
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    // Reflects m_keepAlive when the head is built, so callers that close must clear it before
    // writing the head.
    head += m_keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    head += "Server: zelka-test-server\r\n\r\n";
    return head;
}

void HttpConnection::writeHead(const HttpResponse &response, bool chunked, qint64 length)
{
    m_socket->write(statusAndHeaders(response, chunked, length));
    // Answered means the head is queued, not that the body has gone out.
    emit answered(this, QDateTime::currentMSecsSinceEpoch());
}

void HttpConnection::writeNow(const HttpResponse &response)
{
    writeHead(response, false, response.body.size());
    // headOnly still announces the full body length but sends no body, as a HEAD answer does.
    if (!response.headOnly)
        m_socket->write(response.body);
    finishResponse();
}

void HttpConnection::writeChunked(const HttpResponse &response)
{
    writeHead(response, true, -1);
    // 16 KiB chunks: a 40000-byte body goes as 16384, 16384 and 7232 bytes, then the last chunk.
    for (qsizetype at = 0; at < response.body.size(); at += kCutChunkBytes)
        m_socket->write(chunkOf(response.body.mid(at, kCutChunkBytes)));
    m_socket->write("0\r\n\r\n");
    finishResponse();
}

void HttpConnection::writeCloseDelimited(const HttpResponse &response)
{
    // Cleared before the head, so it says "Connection: close"; the client finds the body's end
    // only at the close.
    m_keepAlive = false;
    writeHead(response, false, -1);
    m_socket->write(response.body);
    finishResponse();
}

void HttpConnection::writeSlowChunks(const HttpResponse &response)
{
    // With the length announced, a client can measure its progress while the body trickles.
    const bool chunked = !response.slowWithLength;
    // The length is ignored when chunked is true.
    writeHead(response, chunked, response.body.size());
    // Pushes the head out before the first timer tick.
    m_socket->flush();
    auto remaining = std::make_shared<QByteArray>(response.body);
    m_chunkTimer = new QTimer(this);
    m_chunkTimer->setInterval(qMax(1, response.chunkDelayMs));
    connect(m_chunkTimer, &QTimer::timeout, this, [this, remaining, chunked] {
        if (!m_socket)
            return;
        // 16 bytes per tick: a 100-byte body at 50 ms goes in 7 ticks (6 × 16 + 4), about 350 ms.
        // An empty body finishes on the first tick.
        const QByteArray chunk = remaining->left(kSlowChunkBytes);
        remaining->remove(0, chunk.size());
        if (!chunk.isEmpty())
            m_socket->write(chunked ? QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n" : chunk);
        if (remaining->isEmpty()) {
            // deleteLater, because this runs inside the timer's own timeout.
            m_chunkTimer->deleteLater();
            m_chunkTimer = nullptr;
            if (chunked)
                m_socket->write("0\r\n\r\n");
            finishResponse();
        }
    });
    m_chunkTimer->start();
}

// Half the body (or the bytes up to the cut asked for) under the framing the delivery names, then the close: with the length
// announced, delimited by the close alone (both say "Connection: close"), or in chunks
// without the last one on a connection that said it would stay (a server that died).
void HttpConnection::writeHalfAndClose(const HttpResponse &response)
{
    // cutAt wins when set; otherwise half, so 1001 bytes send 500. A cutAt past the end sends the
    // whole body.
    const QByteArray half = response.body.left(response.cutAt >= 0 ? response.cutAt : response.body.size() / 2);
    if (response.delivery == HttpResponse::Delivery::ChunkedCut) {
        writeHead(response, true, -1);
        for (qsizetype at = 0; at < half.size(); at += kCutChunkBytes)
            m_socket->write(chunkOf(half.mid(at, kCutChunkBytes)));
    } else {
        m_keepAlive = false;
        // CloseMidBody announces the full length and sends fewer bytes; CloseDelimitedCut
        // announces none.
        writeHead(response, false, response.delivery == HttpResponse::Delivery::CloseMidBody ? response.body.size() : -1);
        m_socket->write(half);
    }
    m_keepAlive = false;
    // Done, so anything the client sends next is never read.
    m_state = State::Done;
    m_socket->disconnectFromHost();
}

// The state stays Answering: the socket stays open, silent, until the client closes it.
void HttpConnection::writeStall(const HttpResponse &response)
{
    // The full length is announced but only the first stallAfterBytes bytes are sent.
    writeHead(response, false, response.body.size());
    m_socket->write(response.body.left(response.stallAfterBytes));
}

// A server that dies while it answers: the close falls inside a header line.
void HttpConnection::writeHeadCutAndClose(const HttpResponse &response)
{
    m_keepAlive = false;
    const QByteArray head = statusAndHeaders(response, false, response.body.size());
    // Sends the status line, its CRLF and the first four bytes of the next header line, then
    // closes.
    m_socket->write(head.left(head.indexOf("\r\n") + 6));
    m_state = State::Done;
    m_socket->disconnectFromHost();
}

void HttpConnection::startEndless(const HttpResponse &response)
{
    // Keep-alive is cleared before the head, so it says close.
    m_keepAlive = false;
    m_state = State::Streaming;
    writeHead(response, true, -1);
    // The response body is the first chunk; filler chunks follow it.
    m_socket->write(chunkOf(response.body));
    m_streamPiece = endlessChunk();
    // -1 means no limit, since topUpStream() only counts positive values down.
    m_piecesLeft = -1;
    // Written as the socket drains: the next chunks go once the kernel took the ones before.
    connect(m_socket, &QTcpSocket::bytesWritten, this, &HttpConnection::topUpStream);
    topUpStream();
}

// Never held whole: a piece written again and again as the client reads, as long as it reads.
void HttpConnection::startRepeated(const HttpResponse &response)
{
    m_keepAlive = false;
    m_state = State::Streaming;
    // The length covers the body plus every repeat: 100 bytes and 3 repeats of 1000 bytes announce
    // 3100. With 0 repeats, only the body is sent before the close.
    writeHead(response, false, response.body.size() + response.repeatedPiece.size() * response.repeats);
    m_socket->write(response.body);
    m_streamPiece = response.repeatedPiece;
    m_piecesLeft = response.repeats;
    connect(m_socket, &QTcpSocket::bytesWritten, this, &HttpConnection::topUpStream);
    topUpStream();
}

void HttpConnection::topUpStream()
{
    if (!m_socket || m_state != State::Streaming)
        return;
    // Keeps at least two pieces, and never less than 64 KiB, queued. The bytesWritten signal
    // refills the queue as the kernel takes data, so memory stays bounded whatever the client's
    // pace.
    const qint64 ahead = qMax<qint64>(2 * m_streamPiece.size(), kEndlessChunkBytes);
    while (m_piecesLeft != 0 && m_socket->bytesToWrite() < ahead) {
        m_socket->write(m_streamPiece);
        m_piecesLeft -= m_piecesLeft > 0 ? 1 : 0;
    }
    // Reached only by a counted repeat. disconnectFromHost() still sends what is queued before
    // closing.
    if (m_piecesLeft == 0) {
        m_state = State::Done;
        m_socket->disconnectFromHost();
    }
}

void HttpConnection::startStream(const HttpResponse &response)
{
    m_keepAlive = false;
    m_state = State::Streaming;
    // No length is announced: the body is whatever writeStreamData() supplies until closeStream().
    writeHead(response, false, -1);
    emit liveStreamRequested(this, response.liveStreamName);
}

void HttpConnection::writeStreamData(const QByteArray &data)
{
    // Ignored before the stream starts and after it closes.
    if (m_socket && m_state == State::Streaming)
        m_socket->write(data);
}

void HttpConnection::closeStream()
{
    if (!m_socket || m_state != State::Streaming)
        return;
    m_state = State::Done;
    m_socket->disconnectFromHost();
}

void HttpConnection::finishResponse()
{
    // Without keep-alive the connection closes once queued bytes are sent.
    if (!m_keepAlive) {
        m_state = State::Done;
        m_socket->disconnectFromHost();
        return;
    }
    m_state = State::Headers;
    // Cleared for the next request, whose header parse fills it again.
    m_request = TestServerRequest();
    // Bytes that arrived while answering raised no readyRead that was acted on, so a queued call
    // picks them up.
    if (!m_buffer.isEmpty() || m_socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &HttpConnection::onReadyRead);
}
