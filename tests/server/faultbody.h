#pragma once

#include <QByteArray>

// Bodies a faulty server sends in place of the plain one: encoded (gzip or deflate, as
// servers do whatever the client asked for), or an MP4 whose last box runs to the end.
class FaultBody
{
public:
    // The body in the Content-Encoding named ("gzip" or "deflate", zlib-wrapped); any
    // other name leaves it as it is (the header alone then lies).
    static QByteArray encoded(const QByteArray &body, const QByteArray &contentEncoding);
    // An MP4 whose last top-level box, where it is "mdat", has size 0 (runs to the end of
    // the file), as a recorder that never came back to write its size leaves it.
    static QByteArray withMediaToTheEnd(const QByteArray &mp4);
};
