#include "mp4boxwalk.h"

#include <QtEndian>

namespace {

constexpr int kHeaderBytes = 8;       // 32-bit size, type
constexpr int kLargeHeaderBytes = 16; // size 1: a 64-bit size follows the type

} // namespace

int Mp4BoxWalk::headerBytes(const QByteArray &header, qint64) const
{
    if (header.size() < kHeaderBytes)
        return kHeaderBytes;
    return qFromBigEndian<quint32>(header.constData()) == 1 ? kLargeHeaderBytes : kHeaderBytes;
}

FramingWalk::Step Mp4BoxWalk::read(const QByteArray &header, qint64 at, qint64 *length)
{
    const QByteArray type = header.mid(4, 4);
    if (at == 0 && type != "ftyp")
        return Step::Foreign;
    if (type == "moov")
        m_sawMovie = true;
    const quint32 size = qFromBigEndian<quint32>(header.constData());
    if (size == 0)
        return Step::ToTheEnd; // the last box runs to the end of the body
    *length = size == 1 ? qint64(qFromBigEndian<quint64>(header.constData() + kHeaderBytes)) : qint64(size);
    return Step::Over; // a length shorter than the header breaks the walk
}
