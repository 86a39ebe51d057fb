#pragma once

#include <QByteArrayView>
#include <QList>

#include "videocodec.h"

// Finds a coded picture in an elementary stream of start-code units (00 00 01, then the
// unit's header), fed in pieces of any size, holding nothing but a few bytes of state.
// Where the container names the codec, a slice of it is a picture (SliceAlone). Where a
// stream must prove its codec (raw video, or a stream whose container names none: Unknown
// follows H.264, H.265, MPEG-1/2 and MPEG-4 part 2 side by side), only a slice after the
// codec's parameter sets counts (SetsThenSlice), and a header the codec cannot have rules
// that codec out.
class AnnexBPictureScan
{
public:
    enum class Proof { SliceAlone, SetsThenSlice };

    explicit AnnexBPictureScan(VideoCodec codec, Proof proof = Proof::SliceAlone);

    void take(QByteArrayView bytes);
    bool found() const { return m_found; }
    // Every codec the stream could be saw a header it cannot have (SetsThenSlice only).
    bool ruledOut() const;

private:
    struct Candidate
    {
        VideoCodec codec;
        bool sawSequence = false;
        bool sawVideoParameters = false;
        bool ruledOut = false;
    };

    void judgeHeader();
    bool showsPicture(Candidate &candidate) const;
    int wantedHeaderBytes() const;

    Proof m_proof;
    QList<Candidate> m_candidates;
    bool m_found = false;
    int m_zeros = 0;        // zero bytes just before the current one, outside unit headers
    int m_headerWanted = 0; // bytes of a unit header still to come after its start code
    quint8 m_header[2] = {};
    int m_headerBytes = 0;
};
