#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QtGlobal>

#include "samplepictureprobe.h"

// What a movie box ("moov") says of its record by its own index: where its media ends
// (for every track, each chunk's offset, stco/co64, plus the sizes of the samples it
// holds, stsc and stsz) and whether every sample the sizes list lies in a chunk; which
// tracks are video (their handler, "vide"), in which codec (their sample entry and its
// decoder configuration), and where their first samples lie. A fragmented file's movie box
// ("mvex") lists few samples or none: its fragments ("moof") place the rest, with the
// tracks' defaults ("trex").
class Mp4MovieIndex
{
public:
    enum class State {
        Cut,        // its boxes do not add up to it: a movie box cut short
        Unreadable, // a track's tables are missing or do not agree
        Read,
    };

    struct VideoTrack
    {
        quint32 id = 0;
        VideoCodec codec = VideoCodec::Opaque;
        int lengthBytes = 4; // of its NAL units' lengths
    };

    // From the movie box's content, its header left off.
    static Mp4MovieIndex read(const QByteArray &movie);

    const VideoTrack *videoTrack(quint32 id) const;

    State state = State::Unreadable;
    qint64 chunksEnd = -1;        // the end of the last chunk, as a file offset; 0 without chunks
    bool samplesUnplaced = false; // a track's sizes list samples its chunks do not place
    QList<VideoTrack> videoTracks;
    quint64 videoSamples = 0; // what the movie box itself lists of them
    QList<SamplePictureProbe::Sample> firstVideoSamples; // the first few of each video track
    bool fragmented = false;  // its samples come in fragments ("mvex")
    QHash<quint32, quint32> defaultSampleSizes; // of fragments' samples, by track ("trex"); 0: none
};
