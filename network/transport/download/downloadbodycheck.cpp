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
    // Compared here rather than trusted to the network layer: Qt 6.4's own reader (which
    // an https address or a proxy still takes) can end a reply the server broke off after
    // its head without an error, having sent the request again, where the answer was in
    // the socket as soon as the request was written. The resend shows (takeResend()), and
    // the announced length and the record's own framing tell a cut besides.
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
