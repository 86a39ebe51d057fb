#pragma once

#include <QByteArrayView>

#include <memory>

#include "videocodec.h"

// Finds a coded picture in one frame of a video stream whose container says where each frame
// lies (an MP4 sample, an FLV video tag's data), fed in pieces of any size. In H.264, H.265
// and H.266 a frame is NAL units each after its length (of `lengthBytes` bytes, as the
// stream's decoder configuration gives it), and a picture is a slice; a length that runs
// past the frame ends it with none. A frame of a codec that is not parsed is a picture where
// it holds more than one byte value: zeros or 0xFF in its place are none.
class FramePictureScan
{
public:
    virtual ~FramePictureScan() = default;

    static std::unique_ptr<FramePictureScan> make(VideoCodec codec, int lengthBytes);

    // A frame of `bytes` bytes begins; what came of the one before is let go.
    virtual void startFrame(qint64 bytes) = 0;
    // The frame's next bytes, at most what is left of it.
    virtual void take(QByteArrayView bytes) = 0;
    bool found() const { return m_found; }

protected:
    bool m_found = false;
};
