/*
 * Follows a body as 188-byte TS packets. `read` checks each packet's sync byte, and `observe`
 * rebuilds packets that were split across pieces. `takePacket` sends a payload to the program
 * tables, or to its video stream's scan once a map has named that PID. A found picture is reported
 * through `notePicture`.
 */
#include "tspacketwalk.h"

namespace {

constexpr int kPacketBytes = TsProgramTables::kPacketBytes;
constexpr char kSyncByte = 0x47;

} // namespace

bool TsPacketWalk::recognised() const
{
    // A sync byte at 0 alone says too little. The walk counts as recognised only once 376 bytes,
    // two whole packets, have passed.
    return FramingWalk::recognised() && seen() >= 2 * kPacketBytes;
}

FramingWalk::Step TsPacketWalk::read(const QByteArray &header, qint64 at, qint64 *length)
{
    // With no sync byte at 0 or 188, the body is not TS at all. Past that point, it is a broken
    // one.
    if (header[0] != kSyncByte)
        return at <= kPacketBytes ? Step::Foreign : Step::Broken;
    *length = kPacketBytes;
    return Step::Over;
}

void TsPacketWalk::observe(QByteArrayView part, qint64 at)
{
    // Nothing after a broken packet counts, and nothing more is asked once a picture came.
    if (lostForGood() || holdsPicture())
        return;
    const bool packetStart = at % kPacketBytes == 0;
    QByteArrayView packet = part;
    // A part that starts on a boundary but is short opens a new split packet, and a part off a
    // boundary extends it; pieces of 100 and 88 bytes join into one packet.
    if (!packetStart || part.size() < kPacketBytes) {
        if (packetStart)
            m_split.clear();
        m_split.append(part);
        if (m_split.size() < kPacketBytes)
            return;
        packet = m_split;
    }
    takePacket(packet);
}

void TsPacketWalk::takePacket(QByteArrayView packet)
{
    const int pid = (quint8(packet[1]) & 0x1F) << 8 | quint8(packet[2]);
    const bool unitStart = packet[1] & 0x40;
    const int adaptation = (quint8(packet[3]) >> 4) & 0x03;
    const bool scrambled = quint8(packet[3]) & 0xC0;
    if (!(adaptation & 0x01) || scrambled)
        return; // no payload, or none that can be read
    // The adaptation field's length byte sits at 4 and counts the bytes after it, so a length of 7
    // puts the payload at 12.
    const qsizetype payloadAt = adaptation & 0x02 ? 5 + quint8(packet[4]) : 4;
    if (payloadAt >= kPacketBytes)
        return;
    const QByteArrayView payload = packet.sliced(payloadAt);
    const std::optional<VideoCodec> codec = m_tables.videoCodecOf(pid);
    // Until a map names this PID, its packets go to the tables, which ignore those that are
    // neither PAT nor map.
    if (!codec) {
        m_tables.take(pid, payload, unitStart);
        return;
    }
    auto stream = m_streams.find(pid);
    if (stream == m_streams.end())
        stream = m_streams.insert(pid, PesPictureScan(*codec));
    if (unitStart)
        stream->startPacket(false);
    stream->take(payload);
    if (stream->found())
        notePicture();
}
