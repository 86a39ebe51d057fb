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

// How much of a body's opening tells text from a record.
constexpr qsizetype kOpeningBytes = 4096;

// The length of the UTF-8 sequence a lead byte opens, and the range its second byte
// keeps to (no overlong forms, surrogates or code points past U+10FFFF); 0 for a byte no
// sequence opens with.
int sequenceOf(quint8 lead, quint8 *low, quint8 *high)
{
    *low = 0x80;
    *high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF) {
        *low = lead == 0xE0 ? 0xA0 : 0x80;
        *high = lead == 0xED ? 0x9F : 0xBF;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        *low = lead == 0xF0 ? 0x90 : 0x80;
        *high = lead == 0xF4 ? 0x8F : 0xBF;
        return 4;
    }
    return 0;
}

// Whether the body's opening (its first 4 KB, or all of it) is text: valid UTF-8 (ASCII
// included) without control bytes other than tab, CR and LF. Every record a server sends
// (MP4, FLV, MPEG-PS and -TS, raw H.264/H.265, a device's own container) has binary
// sizes, start codes or flags within its first bytes; an error page, whatever its type
// and first characters, is text. `cut`: the body goes on past `start`, so a character
// may be broken off at its end.
bool opensAsText(const QByteArray &start, bool cut)
{
    const qsizetype end = qMin(start.size(), kOpeningBytes);
    cut = cut || start.size() > kOpeningBytes;
    for (qsizetype at = 0; at < end;) {
        const auto byte = quint8(start[at]);
        if (byte < 0x80) {
            if ((byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n') || byte == 0x7F)
                return false;
            ++at;
            continue;
        }
        quint8 low = 0, high = 0;
        const int length = sequenceOf(byte, &low, &high);
        if (length == 0)
            return false;
        for (int i = 1; i < length; ++i) {
            if (at + i >= end)
                return cut; // broken off where the opening ends
            const auto next = quint8(start[at + i]);
            if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF))
                return false;
        }
        at += length;
    }
    return end > 0;
}

} // namespace

DownloadBodyCheck::DownloadBodyCheck()
    : m_decoding(std::make_unique<ContentDecoding>())
{
}

DownloadBodyCheck::~DownloadBodyCheck() = default;

void DownloadBodyCheck::takeHead(int status, const QByteArray &contentType, const QByteArray &contentEncoding,
                                 qint64 announcedLength)
{
    m_status = status;
    m_contentType = contentType;
    m_announced = announcedLength;
    // The head is told again at the end: the decoding under way goes on.
    if (contentEncoding != m_contentEncoding) {
        m_contentEncoding = contentEncoding;
        m_decoding = std::make_unique<ContentDecoding>(contentEncoding);
    }
}

void DownloadBodyCheck::takeResend()
{
    // A redirection's head is followed by a request of its own.
    if (m_status != 0 && (m_status < 300 || m_status >= 400))
        m_resent = true;
}

bool DownloadBodyCheck::bodyGoesToFile() const
{
    return m_status == 200 && !isDocumentType(m_contentType) && m_decoding->sound();
}

void DownloadBodyCheck::takeArrived(const QByteArray &piece, const ContentDecoding::Sink &sink)
{
    m_arrived += piece.size();
    m_decoding->take(piece, sink);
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
    if (!m_decoding->sound())
        return Verdict::Undecodable;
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
    // The announced length counts the bytes as they came; each decoded one goes to the file.
    if ((m_announced >= 0 && m_arrived != m_announced) || m_written != m_received || !m_decoding->ended())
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
    case Verdict::Undecodable:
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
    return isDocumentType(m_contentType) || opensAsText(m_start, m_received > m_start.size());
}
