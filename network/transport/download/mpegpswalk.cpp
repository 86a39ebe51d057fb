/*
 * Walks an MPEG program stream unit by unit for FramingWalk. headerBytes says how many bytes a
 * unit's header needs, chosen by its code byte and, for a pack, by the marker bits of the byte
 * after it. read then turns that header into the unit's full length. A body must open with a pack,
 * and a video-stream packet with a nonzero length marks a picture at its offset.
 */
#include "mpegpswalk.h"

#include <QtEndian>

namespace {

constexpr int kStartCodeBytes = 4; // 00 00 01 and the code
constexpr int kPacketHeaderBytes = 6; // the start code and a 16-bit length
constexpr int kMpeg2PackBytes = 14;
constexpr int kMpeg1PackBytes = 12;
constexpr quint8 kPackCode = 0xBA;
constexpr quint8 kEndCode = 0xB9;
constexpr quint8 kSystemHeaderCode = 0xBB; // from here on, each code is a packet with a length
constexpr quint8 kFirstVideoStream = 0xE0;
constexpr quint8 kLastVideoStream = 0xEF;

bool isMpeg2Pack(const QByteArray &header)
{
    // MPEG-2 packs carry 01 in the top two bits of the byte after the code.
    return (quint8(header[4]) & 0xC0) == 0x40;
}

bool isMpeg1Pack(const QByteArray &header)
{
    return (quint8(header[4]) & 0xF0) == 0x20;
}

} // namespace

int MpegPsWalk::headerBytes(const QByteArray &header, qint64) const
{
    if (header.size() < kStartCodeBytes)
        return kStartCodeBytes;
    const auto code = quint8(header[3]);
    if (code == kEndCode)
        return kStartCodeBytes;
    if (code != kPackCode)
        return kPacketHeaderBytes;
    // A pack's size depends on its fifth byte, so that byte is asked for first.
    if (header.size() < kStartCodeBytes + 1)
        return kStartCodeBytes + 1;
    return isMpeg2Pack(header) ? kMpeg2PackBytes : kMpeg1PackBytes;
}

FramingWalk::Step MpegPsWalk::read(const QByteArray &header, qint64 at, qint64 *length)
{
    const bool startCode = header[0] == 0 && header[1] == 0 && header[2] == 1;
    const auto code = quint8(header[3]);
    const bool pack = startCode && code == kPackCode && (isMpeg2Pack(header) || isMpeg1Pack(header));
    if (at == 0 && !pack)
        return Step::Foreign;
    if (pack) {
        // An MPEG-2 pack header's last 3 bits count the stuffing bytes after it.
        *length = isMpeg2Pack(header) ? kMpeg2PackBytes + (quint8(header[13]) & 0x07) : kMpeg1PackBytes;
        return Step::Over;
    }
    if (startCode && code == kEndCode) {
        *length = kStartCodeBytes;
        return Step::Over;
    }
    // Outside packs and the end code, only codes from the system header up carry a length to skip
    // by.
    if (!startCode || code < kSystemHeaderCode)
        return Step::Broken;
    m_sawPacket = m_sawPacket || code != kSystemHeaderCode;
    const quint16 packetLength = qFromBigEndian<quint16>(header.constData() + 4);
    if (code >= kFirstVideoStream && code <= kLastVideoStream && packetLength > 0)
        notePicture(at);
    *length = kPacketHeaderBytes + qint64(packetLength);
    return Step::Over;
}
