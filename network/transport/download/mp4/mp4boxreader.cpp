/*
 * Walks ISO boxes laid end to end in a memory view and reads their big-endian fields: childrenOf()
 * is what child() searches, and tableOf() checks an entry count against the bytes left before
 * callers index entries with u32().
 */
#include "mp4boxreader.h"

#include <QtEndian>

namespace Mp4BoxReader {

QList<Box> childrenOf(QByteArrayView parent, bool *ok)
{
    QList<Box> boxes;
    qsizetype at = 0;
    while (at + kBoxHeader <= parent.size()) {
        qint64 size = u32(parent, at);
        qsizetype header = kBoxHeader;
        // Size 1 means a 64-bit size follows the type, making a 16-byte header; size 0 means the
        // box runs to the parent's end.
        if (size == 1) {
            if (at + 16 > parent.size())
                break;
            size = qint64(u64(parent, at + kBoxHeader));
            header = 16;
        } else if (size == 0) {
            size = parent.size() - at;
        }
        // A size below its header or past the parent stops the walk with ok false: e.g. a box at 8
        // in a 40-byte parent with size 48 exceeds the 32 bytes left.
        if (size < header || size > parent.size() - at)
            break;
        boxes.append({parent.sliced(at + 4, 4).toByteArray(), parent.sliced(at + header, size - header)});
        at += size;
    }
    *ok = at == parent.size();
    return boxes;
}

QByteArrayView child(QByteArrayView parent, const char *type, bool *ok)
{
    for (const Box &box : childrenOf(parent, ok)) {
        if (box.type == type)
            return box.content;
    }
    return {};
}

quint32 u32(QByteArrayView box, qsizetype at)
{
    return qFromBigEndian<quint32>(box.data() + at);
}

quint64 u64(QByteArrayView box, qsizetype at)
{
    return qFromBigEndian<quint64>(box.data() + at);
}

int versionOf(QByteArrayView box)
{
    // -1 tells an empty box apart from version 0.
    return box.isEmpty() ? -1 : quint8(box[0]);
}

quint32 flagsOf(QByteArrayView box)
{
    return box.size() < kFullBoxHeader ? 0 : u32(box, 0) & 0x00FFFFFF;
}

bool tableOf(QByteArrayView box, qsizetype countAt, qsizetype entryBytes, quint32 *count)
{
    if (countAt < 0 || box.size() < countAt + 4)
        return false;
    *count = u32(box, countAt);
    return entryBytes == 0 || qint64(*count) * entryBytes <= box.size() - countAt - 4;
}

} // namespace Mp4BoxReader
