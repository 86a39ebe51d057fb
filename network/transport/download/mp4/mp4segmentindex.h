#pragma once

#include <QByteArrayView>

// What a segment index ("sidx") says: the range of the file its references cover, from
// its own end and first offset on, as long as the sizes it lists.
class Mp4SegmentIndex
{
public:
    // From the index's content (its header left off), the index ending at `end`.
    static Mp4SegmentIndex read(QByteArrayView index, qint64 end);

    bool readable = false;
    qint64 rangeEnd = 0; // where what it references ends, as a file offset
};
