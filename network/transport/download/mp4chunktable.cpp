#include "mp4chunktable.h"

#include <QtEndian>

#include <QList>

namespace {

constexpr int kBoxHeader = 8;
constexpr int kFullBoxHeader = 4; // version and flags

// A box inside its parent: its type and content (its header left off).
struct Box
{
    QByteArray type;
    QByteArrayView content;
};

// The boxes a parent holds; `ok` tells whether they add up to it exactly.
QList<Box> childrenOf(QByteArrayView parent, bool *ok)
{
    QList<Box> boxes;
    qsizetype at = 0;
    while (at + kBoxHeader <= parent.size()) {
        qint64 size = qFromBigEndian<quint32>(parent.data() + at);
        qsizetype header = kBoxHeader;
        if (size == 1) {
            if (at + 16 > parent.size())
                break;
            size = qint64(qFromBigEndian<quint64>(parent.data() + at + kBoxHeader));
            header = 16;
        } else if (size == 0) {
            size = parent.size() - at;
        }
        if (size < header || size > parent.size() - at)
            break;
        boxes.append({parent.sliced(at + 4, 4).toByteArray(), parent.sliced(at + header, size - header)});
        at += size;
    }
    *ok = at == parent.size();
    return boxes;
}

// The content of the first box of a type inside a parent; null when absent.
QByteArrayView child(QByteArrayView parent, const char *type, bool *ok)
{
    for (const Box &box : childrenOf(parent, ok)) {
        if (box.type == type)
            return box.content;
    }
    return {};
}

// A full box's table: its entry count, checked against the room its entries take.
bool tableOf(QByteArrayView box, qsizetype countAt, qsizetype entryBytes, quint32 *count)
{
    if (box.size() < countAt + 4)
        return false;
    *count = qFromBigEndian<quint32>(box.data() + countAt);
    return entryBytes == 0 || qint64(*count) * entryBytes <= box.size() - countAt - 4;
}

quint32 u32(QByteArrayView box, qsizetype at)
{
    return qFromBigEndian<quint32>(box.data() + at);
}

// One track's sample table ("stbl"): the end of its last chunk, 0 without chunks, -1
// where it cannot be read.
qint64 endOfTrack(QByteArrayView table)
{
    bool ok = false;
    const QByteArrayView stco = child(table, "stco", &ok);
    const QByteArrayView co64 = child(table, "co64", &ok);
    const QByteArrayView stsc = child(table, "stsc", &ok);
    const QByteArrayView stsz = child(table, "stsz", &ok);
    const bool wide = stco.isNull();
    const QByteArrayView offsets = wide ? co64 : stco;
    const qsizetype offsetBytes = wide ? 8 : 4;
    quint32 chunks = 0, runs = 0, samples = 0;
    if (!ok || offsets.isNull() || !tableOf(offsets, kFullBoxHeader, offsetBytes, &chunks)
        || !tableOf(stsc, kFullBoxHeader, 12, &runs) || stsz.size() < kFullBoxHeader + 8)
        return -1;
    const quint32 fixedSize = u32(stsz, kFullBoxHeader);
    if (!tableOf(stsz, kFullBoxHeader + 4, fixedSize == 0 ? 4 : 0, &samples))
        return -1;
    qint64 end = 0;
    quint32 sample = 0;
    for (quint32 run = 0; run < runs; ++run) {
        const qsizetype entry = kFullBoxHeader + 4 + qsizetype(run) * 12;
        const quint32 first = u32(stsc, entry);
        const quint32 last = run + 1 < runs ? u32(stsc, entry + 12) - 1 : chunks;
        const quint32 perChunk = u32(stsc, entry + 4);
        if (first == 0 || last > chunks || first > last + 1)
            return -1;
        for (quint32 chunk = first; chunk <= last; ++chunk) {
            if (perChunk > samples - sample)
                return -1; // the chunks list more samples than the table sizes
            const qsizetype at = kFullBoxHeader + 4 + qsizetype(chunk - 1) * offsetBytes;
            qint64 chunkEnd = wide ? qint64(qFromBigEndian<quint64>(offsets.data() + at)) : qint64(u32(offsets, at));
            if (fixedSize != 0) {
                chunkEnd += qint64(perChunk) * fixedSize;
            } else {
                for (quint32 i = 0; i < perChunk; ++i)
                    chunkEnd += u32(stsz, kFullBoxHeader + 8 + qsizetype(sample + i) * 4);
            }
            sample += perChunk;
            end = qMax(end, chunkEnd);
        }
    }
    return end;
}

} // namespace

qint64 Mp4ChunkTable::endOfChunks(const QByteArray &movie)
{
    bool ok = false;
    qint64 end = 0;
    const QList<Box> boxes = childrenOf(movie, &ok);
    if (!ok)
        return -1;
    for (const Box &box : boxes) {
        if (box.type != "trak")
            continue;
        const QByteArrayView media = child(box.content, "mdia", &ok);
        const QByteArrayView info = ok ? child(media, "minf", &ok) : QByteArrayView();
        const QByteArrayView table = ok ? child(info, "stbl", &ok) : QByteArrayView();
        const qint64 trackEnd = ok && !table.isNull() ? endOfTrack(table) : -1;
        if (trackEnd < 0)
            return -1;
        end = qMax(end, trackEnd);
    }
    return end;
}
