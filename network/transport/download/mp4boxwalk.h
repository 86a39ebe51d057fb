#pragma once

#include "framingwalk.h"

// Follows the top-level boxes of a body that opens as MP4 (an "ftyp" box first).
// Fragmented files are boxes too (moof, mdat). A last "mdat" of size 0 (running to the
// end) after the movie box has no length to meet: the movie's chunk table says where it
// must end (Mp4ChunkTable), so the movie box's content is kept until it is read.
class Mp4BoxWalk : public FramingWalk
{
protected:
    int headerBytes(const QByteArray &header, qint64 at) const override;
    Step read(const QByteArray &header, qint64 at, qint64 *length) override;
    // A movie box ("moov", which a fragmented file has too) came: a file whose movie box
    // comes last, cut where an earlier box ended, has none.
    bool wholeHere() const override;
    void observe(const QByteArray &piece, qint64 pieceStart) override;

private:
    bool m_sawMovie = false;
    bool m_mediaToTheEnd = false; // the last box is an "mdat" of size 0 after the movie box
    qint64 m_movieStart = -1;     // the movie box's content, while it is being kept
    qint64 m_movieEnd = -1;
    QByteArray m_movie;
    qint64 m_chunksEnd = -1; // where the movie's chunks end; -1 until read, or unreadable
};
