#include "mp4movieindex.h"

#include <QtEndian>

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

quint32 u32(QByteArrayView box, qsizetype at)
{
    return qFromBigEndian<quint32>(box.data() + at);
}

// A full box's table: its entry count, checked against the room its entries take.
bool tableOf(QByteArrayView box, qsizetype countAt, qsizetype entryBytes, quint32 *count)
{
    if (box.size() < countAt + 4)
        return false;
    *count = u32(box, countAt);
    return entryBytes == 0 || qint64(*count) * entryBytes <= box.size() - countAt - 4;
}

// One track's sample table ("stbl"): the end of its last chunk (0 without chunks) and how
// many samples it lists; false where its tables cannot be read or do not agree.
bool readTable(QByteArrayView table, qint64 *end, quint32 *samples)
{
    bool ok = false;
    const QByteArrayView stco = child(table, "stco", &ok);
    const QByteArrayView co64 = child(table, "co64", &ok);
    const QByteArrayView stsc = child(table, "stsc", &ok);
    const QByteArrayView stsz = child(table, "stsz", &ok);
    const bool wide = stco.isNull();
    const QByteArrayView offsets = wide ? co64 : stco;
    const qsizetype offsetBytes = wide ? 8 : 4;
    quint32 chunks = 0, runs = 0;
    if (!ok || offsets.isNull() || !tableOf(offsets, kFullBoxHeader, offsetBytes, &chunks)
        || !tableOf(stsc, kFullBoxHeader, 12, &runs) || stsz.size() < kFullBoxHeader + 8)
        return false;
    const quint32 fixedSize = u32(stsz, kFullBoxHeader);
    if (!tableOf(stsz, kFullBoxHeader + 4, fixedSize == 0 ? 4 : 0, samples))
        return false;
    *end = 0;
    quint32 sample = 0;
    for (quint32 run = 0; run < runs; ++run) {
        const qsizetype entry = kFullBoxHeader + 4 + qsizetype(run) * 12;
        const quint32 first = u32(stsc, entry);
        const quint32 last = run + 1 < runs ? u32(stsc, entry + 12) - 1 : chunks;
        const quint32 perChunk = u32(stsc, entry + 4);
        if (first == 0 || last > chunks || first > last + 1)
            return false;
        for (quint32 chunk = first; chunk <= last; ++chunk) {
            if (perChunk > *samples - sample)
                return false; // the chunks list more samples than the table sizes
            const qsizetype at = kFullBoxHeader + 4 + qsizetype(chunk - 1) * offsetBytes;
            qint64 chunkEnd = wide ? qint64(qFromBigEndian<quint64>(offsets.data() + at)) : qint64(u32(offsets, at));
            if (fixedSize != 0) {
                chunkEnd += qint64(perChunk) * fixedSize;
            } else {
                for (quint32 i = 0; i < perChunk; ++i)
                    chunkEnd += u32(stsz, kFullBoxHeader + 8 + qsizetype(sample + i) * 4);
            }
            sample += perChunk;
            *end = qMax(*end, chunkEnd);
        }
    }
    return true;
}

// A track header's ("tkhd") track id; 0 where it has none.
quint32 trackIdOf(QByteArrayView header)
{
    if (header.size() < kFullBoxHeader)
        return 0;
    const qsizetype at = kFullBoxHeader + (header[0] == 1 ? 16 : 8); // after the creation and modification times
    return header.size() >= at + 4 ? u32(header, at) : 0;
}

// A media handler ("hdlr") of pictures.
bool isVideoHandler(QByteArrayView handler)
{
    return handler.size() >= kFullBoxHeader + 8 && handler.sliced(kFullBoxHeader + 4, 4) == "vide";
}

} // namespace

Mp4MovieIndex Mp4MovieIndex::read(const QByteArray &movie)
{
    Mp4MovieIndex index;
    bool ok = false;
    const QList<Box> boxes = childrenOf(movie, &ok);
    if (!ok) {
        index.state = State::Cut;
        return index;
    }
    index.chunksEnd = 0;
    for (const Box &box : boxes) {
        index.fragmented = index.fragmented || box.type == "mvex";
        if (box.type != "trak")
            continue;
        const QByteArrayView media = child(box.content, "mdia", &ok);
        const QByteArrayView handler = ok ? child(media, "hdlr", &ok) : QByteArrayView();
        const QByteArrayView info = ok ? child(media, "minf", &ok) : QByteArrayView();
        const QByteArrayView table = ok ? child(info, "stbl", &ok) : QByteArrayView();
        qint64 trackEnd = 0;
        quint32 samples = 0;
        if (!ok || table.isNull() || !readTable(table, &trackEnd, &samples)) {
            index.chunksEnd = -1;
            return index;
        }
        index.chunksEnd = qMax(index.chunksEnd, trackEnd);
        if (isVideoHandler(handler)) {
            index.videoTracks.append(trackIdOf(child(box.content, "tkhd", &ok)));
            index.videoSamples += samples;
        }
    }
    index.state = State::Read;
    return index;
}

bool Mp4MovieIndex::fragmentCarries(const QByteArray &fragment, const QList<quint32> &tracks)
{
    bool ok = false;
    for (const Box &box : childrenOf(fragment, &ok)) {
        if (box.type != "traf")
            continue;
        const QByteArrayView header = child(box.content, "tfhd", &ok);
        if (header.size() < kFullBoxHeader + 4 || !tracks.contains(u32(header, kFullBoxHeader)))
            continue;
        for (const Box &run : childrenOf(box.content, &ok)) {
            if (run.type == "trun" && run.content.size() >= kFullBoxHeader + 4 && u32(run.content, kFullBoxHeader) > 0)
                return true;
        }
    }
    return false;
}
