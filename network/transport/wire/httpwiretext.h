#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPair>

class QNetworkCookieJar;
class QNetworkRequest;
class QUrl;

// The text of an HTTP/1.1 exchange, apart from any socket: the request's head as it is
// sent, and the lines of an answer read back into their values.
namespace HttpWireText {

using Headers = QList<QPair<QByteArray, QByteArray>>;

// The status line of an answer: "HTTP/1.x nnn reason".
struct StatusLine
{
    bool http11 = true;
    int status = 0;
    QByteArray reason;
};

// The method the request line names.
QByteArray verbOf(QNetworkAccessManager::Operation operation, const QNetworkRequest &request);

// The request line and headers up to the empty line that ends them. Cookies come from
// `jar` unless the request brings its own; the body is asked unencoded unless the request
// asks otherwise.
QByteArray requestHead(const QByteArray &verb, const QNetworkRequest &request, qint64 uploadSize,
                       const QNetworkCookieJar *jar);

// False when `line` is no status line.
bool parseStatusLine(const QByteArray &line, StatusLine &parsed);

// A header line (not the empty one that ends the head) added to `headers`, or folded
// into the last one; false when it is none.
bool addHeaderLine(const QByteArray &line, Headers &headers);

// The size a chunk-size line announces (hex digits, leading zeros allowed, below 2^63);
// -1 when it is none.
qint64 chunkSize(const QByteArray &line);

// A length the server announced, "n" or the same "n, n" repeated; -1 when it is none.
qint64 announcedLength(const QByteArray &value);

// Whether the comma-separated `list` holds `token`, in any case.
bool listHas(const QByteArray &list, const char *token);

// How an answer's body ends, as its head tells: not at all, at its last chunk, at its
// announced length, or with the connection (which then is not kept); or not in a way this
// client reads (a transfer coding other than chunked alone).
struct Framing
{
    enum class End { None, Chunks, Length, Close, Unsupported };
    End end = End::Close;
    // With End::Length, and with End::None where one was announced; -1 when what was
    // announced is no length.
    qint64 length = -1;
    bool keepAlive = true;
};

Framing framingOf(const QByteArray &verb, int status, bool http11, const Headers &headers);

// The error a final status stands for; NoError below 400.
QNetworkReply::NetworkError errorOfStatus(int status);

} // namespace HttpWireText
