#include "mp4segmentindex.h"

#include "mp4boxreader.h"

using namespace Mp4BoxReader;

Mp4SegmentIndex Mp4SegmentIndex::read(QByteArrayView index, qint64 end)
{
    Mp4SegmentIndex read;
    const bool wide = versionOf(index) == 1;
    // The reference id and time scale, the earliest time and first offset (32 or 64 bits),
    // a reserved 16 bits and the reference count.
    const qsizetype countAt = kFullBoxHeader + 8 + (wide ? 16 : 8) + 2;
    if (index.size() < countAt + 2)
        return read;
    const quint64 firstOffset = wide ? u64(index, kFullBoxHeader + 16) : u32(index, kFullBoxHeader + 12);
    const quint32 count = quint16(u32(index, countAt - 2));
    constexpr qsizetype kReferenceBytes = 12;
    if (qint64(count) * kReferenceBytes > index.size() - countAt - 2 || firstOffset > quint64(1) << 62)
        return read;
    qint64 at = end + qint64(firstOffset);
    for (quint32 i = 0; i < count; ++i)
        at += u32(index, countAt + 2 + qsizetype(i) * kReferenceBytes) & 0x7FFFFFFF; // the size, after the type bit
    read.rangeEnd = at;
    read.readable = true;
    return read;
}
