#pragma once

#include <QByteArray>

// Follows a body as one record format as it streams in, holding only what that format's
// judging needs: whether the body is that format at all, whether it is whole by the
// format's own framing and by every index and size it carries, whether it holds a picture,
// and whether the format itself proves where the record ends (which a body that ends by
// its connection's close has nothing else to prove).
class RecordWalk
{
public:
    virtual ~RecordWalk() = default;

    // The next piece of the body, in order.
    virtual void take(const QByteArray &piece) = 0;
    // Whether the body opened as this format; false before enough of it came to tell.
    virtual bool recognised() const = 0;
    // Whether the body, as far as it came, is whole by the format's framing, and every index
    // and size the record carries is met by the bytes that came.
    virtual bool endsWhole() const = 0;
    // Whether the body holds at least one picture of a video stream.
    virtual bool holdsPicture() const = 0;
    // Whether the record's own index or size says where it ends and the body ends there.
    virtual bool provesEnd() const { return false; }
    // Whether the body cannot be a record of this format, whatever follows: not the format,
    // or a start far longer than any record's without a picture.
    virtual bool ruledOut() const = 0;
    // Whether the body can no longer end as a whole record of this format, whatever follows:
    // ruled out, or broken or grown past its own size.
    virtual bool lostForGood() const { return ruledOut(); }

    // A record shows its first picture within this: it opens with a key frame, after a few
    // tables and headers; a body whose start goes on longer without one is padding, not a
    // record. Once a picture was found, nothing more is asked of what follows.
    static constexpr qint64 kMaxBytesWithoutPicture = 32 * 1024 * 1024;
};
