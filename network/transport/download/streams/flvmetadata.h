#pragma once

#include <QByteArray>
#include <QList>

// What an FLV's "onMetaData" script tag says of the file's whole, in AMF0: its size
// ("filesize") and the places of its key frames ("keyframes", "filepositions"), where the
// writer gave them.
class FlvMetadata
{
public:
    // From the script tag's data.
    static FlvMetadata read(const QByteArray &script);

    qint64 fileSize = 0;             // 0 where it gives none
    QList<qint64> keyframePositions; // ascending; empty where it gives none
};
