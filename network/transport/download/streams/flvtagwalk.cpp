#include "flvtagwalk.h"

#include <QtEndian>

#include "flvmetadata.h"

namespace {

constexpr int kFileHeaderBytes = 9; // "FLV", version, flags, 32-bit header length
constexpr int kTagHeaderBytes = 11; // type, 24-bit data size, timestamp (3 + 1), stream id
constexpr int kPreviousTagSizeBytes = 4;
constexpr quint8 kAudioTag = 8;
constexpr quint8 kVideoTag = 9;
constexpr quint8 kScriptTag = 18;
// A tag's data size has 24 bits: the metadata, with a keyframe index of hours, is read whole.
constexpr qint64 kMaxScriptBytes = 0xFFFFFF;
// A video tag's first data bytes that say what it carries: the frame type and codec, then
// for AVC and HEVC the packet type; with the extended header, the packet type and a FourCC.
constexpr int kLegacyVideoHeadBytes = 2;
constexpr int kExtendedVideoHeadBytes = 5;
constexpr quint8 kExtendedHeader = 0x80;
constexpr int kCommandFrame = 5;
// What of a decoder configuration tells its NAL units' lengths: AVC's fifth byte, HEVC's 22nd.
constexpr int kConfigurationBytes = 23;

quint32 uint24At(const QByteArray &bytes, int at)
{
    return quint32(quint8(bytes[at])) << 16 | quint32(quint8(bytes[at + 1])) << 8 | quint8(bytes[at + 2]);
}

// The tag's type, its filter bit left off; its two reserved bits must be clear.
int tagTypeOf(const QByteArray &header)
{
    const auto first = quint8(header[0]);
    return first & 0xC0 ? -1 : first & 0x1F;
}

// What a video tag's head says it carries: a coded frame (from `payload` bytes into its
// data on), a decoder configuration, or neither; and in which codec.
struct VideoHead
{
    enum class Kind { Frame, Configuration, Other } kind = Kind::Other;
    VideoCodec codec = VideoCodec::Opaque;
    int payload = 0;
};

VideoHead videoHeadOf(const QByteArray &head)
{
    VideoHead read;
    const auto first = quint8(head[0]);
    if (((first >> 4) & 0x07) == kCommandFrame)
        return read;
    if (first & kExtendedHeader) {
        if (head.size() < kExtendedVideoHeadBytes)
            return read;
        // Coded frames with a composition time (1, for AVC and HEVC) or without (3), the configuration (0).
        const int packetType = first & 0x0F;
        read.codec = VideoCodecs::ofFourCc(head.mid(1, 4));
        const bool timed = packetType == 1 && VideoCodecs::isNalCodec(read.codec);
        read.payload = kExtendedVideoHeadBytes + (timed ? 3 : 0);
        read.kind = packetType == 1 || packetType == 3 ? VideoHead::Kind::Frame
            : packetType == 0                          ? VideoHead::Kind::Configuration
                                                       : VideoHead::Kind::Other;
        return read;
    }
    read.codec = VideoCodecs::ofFlvCodecId(first & 0x0F);
    if (!VideoCodecs::isNalCodec(read.codec)) {
        read.kind = VideoHead::Kind::Frame;
        read.payload = 1;
        return read;
    }
    // AVC and HEVC: the packet type, then a 24-bit composition time.
    const int packetType = quint8(head[1]);
    read.payload = kLegacyVideoHeadBytes + 3;
    read.kind = packetType == 1 ? VideoHead::Kind::Frame
        : packetType == 0       ? VideoHead::Kind::Configuration
                                : VideoHead::Kind::Other;
    return read;
}

} // namespace

int FlvTagWalk::headerBytes(const QByteArray &header, qint64 at) const
{
    if (at == 0)
        return kFileHeaderBytes;
    // A video tag's header is read with its first data bytes, which say what it carries.
    if (header.size() < kTagHeaderBytes || tagTypeOf(header) != kVideoTag || uint24At(header, 1) < kLegacyVideoHeadBytes)
        return kTagHeaderBytes;
    if (header.size() < kTagHeaderBytes + 1)
        return kTagHeaderBytes + 1;
    const bool extended = quint8(header[kTagHeaderBytes]) & kExtendedHeader;
    return kTagHeaderBytes + (extended ? int(qMin<quint32>(kExtendedVideoHeadBytes, uint24At(header, 1))) : kLegacyVideoHeadBytes);
}

FramingWalk::Step FlvTagWalk::read(const QByteArray &header, qint64 at, qint64 *length)
{
    if (at == 0) {
        if (!header.startsWith("FLV"))
            return Step::Foreign;
        // The header's own length, then the first PreviousTagSize (always 0).
        const quint32 headerLength = qFromBigEndian<quint32>(header.constData() + 5);
        if (headerLength < kFileHeaderBytes)
            return Step::Broken;
        *length = qint64(headerLength) + kPreviousTagSizeBytes;
        return Step::Over;
    }
    const quint32 dataSize = uint24At(header, 1);
    const int type = tagTypeOf(header);
    if (type != kAudioTag && type != kVideoTag && type != kScriptTag)
        return Step::Broken;
    const qint64 dataAt = at + kTagHeaderBytes, dataEnd = dataAt + dataSize;
    if (!m_sawTag && type == kScriptTag)
        m_script.keep(dataAt, dataEnd, kMaxScriptBytes);
    if (header.size() > kTagHeaderBytes && !holdsPicture())
        readVideoHead(header.mid(kTagHeaderBytes), dataAt, dataEnd);
    m_sawTag = true;
    *length = kTagHeaderBytes + qint64(dataSize) + kPreviousTagSizeBytes;
    return Step::Over;
}

void FlvTagWalk::readVideoHead(const QByteArray &head, qint64 dataAt, qint64 dataEnd)
{
    const VideoHead video = videoHeadOf(head);
    const qint64 from = dataAt + video.payload;
    if (from >= dataEnd)
        return;
    if (video.kind == VideoHead::Kind::Configuration && VideoCodecs::isNalCodec(video.codec)) {
        m_configuration.keep(from, qMin(dataEnd, from + kConfigurationBytes), kConfigurationBytes);
        m_configurationCodec = video.codec;
    } else if (video.kind == VideoHead::Kind::Frame) {
        m_frame = FramePictureScan::make(video.codec, m_lengthBytes);
        m_frame->startFrame(dataEnd - from);
        m_frameFrom = from;
        m_frameTo = dataEnd;
    }
}

// Each part lies within one tag (or the file's header).
void FlvTagWalk::observe(QByteArrayView part, qint64 at)
{
    m_script.take(part, at);
    if (m_script.whole()) {
        const FlvMetadata metadata = FlvMetadata::read(m_script.bytes());
        m_fileSize = metadata.fileSize;
        m_lastKeyframe = metadata.lastKeyframe;
        m_script.release();
    }
    m_configuration.take(part, at);
    if (m_configuration.whole()) {
        const QByteArray &configuration = m_configuration.bytes();
        const int lengthAt = m_configurationCodec == VideoCodec::H265 ? 21 : 4;
        if (configuration.size() > lengthAt)
            m_lengthBytes = (quint8(configuration[lengthAt]) & 0x03) + 1;
        m_configuration.release();
    }
    if (!m_frame)
        return;
    const qint64 from = qMax(at, m_frameFrom), to = qMin(at + part.size(), m_frameTo);
    if (from < to)
        m_frame->take(part.sliced(from - at, to - from));
    if (m_frame->found())
        notePicture();
    if (m_frame->found() || to == m_frameTo)
        m_frame.reset();
}

bool FlvTagWalk::wholeHere() const
{
    return m_sawTag && (m_fileSize == 0 || seen() == m_fileSize) && m_lastKeyframe < seen();
}

bool FlvTagWalk::provesEnd() const
{
    return m_fileSize > 0 && endsWhole();
}

bool FlvTagWalk::lostForGood() const
{
    return FramingWalk::lostForGood() || (m_fileSize > 0 && seen() > m_fileSize);
}
