#include "contentdecoding.h"

#include <zlib.h>

namespace {

constexpr int kGzipWindow = 16 + MAX_WBITS;
constexpr int kZlibWindow = MAX_WBITS;
constexpr int kRawWindow = -MAX_WBITS;

// A zlib header: method 8 (deflate) and a check that makes its 16 bits a multiple of 31.
// Some servers send "deflate" as the bare stream without it.
bool opensAsZlib(const QByteArray &piece)
{
    if (piece.size() < 2)
        return false;
    const auto first = quint8(piece[0]);
    return (first & 0x0F) == Z_DEFLATED && ((first << 8) | quint8(piece[1])) % 31 == 0;
}

} // namespace

struct ContentDecoding::Inflater
{
    z_stream stream{};
    bool started = false;
    bool ended = false;

    ~Inflater()
    {
        if (started)
            inflateEnd(&stream);
    }
};

ContentDecoding::ContentDecoding(const QByteArray &contentEncoding)
{
    const QByteArray name = contentEncoding.trimmed().toLower();
    if (name.isEmpty() || name == "identity")
        m_kind = Kind::Identity;
    else if (name == "gzip" || name == "x-gzip")
        m_kind = Kind::Gzip;
    else if (name == "deflate")
        m_kind = Kind::Deflate;
    else
        m_kind = Kind::Unknown;
    if (m_kind == Kind::Gzip || m_kind == Kind::Deflate)
        m_inflater = std::make_unique<Inflater>();
}

ContentDecoding::~ContentDecoding() = default;

bool ContentDecoding::encoded() const
{
    return m_kind != Kind::Identity;
}

bool ContentDecoding::sound() const
{
    return m_kind != Kind::Unknown && !m_broken;
}

bool ContentDecoding::ended() const
{
    return !m_inflater || m_inflater->ended;
}

void ContentDecoding::bound(qint64 roomBytes)
{
    m_bounded = true;
    m_room = roomBytes;
}

bool ContentDecoding::mayGoOut(qint64 bytes)
{
    if (m_bounded && m_decoded + bytes > m_room)
        m_outgrown = true;
    if (m_outgrown)
        return false;
    m_decoded += bytes;
    return true;
}

void ContentDecoding::take(const QByteArray &piece, const Sink &sink)
{
    if (!sound() || piece.isEmpty() || m_outgrown || m_halted)
        return;
    if (!m_inflater) {
        if (mayGoOut(piece.size()))
            sink(piece);
        return;
    }
    z_stream &z = m_inflater->stream;
    if (!m_inflater->started) {
        const int window = m_kind == Kind::Gzip ? kGzipWindow : opensAsZlib(piece) ? kZlibWindow : kRawWindow;
        if (inflateInit2(&z, window) != Z_OK) {
            m_broken = true;
            return;
        }
        m_inflater->started = true;
    }
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(piece.constData()));
    z.avail_in = uInt(piece.size());
    QByteArray out(kPieceBytes, Qt::Uninitialized);
    qsizetype produced = 0;
    // A full output may leave decoded bytes inside zlib with no input left: ask again.
    do {
        if (m_inflater->ended) {
            // Only gzip may go on, with another member; anything after a deflate stream is not it.
            if (m_kind != Kind::Gzip || inflateReset(&z) != Z_OK) {
                m_broken = true;
                return;
            }
            m_inflater->ended = false;
        }
        z.next_out = reinterpret_cast<Bytef *>(out.data());
        z.avail_out = uInt(out.size());
        const int result = inflate(&z, Z_NO_FLUSH);
        produced = out.size() - qsizetype(z.avail_out);
        // No progress with input left: not a stream of this encoding.
        if ((result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
            || (result == Z_BUF_ERROR && produced == 0 && z.avail_in > 0)) {
            m_broken = true;
            return;
        }
        if (produced > 0 && !mayGoOut(produced))
            return; // no more reading, nor writing
        if (produced > 0)
            sink(out.left(produced));
        if (m_halted)
            return;
        m_inflater->ended = result == Z_STREAM_END;
    } while (z.avail_in > 0 || (produced == out.size() && !m_inflater->ended));
}
