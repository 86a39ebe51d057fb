#pragma once

#include "recordwalk.h"

#include <QtGlobal>

// Follows a record's own framing as its body streams in: units (boxes, tags, packets) that
// each open with a header giving their length. It holds only the running position and the
// header being read, whatever the body's length, so whether the units run exactly to the
// end tells a whole record from one cut anywhere, also where no length was announced. A
// container's walk says how long its headers are and what each one means, and when it
// found a picture: a body whose start goes on far longer than any record's without one is
// ruled out; once one was found, units of any size are read whole.
class FramingWalk : public RecordWalk
{
public:
    void take(const QByteArray &piece) override;

    // Whether the body opened as this walk's container; unknown (false) before its first
    // header came.
    bool recognised() const override { return m_state != State::Opening && m_state != State::Foreign; }
    // Whether the units seen so far end exactly where the body ended (or the last one runs
    // to the end by its header), and the container's own condition holds (wholeHere()).
    bool endsWhole() const override;
    bool holdsPicture() const override { return m_sawPicture; }
    bool ruledOut() const override;
    bool lostForGood() const override;

protected:
    enum class Step {
        Over,     // the unit runs for the given length from its header's start
        ToTheEnd, // the unit runs to the end of the body, whatever it is
        Broken,   // the header cannot be this container's
        Foreign,  // the body is not this container (decided by its first units only)
    };

    // How many bytes the header at `at` (0: the body's start) has, given its part seen so far:
    // more than that part while it can grow. At most kMaxHeaderBytes.
    virtual int headerBytes(const QByteArray &header, qint64 at) const = 0;
    // The whole header at `at`: how the walk goes on, for Over with the unit's length.
    virtual Step read(const QByteArray &header, qint64 at, qint64 *length) = 0;
    // What the container needs besides units that run to the end (a movie box, a tag).
    virtual bool wholeHere() const { return true; }
    // Every byte of the body in order, for a container that reads more than headers: in
    // parts that each end where a unit's header starts, so that a unit's content has all
    // been seen by the time the next header is read; `at` is the part's offset in the body.
    virtual void observe(QByteArrayView part, qint64 at) { Q_UNUSED(part) Q_UNUSED(at) }
    // Bytes of the body so far.
    qint64 seen() const { return m_seen; }
    // The last unit runs to the end of the body by its header (a box of size 0).
    bool runsToTheEnd() const { return m_state == State::ToTheEnd; }
    // A picture of a video stream was found.
    void notePicture() { m_sawPicture = true; }
    // Whether the walk finds pictures as they pass (an MP4 tries its samples instead).
    virtual bool seesPictures() const { return true; }

    static constexpr int kMaxHeaderBytes = 16;

private:
    enum class State { Opening, Walking, ToTheEnd, Broken, Foreign };

    void takeHeaderBytes(const QByteArray &piece, qint64 pieceStart);
    void step(Step step, qint64 length);

    State m_state = State::Opening;
    qint64 m_seen = 0;     // bytes of the body so far
    qint64 m_nextUnit = 0; // where the next unit's header begins
    QByteArray m_header;   // the part of that header seen so far
    bool m_sawPicture = false;
};
