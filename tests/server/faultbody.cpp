#include "faultbody.h"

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

QByteArray FaultBody::withMediaToTheEnd(const QByteArray &mp4)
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
    if (last >= 0 && at == mp4.size() && mp4.mid(last + 4, 4) == "mdat")
        qToBigEndian<quint32>(0, edited.data() + last);
    return edited;
}
