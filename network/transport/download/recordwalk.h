#pragma once

#include <QByteArray>

// Follows a body as one record format as it streams in, holding only what that format's
// judging needs: whether the body is that format at all, whether it is whole by the
// format's own framing, and whether the format itself proves where the record ends (which
// a body that ends by its connection's close has nothing else to prove).
class RecordWalk
{
public:
    virtual ~RecordWalk() = default;

    // The next piece of the body, in order.
    virtual void take(const QByteArray &piece) = 0;
    // Whether the body opened as this format; false before enough of it came to tell.
    virtual bool recognised() const = 0;
    // Whether the body, as far as it came, is whole by the format's framing.
    virtual bool endsWhole() const = 0;
    // Whether the record's own index or size says where it ends and the body ends there.
    virtual bool provesEnd() const { return false; }
};
