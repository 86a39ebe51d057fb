#include "downloadbodycheck.h"

namespace {

// Enough of an error document's start to name the error; a file's start is only looked at.
constexpr qsizetype kKeptBytes = 64 * 1024;

// The types servers give their error answers: text of any kind, JSON and XML (also as
// the suffix of a type of their own, such as "application/problem+json").
bool isDocumentType(const QByteArray &contentType)
{
    const qsizetype end = contentType.indexOf(';');
    const QByteArray type = (end < 0 ? contentType : contentType.left(end)).trimmed().toLower();
    return type.startsWith("text/") || type.endsWith("/json") || type.endsWith("+json") || type.endsWith("/xml")
        || type.endsWith("+xml");
}

// An untyped body that opens as a JSON object or array, past blanks and a byte-order
// mark. No video container starts so: they open with a binary box size or a signature.
bool startsLikeJson(const QByteArray &start)
{
    QByteArray text = start.left(64);
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    text = text.trimmed();
    return text.startsWith('{') || text.startsWith('[');
}

} // namespace

void DownloadBodyCheck::takeHead(int status, const QByteArray &contentType, qint64 announcedLength)
{
    m_status = status;
    m_contentType = contentType;
    m_announced = announcedLength;
}

bool DownloadBodyCheck::bodyGoesToFile() const
{
    return isSuccess() && !isDocumentType(m_contentType);
}

void DownloadBodyCheck::takeBody(const QByteArray &piece, qint64 written)
{
    if (m_start.size() < kKeptBytes)
        m_start += piece.left(kKeptBytes - m_start.size());
    m_written += written;
}

DownloadBodyCheck::Verdict DownloadBodyCheck::verdict() const
{
    if (!isSuccess())
        return Verdict::UnexpectedStatus;
    if (isDocument())
        return Verdict::ErrorDocument;
    // Compared here rather than trusted to the network layer. Qt 6.4 ends a reply that the
    // server cut short after its head without an error where the answer was in the socket
    // as soon as the request was written (a quick server in another process):
    // QHttpProtocolHandler::sendRequest then reads it through a queued _q_receiveReply,
    // which leaves the channel in its WaitingState; the close, seen by _q_readyRead, goes
    // to QHttpNetworkConnectionChannel::_q_error, which outside the ReadingState takes it
    // for a kept-alive connection closed under a new request and sends the request again
    // (resendCurrentRequest); _q_readyRead then calls _q_receiveReply on the closed socket,
    // which takes a close in the body for the end of a body without length (allDone).
    if (m_announced >= 0 && m_written != m_announced)
        return Verdict::Incomplete;
    return Verdict::Complete;
}

QByteArray DownloadBodyCheck::errorBody() const
{
    const Verdict v = verdict();
    return v == Verdict::ErrorDocument || v == Verdict::UnexpectedStatus ? m_start : QByteArray();
}

QString DownloadBodyCheck::textOf(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Complete:
        break;
    case Verdict::Incomplete:
        return QStringLiteral("下载不完整.");
    case Verdict::ErrorDocument:
        return QStringLiteral("服务器返回的不是文件.");
    case Verdict::UnexpectedStatus:
        return QStringLiteral("服务器未返回文件.");
    }
    return QString();
}

bool DownloadBodyCheck::isSuccess() const
{
    return m_status >= 200 && m_status < 300;
}

bool DownloadBodyCheck::isDocument() const
{
    return isDocumentType(m_contentType) || (m_contentType.isEmpty() && startsLikeJson(m_start));
}
