#include "faultbody.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>

#include <zlib.h>

QByteArray FaultBody::encoded(const QByteArray &body, const QByteArray &contentEncoding)
{
    const bool gzip = contentEncoding == "gzip";
    if (!gzip && contentEncoding != "deflate")
        return body;
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, gzip ? 16 + MAX_WBITS : MAX_WBITS, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        return body;
    QByteArray out(qsizetype(deflateBound(&z, uLong(body.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(body.constData()));
    z.avail_in = uInt(body.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

QByteArray FaultBody::withLastBoxToTheEnd(const QByteArray &mp4, const QByteArray &type)
{
    qsizetype at = 0, last = -1;
    while (at + 8 <= mp4.size()) {
        const quint32 size = qFromBigEndian<quint32>(mp4.constData() + at);
        if (size < 8) // size 0 or a 64-bit size: left as it is
            return mp4;
        last = at;
        at += size;
    }
    QByteArray edited = mp4;
    if (last >= 0 && at == mp4.size() && mp4.mid(last + 4, 4) == type)
        qToBigEndian<quint32>(0, edited.data() + last);
    return edited;
}

namespace {

// Where the `nth` box of `type` (from 1) starts among the boxes that follow one another
// from `from` to the body's end; -1 where there is none.
qint64 nthBoxStart(const QByteArray &mp4, qint64 from, const QByteArray &type, int nth)
{
    int seen = 0;
    for (qint64 at = from; at + 8 <= mp4.size();) {
        if (mp4.mid(at + 4, 4) == type && ++seen == nth)
            return at;
        const quint32 size = qFromBigEndian<quint32>(mp4.constData() + at);
        if (size < 8)
            return -1;
        at += size;
    }
    return -1;
}

} // namespace

qint64 FaultBody::boxStart(const QByteArray &mp4, const QByteArray &type, int nth)
{
    return nthBoxStart(mp4, 0, type, nth);
}

qint64 FaultBody::trackStart(const QByteArray &mp4, int nth)
{
    const qint64 movie = boxStart(mp4, "moov");
    return movie < 0 ? -1 : nthBoxStart(mp4, movie + 8, "trak", nth);
}

qint64 FaultBody::flvTagEnd(const QByteArray &flv, int count)
{
    qint64 at = 13; // the header and the first PreviousTagSize
    for (int i = 0; i < count && at + 4 <= flv.size(); ++i)
        at += 11 + (quint8(flv[at + 1]) << 16 | quint8(flv[at + 2]) << 8 | quint8(flv[at + 3])) + 4;
    return at;
}

namespace {

// The CRC of MPEG-TS table sections (CRC-32/MPEG-2: not reflected, no final inversion).
quint32 sectionCrc(const QByteArray &section)
{
    quint32 crc = 0xFFFFFFFF;
    for (const char byte : section) {
        crc ^= quint32(quint8(byte)) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 0x80000000 ? (crc << 1) ^ 0x04C11DB7 : crc << 1;
    }
    return crc;
}

// A packet of `pid` that starts a table section, stuffed to its end.
QByteArray tablePacket(quint16 pid, const QByteArray &section)
{
    QByteArray crc(4, Qt::Uninitialized);
    qToBigEndian<quint32>(sectionCrc(section), crc.data());
    QByteArray packet = QByteArray("\x47", 1) + char(0x40 | pid >> 8) + char(pid & 0xFF) + '\x10' + '\0' + section + crc;
    return packet + QByteArray(188 - packet.size(), '\xFF');
}

} // namespace

QList<qint64> FaultBody::boxEnds(const QByteArray &mp4)
{
    QList<qint64> ends;
    for (qint64 at = 0; at + 8 <= mp4.size();) {
        qint64 size = qFromBigEndian<quint32>(mp4.constData() + at);
        if (size == 1 && at + 16 <= mp4.size())
            size = qint64(qFromBigEndian<quint64>(mp4.constData() + at + 8));
        else if (size == 0)
            size = mp4.size() - at;
        if (size < 8)
            break;
        at += size;
        ends.append(at);
    }
    return ends;
}

QList<qint64> FaultBody::flvTagEnds(const QByteArray &flv)
{
    QList<qint64> ends;
    for (int count = 0;; ++count) {
        const qint64 end = flvTagEnd(flv, count);
        if (end > flv.size() || (!ends.isEmpty() && end == ends.last()))
            return ends;
        ends.append(end);
    }
}

QList<qint64> FaultBody::psUnitEnds(const QByteArray &ps)
{
    QList<qint64> ends;
    for (qint64 at = 0; at + 6 <= ps.size() && ps.mid(at, 3) == QByteArray("\0\0\1", 3);) {
        const auto code = quint8(ps[at + 3]);
        if (code == 0xBA) // a pack header: MPEG-2's 14 bytes and its stuffing, or MPEG-1's 12
            at += (quint8(ps[at + 4]) & 0xC0) == 0x40 ? 14 + (quint8(ps[at + 13]) & 0x07) : 12;
        else if (code == 0xB9)
            at += 4;
        else
            at += 6 + qFromBigEndian<quint16>(ps.constData() + at + 4);
        ends.append(qMin<qint64>(at, ps.size()));
    }
    return ends;
}

QList<qint64> FaultBody::nalUnitEnds(const QByteArray &annexB)
{
    QList<qint64> ends;
    for (qint64 at = annexB.indexOf(QByteArray("\0\0\1", 3), 1); at > 0; at = annexB.indexOf(QByteArray("\0\0\1", 3), at + 3)) {
        if (annexB[at - 1] == 0) // a four-byte start code: its first zero may end the unit before, or open the next
            ends.append(at - 1);
        ends.append(at);
    }
    ends.append(annexB.size());
    return ends;
}

QByteArray FaultBody::psWithStreamMap(const QByteArray &annexB, quint8 streamType)
{
    // An MPEG-2 pack header: the clock reference (all zero but its markers), the mux rate, no stuffing.
    const QByteArray pack("\x00\x00\x01\xBA\x44\x00\x04\x00\x04\x01\x01\x89\xC3\xF8", 14);
    // The map: current, version 0; no program descriptors; one stream, E0, of `streamType`; its CRC.
    QByteArray map = QByteArray("\x00\x00\x01\xBC\x00\x0E\xE0\xFF\x00\x00\x00\x04", 12) + char(streamType)
        + QByteArray("\xE0\x00\x00", 3);
    QByteArray crc(4, Qt::Uninitialized);
    qToBigEndian<quint32>(sectionCrc(map), crc.data());
    map += crc;
    QByteArray ps;
    constexpr qsizetype kMaxPayload = 60000;
    for (qsizetype at = 0; at < annexB.size(); at += kMaxPayload) {
        const QByteArray payload = annexB.mid(at, kMaxPayload);
        QByteArray length(2, Qt::Uninitialized);
        qToBigEndian<quint16>(quint16(payload.size() + 3), length.data());
        ps += pack + (at == 0 ? map : QByteArray()) + QByteArray("\x00\x00\x01\xE0", 4) + length
            + QByteArray("\x80\x00\x00", 3) + payload;
    }
    return ps + QByteArray("\x00\x00\x01\xB9", 4);
}

QByteArray FaultBody::nullPackets(int count)
{
    const QByteArray packet = QByteArray("\x47\x1F\xFF\x10", 4) + QByteArray(184, '\xFF');
    return packet.repeated(count);
}


namespace {

// The smallest record's video packet (PID 0x0100, a unit start).
QByteArray tsVideoPacket(FaultBody::TsVideo video)
{
    // A 16 x 16 grey picture as x264 codes it (its SPS, PPS and IDR slice), which ffmpeg decodes.
    const QByteArray picture("\x00\x00\x00\x01\x67\x42\xC0\x0A\xDA\x7B\x01\x10\x00\x00\x03\x00\x10\x00\x00"
                             "\x03\x03\x20\xF1\x22\x6A\x00\x00\x00\x01\x68\xCE\x0F\xC8\x00\x00\x01\x65\x88"
                             "\x84\x3A\x26\x28\x0E",
                             43);
    const QByteArray start("\x47\x41\x00", 3);
    // A video PES of unbounded length, no optional fields.
    const QByteArray pes("\x00\x00\x01\xE0\x00\x00\x80\x00\x00", 9);
    // The packet's adaptation field stuffs a payload shorter than the packet out to 188 bytes:
    // its length, no flags, stuffing bytes.
    const auto stuffedOut = [&start](const QByteArray &payload) {
        const int adaptation = 188 - 4 - int(payload.size()) - 1;
        return start + '\x30' + char(adaptation) + '\x00' + QByteArray(adaptation - 1, '\xFF') + payload;
    };
    switch (video) {
    case FaultBody::TsVideo::Stuffing:
        return start + '\x10' + QByteArray(184, '\xFF');
    case FaultBody::TsVideo::Zeros:
        return start + '\x10' + pes + QByteArray(175, '\x00');
    case FaultBody::TsVideo::HeaderAlone: // a PES of 3 bytes: its header's fields, no payload
        return stuffedOut(QByteArray("\x00\x00\x01\xE0\x00\x03\x80\x00\x00", 9));
    case FaultBody::TsVideo::Picture:
        break;
    }
    return stuffedOut(pes + picture);
}

} // namespace

QByteArray FaultBody::tsRecord(int packets, TsVideo video)
{
    constexpr quint16 mapPid = 0x1000;
    // Program 1, its map on mapPid; the map: the clock and one H.264 stream on 0x0100.
    const QByteArray association("\x00\xB0\x0D\x00\x01\xC1\x00\x00\x00\x01\xF0\x00", 12);
    const QByteArray map("\x02\xB0\x12\x00\x01\xC1\x00\x00\xE1\x00\xF0\x00\x1B\xE1\x00\xF0\x00", 17);
    return tablePacket(0, association) + tablePacket(mapPid, map) + tsVideoPacket(video) + nullPackets(qMax(packets, 3) - 3);
}

QByteArray FaultBody::errorPicture(const QByteArray &format)
{
    QImage picture(320, 180, QImage::Format_RGB32);
    picture.fill(Qt::darkGray);
    // Rows of a few shades: a picture that compresses as pictures do, not to nothing.
    for (int y = 60; y < 120; ++y) {
        for (int x = 20; x < 300; ++x)
            picture.setPixel(x, y, qRgb((x * 7) % 256, (y * 13) % 256, (x * y) % 256));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format.constData());
    return bytes;
}
