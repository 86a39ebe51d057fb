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
constexpr quint8 kStreamMapCode = 0xBC;
constexpr qint64 kMaxStreamMapBytes = 1024; // a map is at most 1018 bytes after its length

bool isMpeg2Pack(const QByteArray &header)
{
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
    if (!startCode || code < kSystemHeaderCode)
        return Step::Broken;
    m_sawPacket = m_sawPacket || code != kSystemHeaderCode;
    const quint16 packetLength = qFromBigEndian<quint16>(header.constData() + 4);
    *length = kPacketHeaderBytes + qint64(packetLength);
    if (code == kStreamMapCode)
        m_map.keep(at + kPacketHeaderBytes, at + *length, kMaxStreamMapBytes);
    if (code >= kFirstVideoStream && code <= kLastVideoStream && !holdsPicture())
        startVideoPacket(code, at, *length);
    return Step::Over;
}

void MpegPsWalk::startVideoPacket(quint8 stream, qint64 at, qint64 length)
{
    auto scan = m_streams.find(stream);
    if (scan == m_streams.end())
        scan = m_streams.insert(stream, PesPictureScan(m_mapped.value(stream, VideoCodec::Unknown)));
    scan->startPacket(true);
    m_videoStream = stream;
    m_videoFrom = at + kPacketHeaderBytes;
    m_videoTo = at + length;
}

// Each part lies within one unit; a video packet's bytes after its prefix go to its stream's scan.
void MpegPsWalk::observe(QByteArrayView part, qint64 at)
{
    m_map.take(part, at);
    if (m_map.whole() || m_map.tooLong())
        readStreamMap();
    if (m_videoStream == 0 || holdsPicture())
        return;
    const qint64 from = qMax(at, m_videoFrom), to = qMin(at + part.size(), m_videoTo);
    if (from >= to)
        return;
    PesPictureScan &scan = m_streams[m_videoStream];
    scan.take(part.sliced(from - at, to - from));
    if (scan.found())
        notePicture();
    if (to == m_videoTo)
        m_videoStream = 0;
}

// The stream map: its version, the program's descriptors, then each stream's type, id and
// descriptors (ISO/IEC 13818-1 2.5.4).
void MpegPsWalk::readStreamMap()
{
    const QByteArray map = m_map.bytes();
    const bool whole = m_map.whole();
    m_map.release();
    if (!whole || map.size() < 4)
        return;
    qsizetype at = 4 + qFromBigEndian<quint16>(map.constData() + 2);
    if (at + 2 > map.size())
        return;
    const qsizetype end = qMin<qsizetype>(map.size(), at + 2 + qFromBigEndian<quint16>(map.constData() + at));
    for (at += 2; at + 4 <= end; at += 4 + qFromBigEndian<quint16>(map.constData() + at + 2)) {
        const std::optional<VideoCodec> codec = VideoCodecs::ofStreamType(quint8(map[at]));
        const auto stream = quint8(map[at + 1]);
        if (!codec || stream < kFirstVideoStream || stream > kLastVideoStream)
            continue;
        m_mapped.insert(stream, *codec);
        if (m_streams.contains(stream)) // scanned as a codec of its own showing: from its next packet, as the map says
            m_streams.insert(stream, PesPictureScan(*codec));
    }
}
