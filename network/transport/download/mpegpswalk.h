#pragma once

#include "framingwalk.h"

// Follows the packs of a body that opens as MPEG-PS (a pack header, 00 00 01 BA, first):
// pack headers of MPEG-2 (14 bytes and their stuffing) or MPEG-1 (12 bytes), the system
// header and PES packets (a start code, a stream id and a 16-bit length), and the program
// end code (00 00 01 B9). A PS has no mark of its own end but that code, which writers
// leave out as often as not. Its pictures come in PES packets of video streams (E0 to EF).
class MpegPsWalk : public FramingWalk
{
protected:
    int headerBytes(const QByteArray &header, qint64 at) const override;
    Step read(const QByteArray &header, qint64 at, qint64 *length) override;
    // Pack headers alone are no record.
    bool wholeHere() const override { return m_sawPacket; }

private:
    bool m_sawPacket = false;
};
