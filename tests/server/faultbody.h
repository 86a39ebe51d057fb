#pragma once

#include <QByteArray>
#include <QList>

// Bodies a faulty server sends in place of the plain one: encoded (gzip or deflate, as
// servers do whatever the client asked for), an MP4 whose last box runs to the end, or an
// error picture.
class FaultBody
{
public:
    // The body in the Content-Encoding named ("gzip" or "deflate", zlib-wrapped); any
    // other name leaves it as it is (the header alone then lies).
    static QByteArray encoded(const QByteArray &body, const QByteArray &contentEncoding);
    // An MP4 whose last top-level box, where it is "mdat", has size 0 (runs to the end of
    // the file), as a recorder that never came back to write its size leaves it.
    static QByteArray withMediaToTheEnd(const QByteArray &mp4) { return withLastBoxToTheEnd(mp4, "mdat"); }
    // The same for a last box of another type (a movie box written last).
    static QByteArray withLastBoxToTheEnd(const QByteArray &mp4, const QByteArray &type);
    // Where the MP4's `nth` top-level box of `type` (from 1) starts; -1 where it has none.
    static qint64 boxStart(const QByteArray &mp4, const QByteArray &type, int nth = 1);
    // Where the movie box's `nth` track starts (from 1); -1 where it has none.
    static qint64 trackStart(const QByteArray &mp4, int nth);
    // Where the FLV's `count`th tag ends, its PreviousTagSize included (0: its header's end).
    static qint64 flvTagEnd(const QByteArray &flv, int count);
    // Where each of a record's own units ends, in order, up to the body's end: an MP4's
    // top-level boxes, an FLV's header and tags, an MPEG-PS's packs, PES packets and end
    // codes, raw H.264/H.265's NAL units (where each next start code begins, before and
    // after the extra zero of a four-byte one).
    static QList<qint64> boxEnds(const QByteArray &mp4);
    static QList<qint64> flvTagEnds(const QByteArray &flv);
    static QList<qint64> psUnitEnds(const QByteArray &ps);
    static QList<qint64> nalUnitEnds(const QByteArray &annexB);
    // An MPEG-PS as GB28181 recorders write it: a pack header, the stream map (naming the
    // video stream E0 by `streamType`, 0x1B for H.264, 0x24 for H.265) with the first, then
    // the elementary stream in PES packets of at most 60000 bytes, a pack each.
    static QByteArray psWithStreamMap(const QByteArray &annexB, quint8 streamType);
    // MPEG-TS null packets (PID 0x1FFF), padding that holds nothing.
    static QByteArray nullPackets(int count);
    // What the smallest MPEG-TS record's video packet carries: a picture, or in its place
    // 0xFF after its unit start (no PES), a PES of its header alone, or a PES of zeros.
    enum class TsVideo { Picture, Stuffing, HeaderAlone, Zeros };
    // The smallest MPEG-TS record, `packets` long (three at the least): a program table,
    // the program's map naming an H.264 stream, and that stream's one packet, a picture,
    // then null packets.
    static QByteArray tsRecord(int packets, TsVideo video = TsVideo::Picture);
    // A small picture of an error text, as servers answer with one in place of a record, in
    // a format Qt writes ("png", "jpeg").
    static QByteArray errorPicture(const QByteArray &format);

    // The decoded size of each gzip member of zeros a bomb repeats, and of null packets.
    static constexpr int kZeroMemberBytes = 1024 * 1024;
    static constexpr int kNullMemberPackets = 5578; // 1 MiB and a little more
};
