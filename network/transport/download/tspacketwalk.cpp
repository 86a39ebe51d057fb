#include "tspacketwalk.h"

namespace {

constexpr int kPacketBytes = 188;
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
