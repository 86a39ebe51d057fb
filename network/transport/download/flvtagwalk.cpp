#include "flvtagwalk.h"

#include <QtEndian>

namespace {

constexpr int kFileHeaderBytes = 9; // "FLV", version, flags, 32-bit header length
constexpr int kTagHeaderBytes = 11; // type, 24-bit data size, timestamp (3 + 1), stream id
constexpr int kPreviousTagSizeBytes = 4;

quint32 uint24At(const QByteArray &bytes, int at)
{
    return quint32(quint8(bytes[at])) << 16 | quint32(quint8(bytes[at + 1])) << 8 | quint8(bytes[at + 2]);
}

} // namespace

int FlvTagWalk::headerBytes(const QByteArray &, qint64 at) const
{
    return at == 0 ? kFileHeaderBytes : kTagHeaderBytes;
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
    m_sawTag = true;
    *length = kTagHeaderBytes + qint64(uint24At(header, 1)) + kPreviousTagSizeBytes;
    return Step::Over;
}
