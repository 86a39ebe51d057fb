#pragma once

#include <QByteArray>

// What an FLV's "onMetaData" script tag says of the file's whole, in AMF0: its size
// ("filesize") and the places of its key frames ("keyframes", "filepositions"), where the
// writer gave them.
class FlvMetadata
{
public:
    // From the script tag's data.
    static FlvMetadata read(const QByteArray &script);

    qint64 fileSize = 0;             // 0 where it gives none
    qint64 lastKeyframe = -1; // the furthest place of a key frame it gives; -1 where it gives none
};
