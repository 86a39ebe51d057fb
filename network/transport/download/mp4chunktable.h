#pragma once

#include <QByteArray>
#include <QtGlobal>

// Reads where a movie's media ends by its own index: for every track of a movie box
// ("moov"), each chunk's offset (stco/co64) plus the sizes of the samples it holds
// (stsc, stsz). A file whose last box runs to the end of the file (size 0) is whole only
// where the body reaches that end.
class Mp4ChunkTable
{
public:
    // The end of the last chunk, as a file offset, from the movie box's content (its
    // header left off); -1 where the index cannot be read.
    static qint64 endOfChunks(const QByteArray &movie);
};
