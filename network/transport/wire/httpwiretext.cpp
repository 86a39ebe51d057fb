/*
 * Writes the text of an HTTP/1.1 request head and reads the lines of an answer back into values,
 * with no socket and no state kept between calls. The caller names the method with verbOf and
 * writes requestHead. On the answer, the first line goes to parseStatusLine and each later line to
 * addHeaderLine until the empty one. framingOf then tells how the body ends, chunkSize reads each
 * chunk-size line, and errorOfStatus maps the final status.
 */
#include "httpwiretext.h"

#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkRequest>
#include <QUrl>

#include <algorithm>
#include <limits>

namespace {

// An IPv6 host (its text holds a colon) is bracketed, and a port is added only when it is not 80:
// port 8080 gives "host:8080", while no port or port 80 gives the host alone.
QByteArray hostHeaderOf(const QUrl &url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port(80) != 80)
        host += ':' + QByteArray::number(url.port());
    return host;
}

// An empty path becomes "/", and a query, even an empty one, follows a '?': path "/a" with query
// "b=1" gives "/a?b=1".
QByteArray targetOf(const QUrl &url)
{
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    return target;
}

// 0 to 15, or -1 for anything but a hex digit.
int hexValue(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    return -1;
}

} // namespace

namespace HttpWireText {

// A custom or unknown operation takes the verb from CustomVerbAttribute, which is empty when none
// was set.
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

QByteArray requestHead(const QByteArray &verb, const QNetworkRequest &request, qint64 uploadSize,
                       const QNetworkCookieJar *jar)
{
    const QUrl url = request.url();
    QByteArray head = verb + ' ' + targetOf(url) + " HTTP/1.1\r\nHost: " + hostHeaderOf(url) + "\r\n";
    bool hasAgent = false;
    bool hasCookie = false;
    bool hasCodings = false;
    for (const QByteArray &name : request.rawHeaderList()) {
        // This function writes Host, Content-Length and Connection itself, so the request's own
        // copies are skipped rather than sent twice.
        if (name.compare("Host", Qt::CaseInsensitive) == 0 || name.compare("Content-Length", Qt::CaseInsensitive) == 0
            || name.compare("Connection", Qt::CaseInsensitive) == 0)
            continue;
        hasAgent = hasAgent || name.compare("User-Agent", Qt::CaseInsensitive) == 0;
        hasCookie = hasCookie || name.compare("Cookie", Qt::CaseInsensitive) == 0;
        hasCodings = hasCodings || name.compare("Accept-Encoding", Qt::CaseInsensitive) == 0;
        head += name + ": " + request.rawHeader(name) + "\r\n";
    }
    // POST and PUT announce a length even with nothing to upload, as "Content-Length: 0".
    if (uploadSize > 0 || verb == "POST" || verb == "PUT")
        head += "Content-Length: " + QByteArray::number(uploadSize) + "\r\n";
    // What Qt's own stack sends: servers may look for one.
    if (!hasAgent)
        head += "User-Agent: Mozilla/5.0\r\n";
    // Without it a server may choose any coding; what one sends unasked is still decoded.
    if (!hasCodings)
        head += "Accept-Encoding: identity\r\n";
    // Jar cookies go only as name=value pairs joined by "; ", for example "Cookie: a=1; b=2".
    const QList<QNetworkCookie> cookies = jar && !hasCookie ? jar->cookiesForUrl(url) : QList<QNetworkCookie>();
    if (!cookies.isEmpty()) {
        QList<QByteArray> pairs;
        for (const QNetworkCookie &cookie : cookies)
            pairs.append(cookie.toRawForm(QNetworkCookie::NameAndValueOnly));
        head += "Cookie: " + pairs.join("; ") + "\r\n";
    }
    // Always last, so the empty line closes the head after every added header.
    head += "Connection: keep-alive\r\n\r\n";
    return head;
}

// The code must be exactly three digits from 100 up. "HTTP/1.1 200 OK" gives 200 and "OK", while
// "HTTP/1.1 0200 OK" and "HTTP/2 200" fail.
bool parseStatusLine(const QByteArray &line, StatusLine &parsed)
{
    const QList<QByteArray> parts = line.split(' ');
    bool ok = false;
    const int code = parts.size() >= 2 ? parts.at(1).toInt(&ok) : 0;
    if (!parts.first().startsWith("HTTP/1.") || !ok || code < 100 || code > 999 || parts.at(1).size() != 3)
        return false;
    // Every "HTTP/1." version other than 1.0 counts as 1.1.
    parsed.http11 = parts.first() != "HTTP/1.0";
    parsed.status = code;
    // The rest after the second space, inner spaces kept. For "HTTP/1.1 204" the offset lies past
    // the end, so the reason is empty.
    parsed.reason = line.mid(parts.at(0).size() + parts.at(1).size() + 2);
    return true;
}

bool addHeaderLine(const QByteArray &line, Headers &headers)
{
    // A line that begins with a space or tab continues the last header, joined by one space.
    // Before any header, it is parsed as an ordinary line.
    if ((line.startsWith(' ') || line.startsWith('\t')) && !headers.isEmpty()) {
        headers.last().second += ' ' + line.trimmed();
        return true;
    }
    const qsizetype colon = line.indexOf(':');
    const QByteArray name = line.left(colon).trimmed();
    // Fails with no colon, with a colon first, or with only blanks before the colon.
    if (colon <= 0 || name.isEmpty())
        return false;
    headers.append({name, line.mid(colon + 1).trimmed()});
    return true;
}

qint64 chunkSize(const QByteArray &line)
{
    const qsizetype extension = line.indexOf(';');
    const QByteArray digits = (extension < 0 ? line : line.left(extension)).trimmed();
    if (digits.isEmpty())
        return -1;
    // Any number of hex digits, leading zeros too: the value is what is bounded.
    constexpr qint64 kMostBeforeShift = std::numeric_limits<qint64>::max() >> 4;
    qint64 size = 0;
    for (const char digit : digits) {
        const int value = hexValue(digit);
        // Shifting left by four overflows once size is above max >> 4. So "7fffffffffffffff"
        // passes as the largest qint64, while sixteen 'f's or any non-hex digit give -1. "1a;x"
        // gives 26.
        if (value < 0 || size > kMostBeforeShift)
            return -1;
        size = (size << 4) | value;
    }
    return size;
}

qint64 announcedLength(const QByteArray &value)
{
    qint64 length = -1;
    for (const QByteArray &part : value.split(',')) {
        bool ok = false;
        const QByteArray digits = part.trimmed();
        const qint64 one = digits.toLongLong(&ok);
        // Every part must be a plain non-negative decimal equal to the others: "5, 5" gives 5,
        // while "5, 6", "+5" or an empty part give -1.
        if (!ok || one < 0 || digits.startsWith('+') || (length >= 0 && one != length))
            return -1;
        length = one;
    }
    return length;
}

bool listHas(const QByteArray &list, const char *token)
{
    const QList<QByteArray> parts = list.split(',');
    return std::any_of(parts.cbegin(), parts.cend(),
                       [token](const QByteArray &part) { return part.trimmed().compare(token, Qt::CaseInsensitive) == 0; });
}

Framing framingOf(const QByteArray &verb, int status, bool http11, const Headers &headers)
{
    QByteArray connection;
    QByteArray transfer;
    QByteArray length;
    bool hasLength = false;
    // Repeated headers join into one comma list, so two Content-Length headers "5" and "5" become
    // "5,5", which is accepted.
    for (const auto &[name, value] : headers) {
        if (name.compare("Connection", Qt::CaseInsensitive) == 0)
            connection += ',' + value;
        else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0)
            transfer += ',' + value;
        else if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            length += (hasLength ? "," : "") + value;
            hasLength = true;
        }
    }
    Framing framing;
    // HTTP/1.1 keeps the connection unless a token says close. HTTP/1.0 keeps it only when a token
    // says keep-alive.
    framing.keepAlive = http11 ? !listHas(connection, "close") : listHas(connection, "keep-alive");
    if (verb == "HEAD" || status == 204 || status == 304) {
        framing.end = Framing::End::None;
        // Not this answer's body: the length of the one a GET would bring.
        framing.length = hasLength ? announcedLength(length) : -1;
    } else if (!transfer.isEmpty()) {
        // Chunked is the one transfer coding this client reads; it takes the place of a length.
        const QList<QByteArray> codings = transfer.mid(1).split(',');
        // "chunked" alone gives Chunks. "gzip, chunked" gives Unsupported.
        const bool chunked = codings.size() == 1 && codings.first().trimmed().compare("chunked", Qt::CaseInsensitive) == 0;
        framing.end = chunked ? Framing::End::Chunks : Framing::End::Unsupported;
        // Both: a message made to smuggle another, or a server that got its framing wrong.
        if (hasLength)
            framing.keepAlive = false;
    } else if (hasLength) {
        framing.end = Framing::End::Length;
        framing.length = announcedLength(length);
    }
    // With neither header, end stays Close. The connection cannot be reused after a body that ends
    // with it, nor after one that cannot be read.
    if (framing.end == Framing::End::Close || framing.end == Framing::End::Unsupported)
        framing.keepAlive = false;
    return framing;
}

// As Qt's own reply names an error status, so that callers keep their meaning.
QNetworkReply::NetworkError errorOfStatus(int status)
{
    // 418 shares 400's error. Any other status from 400 to 499 gives UnknownContentError (429, for
    // example), one from 500 up gives UnknownServerError, and 302 gives NoError.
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

} // namespace HttpWireText
