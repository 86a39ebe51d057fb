#pragma once

#include <QString>

// A stream or record address taken from a server answer. Only addresses the player serves
// over the network are played from there: anything else (a bare path, "file:", FFmpeg's own
// protocols such as "concat:" or "pipe:") would let the server choose a local file to read.
class StreamAddress
{
public:
    // Whether the address names rtsp, rtmp, http or https (any letter case) with "://".
    static bool isNetwork(const QString &address);

    // The address when it may be played; else an empty one and a log line naming the call.
    static QString playable(const QString &address, const char *operation);
};
