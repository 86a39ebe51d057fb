#pragma once

#include "framingwalk.h"

// Follows the top-level boxes of a body that opens as MP4 (an "ftyp" box first).
// Fragmented files are boxes too (moof, mdat).
class Mp4BoxWalk : public FramingWalk
{
protected:
    int headerBytes(const QByteArray &header, qint64 at) const override;
    Step read(const QByteArray &header, qint64 at, qint64 *length) override;
    // A movie box ("moov", which a fragmented file has too) came: a file whose movie box
    // comes last, cut where an earlier box ended, has none.
    bool wholeHere() const override { return m_sawMovie; }

private:
    bool m_sawMovie = false;
};
