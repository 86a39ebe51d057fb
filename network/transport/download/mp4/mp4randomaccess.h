#pragma once

#include <QByteArrayView>
#include <QList>

// What a movie fragment random access box ("mfra", written at a fragmented file's end) says:
// the fragments its track tables ("tfra") name, by their offset in the file, and whether its
// closing box ("mfro") gives its own size, which marks it whole.
class Mp4RandomAccess
{
public:
    // From the box's content (its header left off), the box being `size` bytes.
    static Mp4RandomAccess read(QByteArrayView box, qint64 size);

    bool readable = false;
    bool sizeAgrees = false;
    QList<qint64> fragmentOffsets; // of every entry, in any order
};
