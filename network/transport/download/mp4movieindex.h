#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// What a movie box ("moov") says of its record by its own index: where its media ends
// (for every track, each chunk's offset, stco/co64, plus the sizes of the samples it
// holds, stsc and stsz), which tracks are video (their handler, "vide") and how many
// samples those list. A fragmented file's movie box lists none: its fragments ("moof")
// say which tracks they carry samples of.
class Mp4MovieIndex
{
public:
    enum class State {
        Cut,        // its boxes do not add up to it: a movie box cut short
        Unreadable, // a track's tables are missing or do not agree
        Read,
    };

    // From the movie box's content, its header left off.
    static Mp4MovieIndex read(const QByteArray &movie);
    // Whether a movie fragment's content (its header left off) carries samples of one of `tracks`.
    static bool fragmentCarries(const QByteArray &fragment, const QList<quint32> &tracks);

    State state = State::Unreadable;
    qint64 chunksEnd = -1;      // the end of the last chunk, as a file offset; 0 without chunks
    QList<quint32> videoTracks; // their ids
    quint64 videoSamples = 0;   // what the movie box itself lists of them
    bool fragmented = false;    // its samples come in fragments ("mvex")
};
