#pragma once

#include <QByteArrayView>

#include "annexbpicturescan.h"

// Finds a coded picture in the PES packets of one video stream of an MPEG-TS or MPEG-PS:
// each packet's header (MPEG-2's, or MPEG-1's stuffing, buffer size and time stamps) is
// stepped over, and the payloads, one elementary stream across the packets, are scanned
// for a slice (AnnexBPictureScan). A packet's header alone, or a payload of padding, 0xFF or
// zeros, holds none.
class PesPictureScan
{
public:
    explicit PesPictureScan(VideoCodec codec = VideoCodec::Unknown);

    // A PES packet begins: the bytes that follow are its own, from its start code (00 00 01,
    // the stream id, the length) where `prefixTaken` is false, else from the byte after those six.
    void startPacket(bool prefixTaken);
    // The packet's next bytes.
    void take(QByteArrayView bytes);
    bool found() const { return m_payload.found(); }

private:
    enum class Stage { Outside, Prefix, Header, Mpeg2Header, Skip, Payload };

    void takeHeaderByte(quint8 byte);
    void takePrefixByte(quint8 byte);
    void takeMpeg1Marker(quint8 byte);

    AnnexBPictureScan m_payload;
    Stage m_stage = Stage::Outside;
    int m_count = 0;    // bytes of the prefix, of MPEG-2's fixed header or of MPEG-1's stuffing taken
    qint64 m_skip = 0;  // header bytes still to step over
    Stage m_afterSkip = Stage::Payload;
};
