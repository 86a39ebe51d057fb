/*
 * Rebuilds 188-byte TS packets from pieces the same way as the walk above. The program tables
 * decide whether a packet starts a picture, and that is noted at the packet's first byte.
 */
#include "tspacketwalk.h"

namespace {

constexpr int kPacketBytes = TsProgramTables::kPacketBytes;
constexpr char kSyncByte = 0x47;

} // namespace

bool TsPacketWalk::recognised() const
{
    return FramingWalk::recognised() && seen() >= 2 * kPacketBytes;
}

FramingWalk::Step TsPacketWalk::read(const QByteArray &header, qint64 at, qint64 *length)
{
    if (header[0] != kSyncByte)
        return at <= kPacketBytes ? Step::Foreign : Step::Broken;
    *length = kPacketBytes;
    return Step::Over;
}

void TsPacketWalk::observe(QByteArrayView part, qint64 at)
{
    if (lostForGood()) // nothing after a broken packet counts
        return;
    const bool packetStart = at % kPacketBytes == 0;
    QByteArrayView packet = part;
    if (!packetStart || part.size() < kPacketBytes) {
        if (packetStart)
            m_split.clear();
        m_split.append(part);
        if (m_split.size() < kPacketBytes)
            return;
        packet = m_split;
    }
    // `at - at % 188` is the start of the packet: a tail part at 300 gives 188.
    if (m_tables.startsPicture(packet))
        notePicture(at - at % kPacketBytes);
}
