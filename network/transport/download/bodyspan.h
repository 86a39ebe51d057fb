#pragma once

#include <QByteArray>
#include <QtGlobal>

// One stretch of a body kept as its pieces pass, for a walk that reads a unit's content
// (a movie box, a script tag) and not only its header. It never holds more than its bound.
class BodySpan
{
public:
    // The body's first `bytes`, or as many as came.
    static BodySpan opening(qint64 bytes);

    // Keep the bytes from `from` up to `to` (-1: the body's end), at most `maxBytes` of them.
    void keep(qint64 from, qint64 to, qint64 maxBytes);
    // A piece of the body that starts at `pieceStart`.
    void take(QByteArrayView piece, qint64 pieceStart);
    // Asked to keep a stretch that is not yet given up.
    bool kept() const { return m_from >= 0; }
    // Every byte of the stretch came (never so for one that runs to the body's end).
    bool whole() const { return kept() && m_to >= 0 && m_from + m_bytes.size() == m_to; }
    // The stretch grew past its bound (or was asked for past it): what came of it is
    // dropped. Told until released.
    bool tooLong() const { return m_tooLong; }
    const QByteArray &bytes() const { return m_bytes; }
    // Done with it, whatever came: the bytes go, and what was told of it.
    void release();

private:
    qint64 m_from = -1;
    qint64 m_to = -1;
    qint64 m_maxBytes = 0;
    bool m_tooLong = false;
    QByteArray m_bytes;
};
