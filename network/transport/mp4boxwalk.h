#pragma once

#include <QByteArray>
#include <QtGlobal>

// Follows the top-level boxes of a body that opens as MP4 (an "ftyp" box first) as it
// streams in, holding only the running position and the header being read: whether the
// boxes run exactly to the end tells a whole file from one cut anywhere, also where no
// length was announced. Fragmented files are boxes too (moof, mdat).
class Mp4BoxWalk
{
public:
    // The next piece of the body, in order.
    void take(const QByteArray &piece);

    // Whether the body opened with an "ftyp" box; unknown (false) before 8 bytes came.
    bool isMp4() const { return m_state != State::NotMp4 && m_state != State::Opening; }
    // Whether the boxes seen so far end exactly where the body ended, a movie box ("moov",
    // which a fragmented file has too) among them: a file whose movie box comes last, cut
    // where an earlier box ended, has none.
    bool endsWhole() const;

private:
    enum class State { Opening, Walking, ToTheEnd, Broken, NotMp4 };

    void takeHeaderBytes(const QByteArray &piece, qint64 pieceStart);
    bool headerComplete();

    State m_state = State::Opening;
    qint64 m_seen = 0;     // bytes of the body so far
    qint64 m_nextBox = 0;  // where the next box header begins
    QByteArray m_header;   // the part of that header seen so far (at most 16 bytes)
    bool m_sawMovie = false;
};
