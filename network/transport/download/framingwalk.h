#pragma once

#include "recordwalk.h"

#include <QtGlobal>

// Follows a record's own framing as its body streams in: units (boxes, tags, packets) that
// each open with a header giving their length. It holds only the running position and the
// header being read, whatever the body's length, so whether the units run exactly to the
// end tells a whole record from one cut anywhere, also where no length was announced. A
// container's walk says how long its headers are and what each one means.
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
    // Each piece as it came, after its headers were read, for a container that reads more
    // than headers; `pieceStart` is its offset in the body.
    virtual void observe(const QByteArray &piece, qint64 pieceStart) { Q_UNUSED(piece) Q_UNUSED(pieceStart) }
    // Bytes of the body so far.
    qint64 seen() const { return m_seen; }

    static constexpr int kMaxHeaderBytes = 16;

private:
    enum class State { Opening, Walking, ToTheEnd, Broken, Foreign };

    void takeHeaderBytes(const QByteArray &piece, qint64 pieceStart);
    void step(Step step, qint64 length);

    State m_state = State::Opening;
    qint64 m_seen = 0;     // bytes of the body so far
    qint64 m_nextUnit = 0; // where the next unit's header begins
    QByteArray m_header;   // the part of that header seen so far
};
