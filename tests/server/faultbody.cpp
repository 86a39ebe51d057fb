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

qint64 FaultBody::boxStart(const QByteArray &mp4, const QByteArray &type)
{
    return nthBoxStart(mp4, 0, type, 1);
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

QByteArray FaultBody::nullPackets(int count)
{
    const QByteArray packet = QByteArray("\x47\x1F\xFF\x10", 4) + QByteArray(184, '\xFF');
    return packet.repeated(count);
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

QByteArray FaultBody::tsRecord(int packets)
{
    constexpr quint16 mapPid = 0x1000, videoPid = 0x0100;
    // Program 1, its map on mapPid; the map: the clock and one H.264 stream on videoPid.
    const QByteArray association("\x00\xB0\x0D\x00\x01\xC1\x00\x00\x00\x01\xF0\x00", 12);
    const QByteArray map("\x02\xB0\x12\x00\x01\xC1\x00\x00\xE1\x00\xF0\x00\x1B\xE1\x00\xF0\x00", 17);
    QByteArray record = tablePacket(0, association) + tablePacket(mapPid, map);
    for (int i = 0; i < qMax(packets, 3) - 2; ++i) {
        const bool first = i == 0;
        QByteArray packet = QByteArray("\x47", 1) + char((first ? 0x40 : 0) | videoPid >> 8) + char(videoPid & 0xFF)
            + char(0x10 | (i & 0x0F));
        if (first) // a video PES of unbounded length, no optional fields
            packet += QByteArray("\x00\x00\x01\xE0\x00\x00\x80\x00\x00", 9);
        record += packet + QByteArray(188 - packet.size(), '\xFF');
    }
    return record;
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
