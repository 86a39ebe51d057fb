#include "mp4movieindex.h"

#include "mp4boxreader.h"

using namespace Mp4BoxReader;

namespace {

// What one track's sample table ("stbl") says.
struct Table
{
    qint64 end = 0;        // of its last chunk; 0 without chunks
    quint32 listed = 0;    // samples its sizes list
    quint32 placed = 0;    // of them, those its chunks place
    QList<SamplePictureProbe::Sample> first; // where its first samples lie
};

// Each chunk's samples, by the sample-to-chunk runs ("stsc"): adds the chunk's end and its
// first samples to the table; false where the chunks place more samples than the sizes list.
class ChunkWalk
{
public:
    ChunkWalk(QByteArrayView offsets, bool wide, QByteArrayView sizes, Table &table)
        : m_offsets(offsets), m_wide(wide), m_sizes(sizes), m_fixedSize(u32(sizes, kFullBoxHeader)), m_table(table)
    {
    }

    bool chunk(quint32 chunk, quint32 samples)
    {
        if (samples > m_table.listed - m_table.placed)
            return false;
        const qsizetype at = kFullBoxHeader + 4 + qsizetype(chunk - 1) * (m_wide ? 8 : 4);
        qint64 end = m_wide ? qint64(u64(m_offsets, at)) : qint64(u32(m_offsets, at));
        for (quint32 i = 0; i < samples; ++i) {
            const qint64 size = m_fixedSize != 0 ? m_fixedSize : u32(m_sizes, kFullBoxHeader + 8 + qsizetype(m_table.placed + i) * 4);
            if (m_table.first.size() < SamplePictureProbe::kMaxTries)
                m_table.first.append({end, size});
            end += size;
        }
        m_table.placed += samples;
        m_table.end = qMax(m_table.end, end);
        return true;
    }

private:
    QByteArrayView m_offsets;
    bool m_wide;
    QByteArrayView m_sizes;
    quint32 m_fixedSize;
    Table &m_table;
};

// One track's sample table; false where its tables cannot be read or do not agree. A run
// of chunks that its offsets do not list places no samples: the sizes then list more.
bool readTable(QByteArrayView table, Table *read)
{
    bool ok = false;
    const QByteArrayView stco = child(table, "stco", &ok);
    const QByteArrayView co64 = child(table, "co64", &ok);
    const QByteArrayView stsc = child(table, "stsc", &ok);
    const QByteArrayView stsz = child(table, "stsz", &ok);
    const bool wide = stco.isNull();
    const QByteArrayView offsets = wide ? co64 : stco;
    quint32 chunks = 0, runs = 0;
    if (!ok || offsets.isNull() || !tableOf(offsets, kFullBoxHeader, wide ? 8 : 4, &chunks)
        || !tableOf(stsc, kFullBoxHeader, 12, &runs) || stsz.size() < kFullBoxHeader + 8)
        return false;
    const quint32 fixedSize = u32(stsz, kFullBoxHeader);
    if (!tableOf(stsz, kFullBoxHeader + 4, fixedSize == 0 ? 4 : 0, &read->listed))
        return false;
    ChunkWalk walk(offsets, wide, stsz, *read);
    for (quint32 run = 0; run < runs; ++run) {
        const qsizetype entry = kFullBoxHeader + 4 + qsizetype(run) * 12;
        const quint32 first = u32(stsc, entry);
        const bool last = run + 1 == runs;
        const quint32 next = last ? chunks + 1 : u32(stsc, entry + 12);
        if (first == 0 || (!last && next <= first)) // the runs ascend
            return false;
        for (quint32 chunk = first; chunk < next && chunk <= chunks; ++chunk) {
            if (!walk.chunk(chunk, u32(stsc, entry + 4)))
                return false; // the chunks list more samples than the table sizes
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

// The codec of a video track's first sample entry ("stsd"), and the length of its NAL units'
// lengths from its decoder configuration (avcC, hvcC, vvcC; 4 where it gives none).
Mp4MovieIndex::VideoTrack codecOf(QByteArrayView descriptions)
{
    constexpr qsizetype kVisualEntryBytes = 78; // a visual sample entry's fields before its boxes
    Mp4MovieIndex::VideoTrack track;
    bool ok = false;
    const QList<Box> entries = descriptions.size() > 8 ? childrenOf(descriptions.sliced(8), &ok) : QList<Box>();
    if (entries.isEmpty())
        return track;
    track.codec = VideoCodecs::ofFourCc(entries.first().type);
    const QByteArrayView entry = entries.first().content;
    const QList<Box> boxes = entry.size() > kVisualEntryBytes ? childrenOf(entry.sliced(kVisualEntryBytes), &ok) : QList<Box>();
    for (const Box &box : boxes) {
        if (box.type == "avcC" && box.content.size() > 4)
            track.lengthBytes = (quint8(box.content[4]) & 0x03) + 1;
        else if (box.type == "hvcC" && box.content.size() > 21)
            track.lengthBytes = (quint8(box.content[21]) & 0x03) + 1;
        else if (box.type == "vvcC" && box.content.size() > kFullBoxHeader)
            track.lengthBytes = ((quint8(box.content[kFullBoxHeader]) >> 1) & 0x03) + 1;
    }
    return track;
}

// The fragments' default sample size of each track ("mvex"/"trex").
QHash<quint32, quint32> defaultSampleSizesOf(QByteArrayView extends)
{
    QHash<quint32, quint32> sizes;
    bool ok = false;
    for (const Box &box : childrenOf(extends, &ok)) {
        if (box.type == "trex" && box.content.size() >= kFullBoxHeader + 20)
            sizes.insert(u32(box.content, kFullBoxHeader), u32(box.content, kFullBoxHeader + 12));
    }
    return sizes;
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
        if (box.type == "mvex") {
            index.fragmented = true;
            index.defaultSampleSizes = defaultSampleSizesOf(box.content);
        }
        if (box.type != "trak")
            continue;
        const QByteArrayView media = child(box.content, "mdia", &ok);
        const QByteArrayView handler = ok ? child(media, "hdlr", &ok) : QByteArrayView();
        const QByteArrayView info = ok ? child(media, "minf", &ok) : QByteArrayView();
        const QByteArrayView stbl = ok ? child(info, "stbl", &ok) : QByteArrayView();
        Table table;
        if (!ok || stbl.isNull() || !readTable(stbl, &table)) {
            index.chunksEnd = -1;
            return index;
        }
        index.chunksEnd = qMax(index.chunksEnd, table.end);
        index.samplesUnplaced = index.samplesUnplaced || table.placed < table.listed;
        if (!isVideoHandler(handler))
            continue;
        VideoTrack track = codecOf(child(stbl, "stsd", &ok));
        track.id = trackIdOf(child(box.content, "tkhd", &ok));
        index.videoTracks.append(track);
        index.videoSamples += table.listed;
        for (SamplePictureProbe::Sample &sample : table.first) {
            sample.codec = track.codec;
            sample.lengthBytes = track.lengthBytes;
            index.firstVideoSamples.append(sample);
        }
    }
    index.state = State::Read;
    return index;
}

const Mp4MovieIndex::VideoTrack *Mp4MovieIndex::videoTrack(quint32 id) const
{
    for (const VideoTrack &track : videoTracks) {
        if (track.id == id)
            return &track;
    }
    return nullptr;
}
