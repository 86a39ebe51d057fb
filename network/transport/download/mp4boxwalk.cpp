#include "mp4boxwalk.h"

#include "mp4chunktable.h"

#include <QtEndian>

namespace {

constexpr int kHeaderBytes = 8;       // 32-bit size, type
constexpr int kLargeHeaderBytes = 16; // size 1: a 64-bit size follows the type
// A movie box's index grows with the recording's length (hours of samples take a few MB);
// beyond this its chunks are not read, and the record's end cannot be proved by it.
constexpr qint64 kMaxMovieBytes = 64 * 1024 * 1024;

// The boxes an MP4 file opens with: the file type, or, in files written without it, the
// movie, its media or padding.
bool opensFile(const QByteArray &type)
{
    return type == "ftyp" || type == "moov" || type == "mdat" || type == "free" || type == "skip" || type == "wide";
}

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
    const quint32 size = qFromBigEndian<quint32>(header.constData());
    if (at == 0 && (!opensFile(type) || (size > 1 && size < kHeaderBytes)))
        return Step::Foreign;
    const bool movie = type == "moov";
    if (size == 0) {
        m_mediaToTheEnd = m_sawMovie && type == "mdat";
        m_movieToTheEnd = movie && !m_sawMovie;
        if (m_movieToTheEnd)
            m_movie.keep(at + header.size(), -1, kMaxMovieBytes);
        m_sawMovie = m_sawMovie || movie;
        return Step::ToTheEnd; // the last box runs to the end of the body
    }
    *length = size == 1 ? qint64(qFromBigEndian<quint64>(header.constData() + kHeaderBytes)) : qint64(size);
    if (movie && !m_sawMovie && *length >= header.size())
        m_movie.keep(at + header.size(), at + *length, kMaxMovieBytes);
    m_sawMovie = m_sawMovie || movie;
    return Step::Over; // a length shorter than the header breaks the walk
}

void Mp4BoxWalk::observe(const QByteArray &piece, qint64 pieceStart)
{
    m_movie.take(piece, pieceStart);
    if (m_movie.whole()) {
        m_chunksEnd = Mp4ChunkTable::endOfChunks(m_movie.bytes());
        m_movie.release(); // read once, good or not
    }
}

qint64 Mp4BoxWalk::chunksEnd() const
{
    // A movie box that runs to the end is read as far as it came: cut inside one of its
    // boxes, it does not add up.
    if (m_movieToTheEnd)
        return m_movie.kept() ? Mp4ChunkTable::endOfChunks(m_movie.bytes()) : -1;
    return m_chunksEnd;
}

bool Mp4BoxWalk::wholeHere() const
{
    if (!m_sawMovie)
        return false;
    if (!m_mediaToTheEnd && !m_movieToTheEnd)
        return true;
    const qint64 end = chunksEnd();
    return end >= 0 && seen() >= end;
}

bool Mp4BoxWalk::provesEnd() const
{
    const qint64 end = chunksEnd();
    return end > 0 && seen() >= end && endsWhole();
}
