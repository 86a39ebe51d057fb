#pragma once

#include "bodyspan.h"
#include "framingwalk.h"
#include "mp4movieindex.h"

// Follows the top-level boxes of a body that opens as MP4: an "ftyp" box first, or one of
// the boxes a file may open with without it ("moov", "mdat", "free", "skip", "wide").
// Fragmented files are boxes too (moof, mdat). The movie box's content is kept until its
// index is read (Mp4MovieIndex): every chunk it lists must end within the body, whatever
// ended the body, and a video track must have samples there (a fragmented file's fragments
// must carry some). A last box of size 0 (running to the end) ends wherever the bytes stop,
// so it proves no end.
class Mp4BoxWalk : public FramingWalk
{
public:
    bool holdsPicture() const override;
    // Every box has its own size, and the movie's chunks all end within the body (a
    // fragmented file's lists none).
    bool provesEnd() const override;
    // Also a movie box that names no video, or whose index cannot be read.
    bool ruledOut() const override;

protected:
    int headerBytes(const QByteArray &header, qint64 at) const override;
    Step read(const QByteArray &header, qint64 at, qint64 *length) override;
    // A movie box came (a file whose movie box comes last, cut where an earlier box ended,
    // has none), and every chunk it lists ends within the body.
    bool wholeHere() const override;
    void observe(QByteArrayView part, qint64 at) override;
    // Pictures are known once the movie box was read: up to its last chunk, or in fragments.
    bool seesPictures() const override { return m_indexRead && m_index.state == Mp4MovieIndex::State::Read; }

private:
    // The movie's index: read once its box came whole, or, for one that runs to the end,
    // as far as it came.
    Mp4MovieIndex index() const;

    bool m_sawMovie = false;
    bool m_movieToTheEnd = false; // the movie box has size 0
    BodySpan m_movie;
    bool m_indexRead = false; // m_index holds what a movie box of its own size says
    Mp4MovieIndex m_index;
    // What a movie box that runs to the end says as far as it came, read once for that length.
    mutable Mp4MovieIndex m_openIndex;
    mutable qsizetype m_openIndexBytes = -1;
    BodySpan m_fragment; // the movie fragment ("moof") being read
    qint64 m_fragmentAt = 0;
    bool m_fragmentWithVideo = false;
};
