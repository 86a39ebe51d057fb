#pragma once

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

    explicit AnnexBWalk(Codec codec)
        : m_codec(codec)
    {
    }

    void take(const QByteArray &piece) override;
    bool recognised() const override { return m_state == State::Known; }
    bool endsWhole() const override { return recognised(); }
    bool holdsPicture() const override { return recognised(); }
    bool ruledOut() const override { return m_state == State::Foreign; }

private:
    enum class State { Opening, Reading, Known, Foreign };

    void takeByte(quint8 byte);
    void judgeNalHeader();

    Codec m_codec;
    State m_state = State::Opening;
    qint64 m_seen = 0;
    int m_zeros = 0;       // zero bytes just before the current one, outside NAL headers
    int m_headerWanted = 0; // bytes of a NAL header still to come after its start code
    quint8 m_header[2] = {};
    int m_headerBytes = 0;
    bool m_sawVideoSet = false; // H.265's VPS
    bool m_sawSequenceSet = false;
    bool m_sawSlice = false;
};
