#pragma once

#include <QList>

#include <memory>

#include "bodyspan.h"
#include "framepicturescan.h"
#include "framingwalk.h"

// Follows the tags of a body that opens as FLV ("FLV", a version byte, flags and the
// header's length): after the header and the first PreviousTagSize, each tag is an 11-byte
// header (type, 24-bit data size, timestamp, stream id), its data and a PreviousTagSize.
// A first tag of script data ("onMetaData") is read whole, whatever its size, for what the
// writer gave of the file's whole: its size, the only mark of an FLV's own end, and the
// places of its key frames, each of which must lie in the body however it ended.
// Tags are audio, video or script data; a video tag that carries a coded frame (not a
// decoder configuration nor a command) is scanned for a slice until one is found.
class FlvTagWalk : public FramingWalk
{
public:
    // The metadata's "filesize" is where the body ended.
    bool provesEnd() const override;
    // Also a body past the size its metadata gives.
    bool lostForGood() const override;

protected:
    int headerBytes(const QByteArray &header, qint64 at) const override;
    Step read(const QByteArray &header, qint64 at, qint64 *length) override;
    // A file of the header alone is no record; one that gives its size is that long, and
    // every key frame its metadata places lies in the body.
    bool wholeHere() const override;
    void observe(QByteArrayView part, qint64 at) override;

private:
    void readVideoHead(const QByteArray &header, qint64 dataAt, qint64 dataEnd);

    bool m_sawTag = false;
    BodySpan m_script;     // the first tag's data, where it is script data
    qint64 m_fileSize = 0;      // from its "onMetaData"; 0 where it gives none
    qint64 m_lastKeyframe = -1; // the last place of a key frame it gives; -1 where it gives none
    BodySpan m_configuration; // a video decoder configuration's first bytes
    VideoCodec m_configurationCodec = VideoCodec::H264;
    int m_lengthBytes = 4;    // of NAL units' lengths, as the configuration gives it
    std::unique_ptr<FramePictureScan> m_frame; // the coded frame being scanned
    qint64 m_frameFrom = 0;
    qint64 m_frameTo = 0;
};
