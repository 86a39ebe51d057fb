#include "downloadbodycheck.h"

#include "downloadfailure.h"


namespace {

// Enough of an error document's start to name the error; a file's start is only looked at.
constexpr qsizetype kKeptBytes = 64 * 1024;

} // namespace

DownloadBodyCheck::DownloadBodyCheck()
    : m_decoding(std::make_unique<ContentDecoding>())
{
}

DownloadBodyCheck::~DownloadBodyCheck() = default;

void DownloadBodyCheck::takeHead(int status, const QByteArray &contentEncoding, qint64 announcedLength,
                                 const QByteArray &transferEncoding)
{
    m_status = status;
    m_announced = announcedLength;
    m_transferEncoding = transferEncoding.trimmed().toLower();
    // The head is told again at the end: the decoding under way goes on.
    if (contentEncoding != m_contentEncoding) {
        m_contentEncoding = contentEncoding;
        m_decoding = std::make_unique<ContentDecoding>(contentEncoding);
        applyRoom();
    }
}

void DownloadBodyCheck::takeFreeSpace(qint64 bytes)
{
    if (bytes < 0) // not known: the write tells
        return;
    m_roomFromStart = m_received + bytes;
    applyRoom();
}

void DownloadBodyCheck::applyRoom()
{
    if (m_roomFromStart < 0)
        return;
    const qint64 reserve = m_decoding->encoded() ? kFreeSpaceReserveBytes : 0;
    m_decoding->bound(qMax<qint64>(0, m_roomFromStart - reserve));
}

void DownloadBodyCheck::takeResend()
{
    // A redirection's head is followed by a request of its own.
    if (m_status != 0 && (m_status < 300 || m_status >= 400))
        m_resent = true;
}

bool DownloadBodyCheck::bodyGoesToFile() const
{
    return m_status == 200 && m_decoding->sound() && delimiting() != Delimiting::Unknown;
}

void DownloadBodyCheck::takeArrived(const QByteArray &piece, const ContentDecoding::Sink &sink)
{
    m_arrived += piece.size();
    // A piece may inflate to gigabytes: the decoding stops as soon as the verdict is known.
    m_decoding->take(piece, [this, &sink](const QByteArray &decoded) {
        sink(decoded);
        if (decidedEarly())
            m_decoding->halt();
    });
}

void DownloadBodyCheck::takeBody(const QByteArray &piece, qint64 written)
{
    if (m_start.size() < kKeptBytes)
        m_start += piece.left(kKeptBytes - m_start.size());
    m_received += piece.size();
    m_written += written;
    for (RecordWalk *walk : walks())
        walk->take(piece);
}

bool DownloadBodyCheck::decidedEarly() const
{
    if (m_decoding->outgrown())
        return true;
    // Any other answer is read to its end: its status says what it is.
    if (!bodyGoesToFile())
        return false;
    for (const RecordWalk *walk : walks()) {
        if (!walk->lostForGood())
            return false;
    }
    // What is no record is read as far as its start names the error.
    return !noRecord() || m_start.size() >= kKeptBytes;
}

DownloadBodyCheck::Verdict DownloadBodyCheck::verdict() const
{
    if (m_decoding->outgrown())
        return Verdict::NoRoom;
    if (m_status != 200)
        return Verdict::UnexpectedStatus;
    if (!m_decoding->sound() || delimiting() == Delimiting::Unknown)
        return Verdict::Undecodable;
    if (m_received == 0)
        return Verdict::Empty;
    // Told by its start, whatever came after it (or did not).
    if (noRecord())
        return Verdict::ErrorDocument;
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
    // are what tell a cut for certain; a chunked body of a format without framing of its
    // own (raw H.264/H.265), broken off, is caught only where the resend showed first.
    if (m_resent)
        return Verdict::ConnectionLost;
    // The announced length counts the bytes as they came; each decoded one goes to the file.
    if ((m_announced >= 0 && m_arrived != m_announced) || m_written != m_received || !m_decoding->ended())
        return Verdict::Incomplete;
    // The transport says the body is whole; the record must say so too, under every framing.
    const RecordWalk *walk = record();
    if (!walk)
        return Verdict::ErrorDocument;
    if (!walk->endsWhole())
        return Verdict::Incomplete;
    if (!walk->holdsPicture())
        return Verdict::ErrorDocument;
    // Ended by the close alone, a record cut anywhere looks ended: only its own index or size tells.
    if (delimiting() == Delimiting::Close && !walk->provesEnd())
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
    case Verdict::NoRoom:
        return DownloadFailure::diskFull();
    case Verdict::UnexpectedStatus:
    case Verdict::Empty:
        return DownloadFailure::noFile();
    }
    return QString();
}

// A Transfer-Encoding other than chunked is one the network layer does not undo.
DownloadBodyCheck::Delimiting DownloadBodyCheck::delimiting() const
{
    if (m_transferEncoding == "chunked")
        return Delimiting::Chunks;
    if (!m_transferEncoding.isEmpty())
        return Delimiting::Unknown;
    return m_announced >= 0 ? Delimiting::Length : Delimiting::Close;
}

const RecordWalk *DownloadBodyCheck::record() const
{
    for (const RecordWalk *walk : walks()) {
        if (walk->recognised() && !walk->ruledOut())
            return walk;
    }
    return nullptr;
}

bool DownloadBodyCheck::noRecord() const
{
    for (const RecordWalk *walk : walks()) {
        if (!walk->ruledOut())
            return false;
    }
    return true;
}
