#include "mp4boxwalk.h"

#include <QtEndian>

#include <algorithm>

#include "mp4randomaccess.h"
#include "mp4segmentindex.h"

namespace {

constexpr int kHeaderBytes = 8;       // 32-bit size, type
constexpr int kLargeHeaderBytes = 16; // size 1: a 64-bit size follows the type
// A movie box's index grows with the recording's length (hours of samples take a few MB);
// beyond this it is not read, and the record cannot be judged by it.
constexpr qint64 kMaxMovieBytes = 64 * 1024 * 1024;
// A fragment's own index, a segment index, a random access box: a few KB for seconds of
// samples or fragments, a few MB for a day's.
constexpr qint64 kMaxIndexBytes = 16 * 1024 * 1024;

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
    if (type == "moof")
        m_fragmentStarts.append(at);
    if (size == 0) {
        m_movieToTheEnd = firstMovie;
        if (firstMovie)
            m_movie.keep(at + header.size(), -1, kMaxMovieBytes);
        m_fragmentUnread = m_fragmentUnread || type == "moof"; // its runs' data cannot follow it
        return Step::ToTheEnd; // the last box runs to the end of the body
    }
    *length = size == 1 ? qint64(qFromBigEndian<quint64>(header.constData() + kHeaderBytes)) : qint64(size);
    if (*length < header.size())
        return Step::Over; // too short for its header: the walk breaks there
    if (firstMovie)
        m_movie.keep(at + header.size(), at + *length, kMaxMovieBytes);
    keepIndexBox(type, at, at + header.size(), at + *length);
    return Step::Over;
}

// Fragments, segment indexes and the random access box are kept until they came whole.
void Mp4BoxWalk::keepIndexBox(const QByteArray &type, qint64 at, qint64 contentAt, qint64 end)
{
    if (type == "moof") {
        // Without the movie box before it, a fragment's tracks are unknown.
        m_fragment.keep(contentAt, end, kMaxIndexBytes);
        m_fragmentAt = at;
        m_fragmentUnread = m_fragmentUnread || m_fragment.tooLong() || !m_indexRead;
    } else if (type == "sidx") {
        m_segmentIndex.keep(contentAt, end, kMaxIndexBytes);
        m_segmentIndexEnd = end;
        m_segmentIndexUnread = m_segmentIndexUnread || m_segmentIndex.tooLong();
    } else if (type == "mfra") {
        m_randomAccess.keep(contentAt, end, kMaxIndexBytes);
        m_randomAccessAt = at;
        m_randomAccessEnd = end;
        m_randomAccessMet = !m_randomAccess.tooLong();
        m_randomAccessProves = false;
    }
}

void Mp4BoxWalk::observe(QByteArrayView part, qint64 at)
{
    const qint64 passed = at + part.size();
    m_opening.take(part, at);
    m_movie.take(part, at);
    if (!m_movieToTheEnd && !m_indexRead && (m_movie.whole() || m_movie.tooLong()))
        readMovie(passed);
    m_fragment.take(part, at);
    if (m_fragment.whole() || m_fragment.tooLong())
        readFragment(passed);
    m_segmentIndex.take(part, at);
    if (m_segmentIndex.whole() || m_segmentIndex.tooLong())
        readSegmentIndex();
    m_randomAccess.take(part, at);
    if (m_randomAccess.whole() || m_randomAccess.tooLong())
        readRandomAccess();
    m_probe.take(part, at);
}

void Mp4BoxWalk::readMovie(qint64 passed)
{
    m_index = m_movie.whole() ? Mp4MovieIndex::read(m_movie.bytes()) : Mp4MovieIndex();
    m_indexRead = true;
    m_movie.release(); // read once, good or not
    m_probe.add(m_index.firstVideoSamples, passed);
    // Samples of media that came before the movie box: only what was kept of it can be tried.
    m_probe.tryKept(m_opening.bytes(), 0);
    m_opening.release();
}

void Mp4BoxWalk::readFragment(qint64 passed)
{
    const Mp4Fragment fragment = m_fragment.whole() ? Mp4Fragment::read(m_fragment.bytes(), m_fragmentAt, m_index)
                                                    : Mp4Fragment();
    m_fragment.release();
    m_fragmentUnread = m_fragmentUnread || !fragment.readable;
    m_fragmentsDataEnd = qMax(m_fragmentsDataEnd, fragment.dataEnd);
    m_probe.add(fragment.firstVideoSamples, passed);
}

void Mp4BoxWalk::readSegmentIndex()
{
    const Mp4SegmentIndex index = m_segmentIndex.whole() ? Mp4SegmentIndex::read(m_segmentIndex.bytes(), m_segmentIndexEnd)
                                                         : Mp4SegmentIndex();
    m_segmentIndex.release();
    m_segmentIndexUnread = m_segmentIndexUnread || !index.readable;
    m_segmentsEnd = qMax(m_segmentsEnd, index.rangeEnd);
    // One before every fragment indexes them all; those between fragments index their own.
    if (m_fragmentStarts.isEmpty())
        m_firstSegmentsEnd = qMax(m_firstSegmentsEnd, index.rangeEnd);
}

void Mp4BoxWalk::readRandomAccess()
{
    const Mp4RandomAccess access = m_randomAccess.whole()
        ? Mp4RandomAccess::read(m_randomAccess.bytes(), m_randomAccessEnd - m_randomAccessAt)
        : Mp4RandomAccess();
    m_randomAccess.release();
    const QList<qint64> &named = access.fragmentOffsets;
    m_randomAccessMet = access.readable
        && std::all_of(named.cbegin(), named.cend(), [this](qint64 offset) { return offset < m_randomAccessAt; });
    // Its end proves the record's only where it agrees with the body: its own size, and a
    // fragment at each place it names.
    m_randomAccessProves = m_randomAccessMet && access.sizeAgrees
        && std::all_of(named.cbegin(), named.cend(), [this](qint64 offset) {
               return std::binary_search(m_fragmentStarts.cbegin(), m_fragmentStarts.cend(), offset);
           });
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

bool Mp4BoxWalk::indexesMet() const
{
    return !m_fragmentUnread && m_fragmentsDataEnd <= seen() && !m_segmentIndexUnread && m_segmentsEnd <= seen()
        && m_randomAccessMet;
}

bool Mp4BoxWalk::wholeHere() const
{
    if (!m_sawMovie || !indexesMet())
        return false;
    const Mp4MovieIndex movie = index();
    if (movie.state == Mp4MovieIndex::State::Read)
        return movie.chunksEnd <= seen() && !movie.samplesUnplaced;
    // A movie box of its own size that cannot be read is no record of ours (holdsPicture());
    // one that runs to the end and does not add up was cut.
    return !(m_movieToTheEnd && movie.state == Mp4MovieIndex::State::Cut);
}

bool Mp4BoxWalk::holdsPicture() const
{
    const Mp4MovieIndex movie = index();
    if (movie.state != Mp4MovieIndex::State::Read)
        return false;
    if (m_indexRead)
        return m_probe.found() || m_probe.untried();
    // A movie box that runs to the end came after its samples: they are tried against what
    // was kept of the body's start.
    SamplePictureProbe probe;
    probe.add(movie.firstVideoSamples, seen());
    probe.tryKept(m_opening.bytes(), 0);
    return probe.found() || probe.untried();
}

bool Mp4BoxWalk::provesEnd() const
{
    if (!m_indexRead || m_index.state != Mp4MovieIndex::State::Read || !endsWhole())
        return false;
    if (!m_index.fragmented)
        return m_index.chunksEnd > 0;
    const bool randomAccessLast = m_randomAccessEnd == seen() && m_randomAccessProves;
    return randomAccessLast || (m_firstSegmentsEnd > 0 && m_firstSegmentsEnd == seen());
}

bool Mp4BoxWalk::ruledOut() const
{
    if (FramingWalk::ruledOut())
        return true;
    if (!m_indexRead)
        return false;
    return m_index.state != Mp4MovieIndex::State::Read || m_index.videoTracks.isEmpty()
        || (!m_index.fragmented && m_index.videoSamples == 0) || m_probe.exhausted();
}
