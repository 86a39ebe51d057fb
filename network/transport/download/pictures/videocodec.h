#pragma once

#include <QByteArray>

#include <optional>

// The video codecs whose coded pictures a record's walk tells from everything else a video
// stream carries (parameter sets, headers, padding, zeros): a picture is a slice of the
// codec, found in the payload.
enum class VideoCodec {
    Unknown, // a start-code stream whose container does not name its codec (an MPEG-PS without a stream map)
    H264,
    H265,
    H266,
    Mpeg12, // MPEG-1 and MPEG-2 video
    Mpeg4Part2,
    Avs,    // AVS and AVS2
    Vc1,
    Opaque, // a codec whose frames are not parsed (VP6, AV1, JPEG...): any frame of more than one byte value
};

namespace VideoCodecs {

// What the header after a start code (or a length-prefixed NAL unit's header) is in a stream
// of a codec: a slice of a picture, the sequence's parameters (what a stream shows before its
// pictures: an SPS, a sequence header, a VOL), H.265's video parameters (its VPS, which it
// shows besides), anything else the codec has, or a header it cannot have.
enum class Unit { Picture, Sequence, VideoParameters, Other, Invalid };

// The video codec of an MPEG-TS or MPEG-PS stream type; none where the type is no video.
std::optional<VideoCodec> ofStreamType(quint8 type);
// The codec of an MP4 sample entry, or of an FLV video tag's extended FourCC.
VideoCodec ofFourCc(const QByteArray &fourCc);
// The codec of a legacy FLV video tag's codec id.
VideoCodec ofFlvCodecId(int id);

// Whether a codec's units follow start codes (00 00 01) or, in MP4 and FLV, a length.
bool isNalCodec(VideoCodec codec);
// How many bytes of a unit's header tell what it is (1 or 2).
int headerBytes(VideoCodec codec);
// What the unit with this header is; `header` holds headerBytes(codec) bytes.
Unit unitOf(VideoCodec codec, const quint8 *header);
// Whether the codec's stream shows its video parameters (a VPS) besides its sequence's.
bool showsVideoParameters(VideoCodec codec);

} // namespace VideoCodecs
