#include "mp4boxwalk.h"

#include "mp4chunktable.h"

#include <QtEndian>

namespace {

constexpr int kHeaderBytes = 8;       // 32-bit size, type
constexpr int kLargeHeaderBytes = 16; // size 1: a 64-bit size follows the type
// A movie box's index grows with the recording's length (hours of samples take a few MB);
// beyond this its chunks are not read, and a last box of size 0 cannot be proved whole.
constexpr qint64 kMaxMovieBytes = 64 * 1024 * 1024;

} // namespace

int Mp4BoxWalk::headerBytes(const QByteArray &header, qint64) const
{
    if (header.size() < kHeaderBytes)
        return kHeaderBytes;
    return qFromBigEndian<quint32>(header.constData()) == 1 ? kLargeHeaderBytes : kHeaderBytes;
}

FramingWalk::Step Mp4BoxWalk::read(const QByteArray &header, qint64 at, qint64 *length)
{
    const QByteArray type = header.mid(4, 4);
    if (at == 0 && type != "ftyp")
        return Step::Foreign;
    const quint32 size = qFromBigEndian<quint32>(header.constData());
    if (size == 0) {
        m_mediaToTheEnd = m_sawMovie && type == "mdat";
        if (type == "moov")
            m_sawMovie = true;
        return Step::ToTheEnd; // the last box runs to the end of the body
    }
    *length = size == 1 ? qint64(qFromBigEndian<quint64>(header.constData() + kHeaderBytes)) : qint64(size);
    if (type == "moov") {
        m_sawMovie = true;
        if (m_movieStart < 0 && *length - header.size() <= kMaxMovieBytes && *length >= header.size()) {
            m_movieStart = at + header.size();
            m_movieEnd = at + *length;
        }
    }
    return Step::Over; // a length shorter than the header breaks the walk
}

void Mp4BoxWalk::observe(const QByteArray &piece, qint64 pieceStart)
{
    if (m_movieStart < 0 || m_chunksEnd >= 0)
        return;
    const qint64 from = qMax(pieceStart, m_movieStart + m_movie.size());
    const qint64 to = qMin(pieceStart + piece.size(), m_movieEnd);
    if (from < to)
        m_movie.append(piece.constData() + (from - pieceStart), to - from);
    if (m_movieStart + m_movie.size() == m_movieEnd) {
        m_chunksEnd = Mp4ChunkTable::endOfChunks(m_movie);
        m_movieStart = -1; // read once, good or not
        m_movie = QByteArray();
    }
}

bool Mp4BoxWalk::wholeHere() const
{
    if (!m_sawMovie)
        return false;
    return !m_mediaToTheEnd || (m_chunksEnd >= 0 && seen() >= m_chunksEnd);
}
