#pragma once

#include <QByteArrayView>
#include <QList>

#include "mp4movieindex.h"

// What a movie fragment ("moof") says by its own index: where the data of its samples ends
// (each track fragment's runs, "trun", from its base offset, "tfhd"), and where the first
// sample of each of its video tracks lies.
class Mp4Fragment
{
public:
    // From the fragment's content (its header left off), the fragment starting at `start`.
    static Mp4Fragment read(QByteArrayView fragment, qint64 start, const Mp4MovieIndex &movie);

    bool readable = false;
    qint64 dataEnd = 0; // the end of its samples' data, as a file offset
    QList<SamplePictureProbe::Sample> firstVideoSamples;
};
