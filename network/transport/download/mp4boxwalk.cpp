#include "mp4boxwalk.h"

#include <QtEndian>

namespace {

constexpr int kHeaderBytes = 8;       // 32-bit size, type
constexpr int kLargeHeaderBytes = 16; // size 1: a 64-bit size follows the type
// A movie box's index grows with the recording's length (hours of samples take a few MB);
// beyond this it is not read, and the record cannot be judged by it.
constexpr qint64 kMaxMovieBytes = 64 * 1024 * 1024;
// A fragment's own index: a few KB for seconds of samples.
constexpr qint64 kMaxFragmentBytes = 1024 * 1024;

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
    const bool firstMovie = type == "moov" && !m_sawMovie;
    m_sawMovie = m_sawMovie || firstMovie;
    if (size == 0) {
        m_movieToTheEnd = firstMovie;
        if (firstMovie)
            m_movie.keep(at + header.size(), -1, kMaxMovieBytes);
        return Step::ToTheEnd; // the last box runs to the end of the body
    }
    *length = size == 1 ? qint64(qFromBigEndian<quint64>(header.constData() + kHeaderBytes)) : qint64(size);
    if (*length < header.size())
        return Step::Over; // too short for its header: the walk breaks there
    if (firstMovie)
        m_movie.keep(at + header.size(), at + *length, kMaxMovieBytes);
    // A movie box that says its samples come in fragments: each fragment's index says which.
    if (type == "moof" && seesPictures() && m_index.fragmented) {
        m_fragment.keep(at + header.size(), at + *length, kMaxFragmentBytes);
        m_fragmentAt = at;
    }
    return Step::Over;
}

void Mp4BoxWalk::observe(QByteArrayView part, qint64 at)
{
    m_movie.take(part, at);
    if (!m_movieToTheEnd && !m_indexRead && (m_movie.whole() || m_movie.tooLong())) {
        m_index = m_movie.whole() ? Mp4MovieIndex::read(m_movie.bytes()) : Mp4MovieIndex();
        m_indexRead = true;
        m_movie.release(); // read once, good or not
        if (seesPictures() && m_index.videoSamples > 0)
            notePicture(m_index.chunksEnd); // its pictures lie before its last chunk's end
    }
    m_fragment.take(part, at);
    if (m_fragment.whole()) {
        if (Mp4MovieIndex::fragmentCarries(m_fragment.bytes(), m_index.videoTracks)) {
            m_fragmentWithVideo = true;
            notePicture(m_fragmentAt);
        }
        m_fragment.release();
    }
}

Mp4MovieIndex Mp4BoxWalk::index() const
{
    if (m_indexRead)
        return m_index;
    // A movie box that runs to the end is read as far as it came: cut inside one of its
    // boxes, they do not add up to it.
    if (!m_movieToTheEnd || !m_movie.kept())
        return {};
    if (m_openIndexBytes != m_movie.bytes().size()) {
        m_openIndex = Mp4MovieIndex::read(m_movie.bytes());
        m_openIndexBytes = m_movie.bytes().size();
    }
    return m_openIndex;
}

bool Mp4BoxWalk::wholeHere() const
{
    if (!m_sawMovie)
        return false;
    const Mp4MovieIndex movie = index();
    if (movie.state == Mp4MovieIndex::State::Read)
        return movie.chunksEnd <= seen();
    // A movie box of its own size that cannot be read is no record of ours (holdsPicture());
    // one that runs to the end and does not add up was cut.
    return !(m_movieToTheEnd && movie.state == Mp4MovieIndex::State::Cut);
}

bool Mp4BoxWalk::holdsPicture() const
{
    const Mp4MovieIndex movie = index();
    return movie.state == Mp4MovieIndex::State::Read
        && (movie.videoSamples > 0 || (movie.fragmented && m_fragmentWithVideo));
}

bool Mp4BoxWalk::provesEnd() const
{
    const Mp4MovieIndex movie = index();
    return !runsToTheEnd() && movie.state == Mp4MovieIndex::State::Read && movie.chunksEnd > 0 && endsWhole();
}

bool Mp4BoxWalk::ruledOut() const
{
    if (FramingWalk::ruledOut())
        return true;
    if (!m_indexRead)
        return false;
    return m_index.state != Mp4MovieIndex::State::Read || m_index.videoTracks.isEmpty()
        || (!m_index.fragmented && m_index.videoSamples == 0);
}
