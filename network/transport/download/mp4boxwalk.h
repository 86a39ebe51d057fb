#pragma once

#include "bodyspan.h"
#include "framingwalk.h"

// Follows the top-level boxes of a body that opens as MP4: an "ftyp" box first, or one of
// the boxes a file may open with without it ("moov", "mdat", "free", "skip", "wide").
// Fragmented files are boxes too (moof, mdat). The movie box's content is kept until its
// chunk table is read (Mp4ChunkTable): it says where the media must end, which proves a
// body whole that nothing else delimits, and is what a last box of size 0 (running to the
// end) has in place of a length.
class Mp4BoxWalk : public FramingWalk
{
public:
    // The movie box's chunks all end within the body (a fragmented file's lists none).
    bool provesEnd() const override;

protected:
    int headerBytes(const QByteArray &header, qint64 at) const override;
    Step read(const QByteArray &header, qint64 at, qint64 *length) override;
    // A movie box ("moov", which a fragmented file has too) came: a file whose movie box
    // comes last, cut where an earlier box ended, has none.
    bool wholeHere() const override;
    void observe(const QByteArray &piece, qint64 pieceStart) override;

private:
    // Where the movie's chunks end: -1 before the movie box came whole, or where it cannot be read.
    qint64 chunksEnd() const;

    bool m_sawMovie = false;
    bool m_mediaToTheEnd = false; // the last box is an "mdat" of size 0 after the movie box
    bool m_movieToTheEnd = false; // the last box is the movie box, of size 0
    BodySpan m_movie;
    qint64 m_chunksEnd = -1; // read from a movie box of its own size
};
