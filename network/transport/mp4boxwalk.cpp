#include "mp4boxwalk.h"

#include <QtEndian>

#include <limits>

namespace {

constexpr int kHeaderBytes = 8;       // 32-bit size, type
constexpr int kLargeHeaderBytes = 16; // size 1: a 64-bit size follows the type

} // namespace

void Mp4BoxWalk::take(const QByteArray &piece)
{
    const qint64 pieceStart = m_seen;
    m_seen += piece.size();
    while ((m_state == State::Opening || m_state == State::Walking) && m_nextBox + m_header.size() < m_seen)
        takeHeaderBytes(piece, pieceStart);
}

// Takes what the piece holds of the header at m_nextBox and, once it is whole, steps over
// its box. Every earlier byte of a header was taken from earlier pieces.
void Mp4BoxWalk::takeHeaderBytes(const QByteArray &piece, qint64 pieceStart)
{
    const qint64 from = m_nextBox + m_header.size() - pieceStart;
    const int wanted = (m_header.size() < kHeaderBytes ? kHeaderBytes : kLargeHeaderBytes) - int(m_header.size());
    m_header += piece.mid(from, wanted);
    if (!headerComplete())
        return;
    if (m_state == State::Opening) {
        if (m_header.mid(4, 4) != "ftyp") {
            m_state = State::NotMp4;
            return;
        }
        m_state = State::Walking;
    }
    if (m_header.mid(4, 4) == "moov")
        m_sawMovie = true;
    const quint32 size = qFromBigEndian<quint32>(m_header.constData());
    qint64 boxSize = size;
    if (size == 0) {
        m_state = State::ToTheEnd; // the last box runs to the end of the body
        return;
    }
    if (size == 1) {
        boxSize = qint64(qFromBigEndian<quint64>(m_header.constData() + kHeaderBytes));
        if (boxSize < kLargeHeaderBytes) {
            m_state = State::Broken;
            return;
        }
    } else if (boxSize < kHeaderBytes) {
        m_state = State::Broken;
        return;
    }
    if (boxSize > std::numeric_limits<qint64>::max() - m_nextBox) {
        m_state = State::Broken;
        return;
    }
    m_nextBox += boxSize;
    m_header.clear();
}

bool Mp4BoxWalk::headerComplete()
{
    if (m_header.size() < kHeaderBytes)
        return false;
    return qFromBigEndian<quint32>(m_header.constData()) != 1 || m_header.size() >= kLargeHeaderBytes;
}

bool Mp4BoxWalk::endsWhole() const
{
    switch (m_state) {
    case State::ToTheEnd:
        return m_sawMovie;
    case State::Walking:
        return m_sawMovie && m_header.isEmpty() && m_nextBox == m_seen;
    default:
        return false;
    }
}
