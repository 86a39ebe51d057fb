#pragma once

#include "bodyspan.h"
#include "framingwalk.h"

// Follows the tags of a body that opens as FLV ("FLV", a version byte, flags and the
// header's length): after the header and the first PreviousTagSize, each tag is an 11-byte
// header (type, 24-bit data size, timestamp, stream id), its data and a PreviousTagSize.
// A first tag of script data ("onMetaData") is read for the file's size, where the writer
// gave one: the only mark of an FLV's own end, which the body must meet however it ended.
// Tags are audio, video or script data; a video tag that carries a coded picture (not a
// decoder configuration nor a command) is a picture.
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
    // A file of the header alone is no record, and one that gives its size is that long.
    bool wholeHere() const override { return m_sawTag && (m_fileSize == 0 || seen() == m_fileSize); }
    void observe(QByteArrayView part, qint64 at) override;

private:
    bool m_sawTag = false;
    BodySpan m_script;     // the first tag's data, where it is script data
    qint64 m_fileSize = 0; // from its "onMetaData"; 0 where it gives none
};
