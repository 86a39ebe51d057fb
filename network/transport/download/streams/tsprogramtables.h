#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>

#include <optional>

#include "videocodec.h"

// Reads an MPEG-TS body's program tables as its packets pass: the program association
// table (PID 0) names each program's map, and the maps name the streams, by type, which
// tells the video streams and their codecs (null packets, tables alone or only audio hold
// no picture).
class TsProgramTables
{
public:
    static constexpr int kPacketBytes = 188;

    // A whole, unscrambled packet's PID and payload; tables are read from it.
    void take(int pid, QByteArrayView payload, bool unitStart);
    // The codec of the video stream on `pid`, where a map named one there.
    std::optional<VideoCodec> videoCodecOf(int pid) const;

private:
    void takeSectionBytes(int pid, QByteArrayView payload, bool unitStart);
    void readSections(int pid);
    void readSection(int pid, QByteArrayView section);
    void readAssociation(QByteArrayView section);
    void readMap(QByteArrayView section);

    QList<int> m_mapPids;                // where the programs' maps come
    QHash<int, VideoCodec> m_videoStreams; // the video streams they name, by PID
    QHash<int, QByteArray> m_sections; // a table section being gathered, by PID
};
