#pragma once

#include <QHash>

#include "bodyspan.h"
#include "framingwalk.h"
#include "pespicturescan.h"

// Follows the packs of a body that opens as MPEG-PS (a pack header, 00 00 01 BA, first):
// pack headers of MPEG-2 (14 bytes and their stuffing) or MPEG-1 (12 bytes), the system
// header and PES packets (a start code, a stream id and a 16-bit length), and the program
// end code (00 00 01 B9). A PS has no mark of its own end but that code, which writers
// leave out as often as not. Its pictures come in PES packets of video streams (E0 to EF),
// in the codec its stream map (00 00 01 BC, as GB28181 recorders write it) names, or, where
// it has none, one the stream shows by its own headers; their payloads are scanned for a
// slice until one is found.
class MpegPsWalk : public FramingWalk
{
protected:
    int headerBytes(const QByteArray &header, qint64 at) const override;
    Step read(const QByteArray &header, qint64 at, qint64 *length) override;
    // Pack headers alone are no record.
    bool wholeHere() const override { return m_sawPacket; }
    void observe(QByteArrayView part, qint64 at) override;

private:
    void startVideoPacket(quint8 stream, qint64 at, qint64 length);
    void readStreamMap();

    bool m_sawPacket = false;
    QHash<quint8, VideoCodec> m_mapped;    // video codecs by stream id, from the stream map
    QHash<quint8, PesPictureScan> m_streams; // by stream id, once a packet of it came
    BodySpan m_map;                        // a stream map being read
    quint8 m_videoStream = 0;              // the video packet being read, 0: none
    qint64 m_videoFrom = 0;                // its bytes after the prefix, up to
    qint64 m_videoTo = 0;
};
