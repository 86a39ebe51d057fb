#pragma once

#include "framingwalk.h"

// Follows the tags of a body that opens as FLV ("FLV", a version byte, flags and the
// header's length): after the header and the first PreviousTagSize, each tag is an 11-byte
// header (type, 24-bit data size, timestamp, stream id), its data and a PreviousTagSize.
class FlvTagWalk : public FramingWalk
{
protected:
    int headerBytes(const QByteArray &header, qint64 at) const override;
    Step read(const QByteArray &header, qint64 at, qint64 *length) override;
    // A file of the header alone is no record.
    bool wholeHere() const override { return m_sawTag; }

private:
    bool m_sawTag = false;
};
