/*
 * Keeps one stretch of a streamed body within a byte bound. keep() sets the stretch and take()
 * copies each passing piece's overlap with it. Past the bound, what came is dropped and tooLong()
 * is set.
 */
#include "bodyspan.h"

BodySpan BodySpan::opening(qint64 bytes)
{
    BodySpan span;
    span.keep(0, bytes, bytes);
    return span;
}

void BodySpan::keep(qint64 from, qint64 to, qint64 maxBytes)
{
    m_from = from;
    m_to = to;
    m_maxBytes = maxBytes;
    m_tooLong = to >= 0 && to - from > maxBytes;
    m_bytes.clear();
    if (m_tooLong)
        m_from = -1;
}

void BodySpan::take(QByteArrayView piece, qint64 pieceStart)
{
    if (!kept() || whole())
        return;
    // Starts after the bytes already held. For example, with m_from 100, 20 bytes held and a piece
    // at 110, the copy starts at 120.
    const qint64 from = qMax(pieceStart, m_from + m_bytes.size());
    const qint64 end = m_to < 0 ? pieceStart + piece.size() : qMin(pieceStart + piece.size(), m_to);
    if (from >= end)
        return;
    if (m_bytes.size() + (end - from) > m_maxBytes) {
        release();
        m_tooLong = true;
        return;
    }
    m_bytes.append(piece.data() + (from - pieceStart), end - from);
}

void BodySpan::release()
{
    m_from = -1;
    m_tooLong = false;
    m_bytes = QByteArray();
}
