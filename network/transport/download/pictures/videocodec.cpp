#include "videocodec.h"

namespace {

using Unit = VideoCodecs::Unit;

// H.264 7.4.1: types 1 to 5 are slices, 7 the SPS; 0 and 24 to 31 are not the codec's own.
Unit h264Unit(const quint8 *header)
{
    const int type = header[0] & 0x1F;
    if (header[0] & 0x80 || type == 0 || type > 23)
        return Unit::Invalid;
    return type <= 5 ? Unit::Picture : type == 7 ? Unit::Sequence : Unit::Other;
}

// H.265 7.4.2.2: 0 to 9 and 16 to 21 are slices, 32 the VPS, 33 the SPS; 41 and above are
// not the codec's own, nor is a temporal id of 0 (its field plus one).
Unit h265Unit(const quint8 *header)
{
    const int type = (header[0] >> 1) & 0x3F;
    if (header[0] & 0x80 || type > 40 || (header[1] & 0x07) == 0)
        return Unit::Invalid;
    if (type <= 9 || (type >= 16 && type <= 21))
        return Unit::Picture;
    return type == 32 ? Unit::VideoParameters : type == 33 ? Unit::Sequence : Unit::Other;
}

// H.266 7.4.2.2: its type is in the second byte; 0 to 9 are slices, 15 the SPS.
Unit h266Unit(const quint8 *header)
{
    const int type = header[1] >> 3;
    if (header[0] & 0xC0 || (header[1] & 0x07) == 0)
        return Unit::Invalid;
    return type <= 9 ? Unit::Picture : type == 15 ? Unit::Sequence : Unit::Other;
}

// MPEG-1 and MPEG-2 video start codes: 01 to AF slices, B3 the sequence header; 00 a
// picture's header, B2, B4, B5, B7, B8 user data, errors, extensions, the end, a GOP.
Unit mpeg12Unit(quint8 code)
{
    if (code >= 0x01 && code <= 0xAF)
        return Unit::Picture;
    if (code == 0xB3)
        return Unit::Sequence;
    const bool other = code == 0x00 || code == 0xB2 || code == 0xB4 || code == 0xB5 || code == 0xB7 || code == 0xB8;
    return other ? Unit::Other : Unit::Invalid;
}

// MPEG-4 part 2: B6 a video object plane, 20 to 2F a video object layer; 00 to 1F video
// objects, B0 to B5 the object sequence, user data, GOV and the visual object.
Unit mpeg4Unit(quint8 code)
{
    if (code == 0xB6)
        return Unit::Picture;
    if (code >= 0x20 && code <= 0x2F)
        return Unit::Sequence;
    return code <= 0x1F || (code >= 0xB0 && code <= 0xB5) ? Unit::Other : Unit::Invalid;
}

// AVS and AVS2: 00 to 8F slices, B0 the sequence header; B1, B2, B3, B5, B6, B7 its end,
// user data, the picture headers, extensions and an edit.
Unit avsUnit(quint8 code)
{
    if (code <= 0x8F)
        return Unit::Picture;
    if (code == 0xB0)
        return Unit::Sequence;
    return code >= 0xB1 && code <= 0xB7 && code != 0xB4 ? Unit::Other : Unit::Invalid;
}

// VC-1 (SMPTE 421M annex E): 0D a frame, 0C a field, 0B a slice, 0F the sequence header;
// 0A, 0E and 1B to 1F the end, an entry point and user data.
Unit vc1Unit(quint8 code)
{
    if (code >= 0x0B && code <= 0x0D)
        return Unit::Picture;
    if (code == 0x0F)
        return Unit::Sequence;
    return code == 0x0A || code == 0x0E || (code >= 0x1B && code <= 0x1F) ? Unit::Other : Unit::Invalid;
}

} // namespace

namespace VideoCodecs {

std::optional<VideoCodec> ofStreamType(quint8 type)
{
    switch (type) {
    case 0x01: case 0x02:
        return VideoCodec::Mpeg12;
    case 0x10:
        return VideoCodec::Mpeg4Part2;
    case 0x1B: case 0x1F: case 0x20: // H.264 and its SVC and MVC layers
        return VideoCodec::H264;
    case 0x24:
        return VideoCodec::H265;
    case 0x33:
        return VideoCodec::H266;
    case 0x42: case 0xD2:
        return VideoCodec::Avs;
    case 0xEA:
        return VideoCodec::Vc1;
    default:
        return std::nullopt;
    }
}

VideoCodec ofFourCc(const QByteArray &fourCc)
{
    if (fourCc == "avc1" || fourCc == "avc2" || fourCc == "avc3" || fourCc == "avc4")
        return VideoCodec::H264;
    if (fourCc == "hvc1" || fourCc == "hev1")
        return VideoCodec::H265;
    if (fourCc == "vvc1" || fourCc == "vvi1")
        return VideoCodec::H266;
    return VideoCodec::Opaque;
}

VideoCodec ofFlvCodecId(int id)
{
    return id == 7 ? VideoCodec::H264 : id == 12 ? VideoCodec::H265 : VideoCodec::Opaque;
}

bool isNalCodec(VideoCodec codec)
{
    return codec == VideoCodec::H264 || codec == VideoCodec::H265 || codec == VideoCodec::H266;
}

int headerBytes(VideoCodec codec)
{
    return codec == VideoCodec::H265 || codec == VideoCodec::H266 ? 2 : 1;
}

Unit unitOf(VideoCodec codec, const quint8 *header)
{
    switch (codec) {
    case VideoCodec::H264: return h264Unit(header);
    case VideoCodec::H265: return h265Unit(header);
    case VideoCodec::H266: return h266Unit(header);
    case VideoCodec::Mpeg12: return mpeg12Unit(header[0]);
    case VideoCodec::Mpeg4Part2: return mpeg4Unit(header[0]);
    case VideoCodec::Avs: return avsUnit(header[0]);
    case VideoCodec::Vc1: return vc1Unit(header[0]);
    case VideoCodec::Unknown:
    case VideoCodec::Opaque:
        break;
    }
    return Unit::Invalid;
}

bool showsVideoParameters(VideoCodec codec)
{
    return codec == VideoCodec::H265;
}

} // namespace VideoCodecs
