#include "mp4randomaccess.h"

#include "mp4boxreader.h"

using namespace Mp4BoxReader;

namespace {

// A track's entries: a time and a fragment's offset (64 bits each in version 1, else 32),
// then the numbers of its traf, trun and sample in the sizes the box gives.
bool readTrack(QByteArrayView tfra, QList<qint64> *offsets)
{
    const qsizetype countAt = kFullBoxHeader + 8;
    quint32 count = 0;
    if (!tableOf(tfra, countAt, 0, &count))
        return false;
    const bool wide = versionOf(tfra) == 1;
    const quint32 sizes = u32(tfra, kFullBoxHeader + 4);
    const qsizetype entryBytes = (wide ? 16 : 8) + ((sizes >> 4) & 3) + ((sizes >> 2) & 3) + (sizes & 3) + 3;
    if (qint64(count) * entryBytes > tfra.size() - countAt - 4)
        return false;
    for (quint32 i = 0; i < count; ++i) {
        const qsizetype entry = countAt + 4 + qsizetype(i) * entryBytes;
        offsets->append(wide ? qint64(u64(tfra, entry + 8) & ((quint64(1) << 62) - 1)) : qint64(u32(tfra, entry + 4)));
    }
    return true;
}

} // namespace

Mp4RandomAccess Mp4RandomAccess::read(QByteArrayView box, qint64 size)
{
    Mp4RandomAccess read;
    bool ok = false;
    for (const Box &part : childrenOf(box, &ok)) {
        if (part.type == "tfra" && !readTrack(part.content, &read.fragmentOffsets))
            return read;
        if (part.type == "mfro" && part.content.size() >= kFullBoxHeader + 4)
            read.sizeAgrees = u32(part.content, kFullBoxHeader) == size;
    }
    read.readable = ok;
    return read;
}
