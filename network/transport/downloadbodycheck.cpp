#include "downloadbodycheck.h"

#include "downloadfailure.h"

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

// A body that opens, past a byte-order mark and blanks, as a JSON object or array, an XML
// declaration or an HTML page. No record starts so: MP4 opens with a binary box size,
// MPEG-PS and H.264/H.265 with zero bytes, MPEG-TS with 0x47 and a binary header, FLV with
// "FLV" and a version byte.
bool startsLikeDocument(const QByteArray &start)
{
    qsizetype at = start.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (at < start.size() && (start[at] == ' ' || start[at] == '\t' || start[at] == '\r' || start[at] == '\n'))
        ++at;
    const QByteArray opening = start.mid(at, 16).toLower();
    return opening.startsWith('{') || opening.startsWith('[') || opening.startsWith("<?xml")
        || opening.startsWith("<!doctype html") || opening.startsWith("<html");
}

} // namespace

void DownloadBodyCheck::takeHead(int status, const QByteArray &contentType, qint64 announcedLength)
{
    m_status = status;
    m_contentType = contentType;
    m_announced = announcedLength;
}

void DownloadBodyCheck::takeResend()
{
    // A redirection's head is followed by a request of its own.
    if (m_status != 0 && (m_status < 300 || m_status >= 400))
        m_resent = true;
}

bool DownloadBodyCheck::bodyGoesToFile() const
{
    return m_status == 200 && !isDocumentType(m_contentType);
}

void DownloadBodyCheck::takeBody(const QByteArray &piece, qint64 written)
{
    if (m_start.size() < kKeptBytes)
        m_start += piece.left(kKeptBytes - m_start.size());
    m_received += piece.size();
    m_written += written;
    for (FramingWalk *walk : walks())
        walk->take(piece);
}

DownloadBodyCheck::Verdict DownloadBodyCheck::verdict() const
{
    if (m_status != 200)
        return Verdict::UnexpectedStatus;
    if (isDocument())
        return Verdict::ErrorDocument;
    if (m_received == 0)
        return Verdict::Empty;
    // Compared here rather than trusted to the network layer. Qt 6.4 ends a reply that the
    // server cut short after its head without an error where the answer was in the socket
    // as soon as the request was written (a quick server in another process):
    // QHttpProtocolHandler::sendRequest then reads it through a queued _q_receiveReply,
    // which leaves the channel in its WaitingState; the close, seen by _q_readyRead, goes
    // to QHttpNetworkConnectionChannel::_q_error, which outside the ReadingState takes it
    // for a kept-alive connection closed under a new request and sends the request again
    // (resendCurrentRequest); _q_readyRead then calls _q_receiveReply on the closed socket,
    // which takes a close in the body for the end of a body without length (allDone),
    // whatever the framing: a chunked body without its last chunk ends as complete too.
    // The resend shows (takeResend) where it leaves before the end is reported, which is
    // not always so: where the socket is still closing, the channel sends again only once it
    // closed, after the end went out. So an announced length and a record's own framing
    // (MP4 boxes, FLV tags, MPEG-TS packets) are what tell a cut for certain; a chunked
    // body of another kind (MPEG-PS, raw H.264/H.265), broken off, is caught only where the
    // resend showed first, and one delimited by the close alone (no length, no chunks)
    // cannot be told, cut short, from a whole one.
    if (m_resent)
        return Verdict::ConnectionLost;
    if (m_announced >= 0 && m_written != m_announced)
        return Verdict::Incomplete;
    if (framingBroken())
        return Verdict::Incomplete;
    return Verdict::Complete;
}

QByteArray DownloadBodyCheck::errorBody() const
{
    const Verdict v = verdict();
    // A 2xx other than 200 carries part of a file or nothing: no words of the server's.
    const bool errorStatus = v == Verdict::UnexpectedStatus && (m_status < 200 || m_status >= 300);
    return v == Verdict::ErrorDocument || errorStatus ? m_start : QByteArray();
}

QString DownloadBodyCheck::textOf(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Complete:
        break;
    case Verdict::Incomplete:
        return DownloadFailure::incomplete();
    case Verdict::ConnectionLost:
        return DownloadFailure::connectionLost();
    case Verdict::ErrorDocument:
        return DownloadFailure::notTheFile();
    case Verdict::UnexpectedStatus:
    case Verdict::Empty:
        return DownloadFailure::noFile();
    }
    return QString();
}

bool DownloadBodyCheck::framingBroken() const
{
    for (const FramingWalk *walk : walks()) {
        if (walk->recognised() && !walk->endsWhole())
            return true;
    }
    return false;
}

bool DownloadBodyCheck::isDocument() const
{
    return isDocumentType(m_contentType) || startsLikeDocument(m_start);
}
