/*
 * Follows a body's units as pieces arrive: take() counts the bytes, gathers the header at
 * m_nextUnit across pieces through takeHeaderBytes(), and lets the container's read() pick the
 * step that step() turns into a state and the next header's position. Bytes go to observe() in
 * order, split where each header starts.
 */
#include "framingwalk.h"

#include <limits>

void FramingWalk::take(const QByteArray &piece)
{
    const qint64 pieceStart = m_seen;
    m_seen += piece.size();
    qint64 observed = pieceStart;
    const auto observeUpTo = [&](qint64 end) {
        if (end > observed)
            observe(QByteArrayView(piece).sliced(observed - pieceStart, end - observed), observed);
        observed = end;
    };
    // Runs while the header at m_nextUnit has bytes in this piece: e.g. with m_nextUnit 100, 3
    // header bytes held and m_seen now 110, 103 < 110, so bytes from 103 on feed that header.
    while ((m_state == State::Opening || m_state == State::Walking) && m_nextUnit + m_header.size() < m_seen) {
        if (m_header.isEmpty())
            observeUpTo(m_nextUnit);
        takeHeaderBytes(piece, pieceStart);
    }
    observeUpTo(m_seen);
}

// Takes what the piece holds of the header at m_nextUnit and, once it is whole, steps over
// its unit. Every earlier byte of a header was taken from earlier pieces.
void FramingWalk::takeHeaderBytes(const QByteArray &piece, qint64 pieceStart)
{
    const qint64 from = m_nextUnit + m_header.size() - pieceStart;
    const int wanted = headerBytes(m_header, m_nextUnit) - int(m_header.size());
    Q_ASSERT(wanted > 0 && m_header.size() + wanted <= kMaxHeaderBytes);
    // Takes only what the piece holds; the rest of the header comes with later pieces.
    m_header.append(piece.constData() + from, qMin<qint64>(wanted, piece.size() - from));
    if (m_header.size() < headerBytes(m_header, m_nextUnit))
        return;
    qint64 length = 0;
    const Step next = read(m_header, m_nextUnit, &length);
    step(next, length);
}

void FramingWalk::step(Step step, qint64 length)
{
    switch (step) {
    case Step::Foreign:
        m_state = State::Foreign;
        return;
    case Step::Broken:
        m_state = State::Broken;
        return;
    case Step::ToTheEnd:
        m_state = State::ToTheEnd;
        return;
    case Step::Over:
        break;
    }
    // A length below its header's would not move past it, and one beyond the qint64 range would
    // overflow m_nextUnit; either breaks the walk.
    if (length < m_header.size() || length > std::numeric_limits<qint64>::max() - m_nextUnit) {
        m_state = State::Broken;
        return;
    }
    m_state = State::Walking;
    m_nextUnit += length;
    m_header.truncate(0); // its room kept: a TS has a header every 188 bytes
}

bool FramingWalk::endsWhole() const
{
    switch (m_state) {
    case State::ToTheEnd:
        return wholeHere();
    case State::Walking:
        return wholeHere() && m_header.isEmpty() && m_nextUnit == m_seen;
    default:
        return false;
    }
}

bool FramingWalk::ruledOut() const
{
    return m_state == State::Foreign || (!m_sawPicture && seesPictures() && m_seen > kMaxBytesWithoutPicture);
}

bool FramingWalk::lostForGood() const
{
    return m_state == State::Broken || ruledOut();
}
