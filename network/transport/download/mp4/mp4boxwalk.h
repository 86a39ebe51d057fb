#pragma once

#include <QList>

#include "bodyspan.h"
#include "framingwalk.h"
#include "mp4fragment.h"
#include "mp4movieindex.h"
#include "samplepictureprobe.h"

// Follows the top-level boxes of a body that opens as MP4: an "ftyp" box first, or one of
// the boxes a file may open with without it ("moov", "mdat", "free", "skip", "wide").
// Every index the record carries must be met by the body, whatever ended it: the movie
// box's (every sample its sizes list in a chunk that ends within the body), each fragment's
// runs, each segment index's ("sidx") range and each fragment the random access box
// ("mfra") names. A picture is a video sample that carries a slice (SamplePictureProbe);
// the samples a movie box placed before it came are tried against the body's first
// megabytes, kept until it comes.
class Mp4BoxWalk : public FramingWalk
{
public:
    bool holdsPicture() const override;
    // A movie box of its own size whose chunks the body holds, wherever the box its media
    // runs in ends; for a fragmented file, its random access box at its end, or a segment
    // index before its fragments whose range ends where the body does.
    bool provesEnd() const override;
    // Also a movie box that names no video or cannot be read, or samples tried and none a picture.
    bool ruledOut() const override;

    // What is kept of the body's start until a movie box comes after it.
    static constexpr qint64 kOpeningBytes = 4 * 1024 * 1024;

protected:
    int headerBytes(const QByteArray &header, qint64 at) const override;
    Step read(const QByteArray &header, qint64 at, qint64 *length) override;
    // A movie box came (a file whose movie box comes last, cut where an earlier box ended,
    // has none), and every index the body carries is met.
    bool wholeHere() const override;
    void observe(QByteArrayView part, qint64 at) override;
    // Pictures are its samples', which the probe tries.
    bool seesPictures() const override { return false; }

private:
    // The movie's index: read once its box came whole, or, for one that runs to the end,
    // as far as it came.
    Mp4MovieIndex index() const;
    void keepIndexBox(const QByteArray &type, qint64 at, qint64 contentAt, qint64 end);
    void readMovie(qint64 passed);
    void readFragment(qint64 passed);
    void readSegmentIndex();
    void readRandomAccess();
    bool indexesMet() const;

    bool m_sawMovie = false;
    bool m_movieToTheEnd = false; // the movie box has size 0
    BodySpan m_movie;
    bool m_indexRead = false; // m_index holds what a movie box of its own size says
    Mp4MovieIndex m_index;
    // What a movie box that runs to the end says as far as it came, read once for that length.
    mutable Mp4MovieIndex m_openIndex;
    mutable qsizetype m_openIndexBytes = -1;
    BodySpan m_opening = BodySpan::opening(kOpeningBytes);
    SamplePictureProbe m_probe;

    BodySpan m_fragment; // the movie fragment ("moof") being read
    qint64 m_fragmentAt = 0;
    QList<qint64> m_fragmentStarts;
    qint64 m_fragmentsDataEnd = 0;
    bool m_fragmentUnread = false; // one that could not be read, or came before the movie box

    BodySpan m_segmentIndex; // a "sidx" being read
    qint64 m_segmentIndexEnd = 0;
    qint64 m_segmentsEnd = 0;      // of every one's range
    qint64 m_firstSegmentsEnd = 0; // of those before the first fragment
    bool m_segmentIndexUnread = false;

    BodySpan m_randomAccess; // the "mfra" being read
    qint64 m_randomAccessAt = 0;
    qint64 m_randomAccessEnd = 0;
    bool m_randomAccessMet = true;     // read, and every fragment it names lies before it
    bool m_randomAccessProves = false; // ... at a fragment's start, and its closing box gives its own size
};
