#pragma once

#include "annexbpicturescan.h"
#include "recordwalk.h"

#include <QtGlobal>

// Reads a body as raw H.264 or H.265, an elementary stream of NAL units each after a
// start code (00 00 01, Annex B): it must open with a start code, every NAL header must be
// one of the codec's, and a parameter set (SPS; VPS and SPS for H.265) and a picture (a
// slice) must come. Such a stream has no framing that tells it whole, nor a mark of its
// end, so reading stops once it is known for one; a body that is none within its first
// few megabytes is none.
class AnnexBWalk : public RecordWalk
{
public:
    enum class Codec { H264, H265 };

    explicit AnnexBWalk(Codec codec);

    void take(const QByteArray &piece) override;
    bool recognised() const override { return m_state == State::Known; }
    bool endsWhole() const override { return recognised(); }
    bool holdsPicture() const override { return recognised(); }
    bool ruledOut() const override { return m_state == State::Foreign; }

private:
    enum class State { Opening, Reading, Known, Foreign };

    // Zeros, then the first start code's 01: where in the piece that 01 is (the piece's
    // size while only zeros came).
    qsizetype takeOpening(const QByteArray &piece);

    AnnexBPictureScan m_scan;
    State m_state = State::Opening;
    qint64 m_seen = 0;
    int m_zeros = 0; // leading zero bytes
};
