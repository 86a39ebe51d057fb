/*
 * Reads a movie fragment's track fragments to find where their samples' data ends and where the
 * first sample of each video track lies. read() walks the fragment's boxes, takes each track
 * fragment's base and default sample size from its header through readHeader(), then sums each
 * run's sample sizes through readRun(), each run starting at its own offset from the base or where
 * the run before ended. A box list that does not add up, or a header or run that does not fit its
 * box, returns the result with readable false and whatever it had gathered.
 */
#include "mp4fragment.h"

#include "mp4boxreader.h"

using namespace Mp4BoxReader;

namespace {

// tfhd's flags (ISO/IEC 14496-12 8.8.7).
constexpr quint32 kBaseDataOffset = 0x000001;
constexpr quint32 kSampleDescriptionIndex = 0x000002;
constexpr quint32 kDefaultDuration = 0x000008;
constexpr quint32 kDefaultSize = 0x000010;
constexpr quint32 kDefaultBaseIsMoof = 0x020000;
// trun's (8.8.8).
constexpr quint32 kDataOffset = 0x000001;
constexpr quint32 kFirstSampleFlags = 0x000004;
constexpr quint32 kSampleDuration = 0x000100;
constexpr quint32 kSampleSize = 0x000200;
constexpr quint32 kSampleFlags = 0x000400;
constexpr quint32 kSampleTimeOffset = 0x000800;

// A track fragment's header: its track, its base offset (-1: the default one) and its
// samples' size where the runs give none (0: the track's own default).
struct TrackHeader
{
    quint32 track = 0;
    qint64 base = -1;
    bool baseIsFragment = false;
    quint32 defaultSize = 0;
};

bool readHeader(QByteArrayView tfhd, TrackHeader *header)
{
    if (tfhd.size() < kFullBoxHeader + 4)
        return false;
    const quint32 flags = flagsOf(tfhd);
    header->track = u32(tfhd, kFullBoxHeader);
    qsizetype at = kFullBoxHeader + 4;
    if (flags & kBaseDataOffset) {
        if (tfhd.size() < at + 8)
            return false;
        header->base = qint64(u64(tfhd, at));
        at += 8;
    }
    // The sample description index and default duration are skipped unread, 4 bytes each, only to
    // reach the default size.
    at += (flags & kSampleDescriptionIndex ? 4 : 0) + (flags & kDefaultDuration ? 4 : 0);
    if (flags & kDefaultSize) {
        if (tfhd.size() < at + 4)
            return false;
        header->defaultSize = u32(tfhd, at);
    }
    header->baseIsFragment = flags & kDefaultBaseIsMoof;
    return true;
}

// One run: where its data starts (from the running position, or its own offset from the
// base) and ends, and its first sample's size. False where its table does not fit its box.
struct Run
{
    qint64 start = 0;
    qint64 end = 0;
    qint64 firstSize = -1;
};

bool readRun(QByteArrayView trun, qint64 base, qint64 running, quint32 defaultSize, Run *run)
{
    const quint32 flags = flagsOf(trun);
    quint32 count = 0;
    if (!tableOf(trun, kFullBoxHeader, 0, &count))
        return false;
    qsizetype at = kFullBoxHeader + 4;
    run->start = running;
    if (flags & kDataOffset) {
        if (trun.size() < at + 4)
            return false;
        // The offset is a signed 32-bit value from the base: 0xFFFFFFF8 reads as -8, so the run
        // starts 8 bytes before the base.
        run->start = base + qint32(u32(trun, at)); // signed
        at += 4;
    }
    at += flags & kFirstSampleFlags ? 4 : 0;
    const int fields = bool(flags & kSampleDuration) + bool(flags & kSampleSize) + bool(flags & kSampleFlags)
        + bool(flags & kSampleTimeOffset);
    const qsizetype sizeAt = flags & kSampleDuration ? 4 : 0;
    // Each sample entry holds one 4-byte word per field the flags turn on; e.g. with duration and
    // size set, 8 bytes a sample, the size at 4 into each (sizeAt).
    if (qint64(count) * fields * 4 > trun.size() - at)
        return false;
    run->end = run->start;
    for (quint32 i = 0; i < count; ++i) {
        const qint64 size = flags & kSampleSize ? u32(trun, at + qsizetype(i) * fields * 4 + sizeAt) : defaultSize;
        if (i == 0)
            run->firstSize = size;
        run->end += size;
    }
    // A negative start, from an offset reaching before the file's start, makes the run unreadable.
    return run->start >= 0;
}

} // namespace

Mp4Fragment Mp4Fragment::read(QByteArrayView fragment, qint64 start, const Mp4MovieIndex &movie)
{
    Mp4Fragment read;
    bool ok = false;
    const QList<Box> boxes = childrenOf(fragment, &ok);
    if (!ok)
        return read;
    // Without an offset of its own, a track fragment's data follows the one before, the first's the fragment's start.
    qint64 running = start;
    for (const Box &box : boxes) {
        if (box.type != "traf")
            continue;
        const QList<Box> parts = childrenOf(box.content, &ok);
        TrackHeader header;
        if (!ok || !readHeader(child(box.content, "tfhd", &ok), &header))
            return read;
        // The base is the header's own offset, else the fragment's start where the header says so,
        // else where the track fragment before ended.
        const qint64 base = header.base >= 0 ? header.base : header.baseIsFragment ? start : running;
        const quint32 defaultSize = header.defaultSize ? header.defaultSize : movie.defaultSampleSizes.value(header.track);
        const Mp4MovieIndex::VideoTrack *video = movie.videoTrack(header.track);
        qint64 position = base;
        bool firstRun = true;
        for (const Box &part : parts) {
            if (part.type != "trun")
                continue;
            Run run;
            if (!readRun(part.content, base, position, defaultSize, &run))
                return read;
            if (video && firstRun && run.firstSize > 0)
                read.firstVideoSamples.append({run.start, run.firstSize, video->codec, video->lengthBytes});
            // A run with no samples keeps firstSize at -1, so a later run may still give the
            // track's first sample; a run whose first sample has size 0 ends the search without
            // one.
            firstRun = firstRun && run.firstSize < 0;
            position = run.end;
            read.dataEnd = qMax(read.dataEnd, run.end);
        }
        running = position;
    }
    read.readable = true;
    return read;
}
