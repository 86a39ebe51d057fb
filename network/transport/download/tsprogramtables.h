#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>

// Reads an MPEG-TS body's program tables as its packets pass: the program association
// table (PID 0) names each program's map, and the maps name the streams, by type. Knows
// which packets start a picture: a PES of a video stream a map names, which is how a TS
// holds pictures at all (null packets, tables alone or only audio hold none).
class TsProgramTables
{
public:
    static constexpr int kPacketBytes = 188;

    // A whole packet, its sync byte first; whether it starts a picture of a video stream.
    bool startsPicture(QByteArrayView packet);

private:
    void takeSectionBytes(int pid, QByteArrayView payload, bool unitStart);
    void readSections(int pid);
    void readSection(int pid, QByteArrayView section);
    void readAssociation(QByteArrayView section);
    void readMap(QByteArrayView section);

    QList<int> m_mapPids;   // where the programs' maps come
    QList<int> m_videoPids; // the video streams they name
    QHash<int, QByteArray> m_sections; // a table section being gathered, by PID
};
