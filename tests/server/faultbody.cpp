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

qint64 FaultBody::boxStart(const QByteArray &mp4, const QByteArray &type)
{
    for (qsizetype at = 0; at + 8 <= mp4.size();) {
        if (mp4.mid(at + 4, 4) == type)
            return at;
        const quint32 size = qFromBigEndian<quint32>(mp4.constData() + at);
        if (size < 8)
            return -1;
        at += size;
    }
    return -1;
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
