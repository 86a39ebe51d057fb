#include "annexbpicturescan.h"

#include <algorithm>

AnnexBPictureScan::AnnexBPictureScan(VideoCodec codec, Proof proof)
    : m_proof(proof)
{
    if (codec != VideoCodec::Unknown) {
        m_candidates = {{codec}};
        return;
    }
    m_proof = Proof::SetsThenSlice; // nothing but its own sets tells one codec from another
    for (const VideoCodec each : {VideoCodec::H264, VideoCodec::H265, VideoCodec::Mpeg12, VideoCodec::Mpeg4Part2})
        m_candidates.append({each});
}

bool AnnexBPictureScan::ruledOut() const
{
    return std::all_of(m_candidates.cbegin(), m_candidates.cend(), [](const Candidate &c) { return c.ruledOut; });
}

void AnnexBPictureScan::take(QByteArrayView bytes)
{
    for (qsizetype i = 0; i < bytes.size() && !m_found; ++i) {
        const auto byte = quint8(bytes[i]);
        if (m_headerWanted > 0) {
            m_header[m_headerBytes++] = byte;
            if (--m_headerWanted == 0)
                judgeHeader();
            continue;
        }
        if (byte == 0) {
            ++m_zeros;
            continue;
        }
        if (byte == 1 && m_zeros >= 2) {
            m_headerWanted = wantedHeaderBytes();
            m_headerBytes = 0;
        }
        m_zeros = 0;
    }
}

int AnnexBPictureScan::wantedHeaderBytes() const
{
    int wanted = 1;
    for (const Candidate &candidate : m_candidates) {
        if (!candidate.ruledOut)
            wanted = qMax(wanted, VideoCodecs::headerBytes(candidate.codec));
    }
    return wanted;
}

void AnnexBPictureScan::judgeHeader()
{
    for (Candidate &candidate : m_candidates)
        m_found = m_found || showsPicture(candidate);
    // A two-byte header's second byte may be the first zero of the next start code (a
    // one-byte unit of another codec ends there).
    m_zeros = m_headerBytes == 2 && m_header[1] == 0 ? 1 : 0;
}

// Takes the header just read for the candidate's codec: whether it is a picture that counts.
bool AnnexBPictureScan::showsPicture(Candidate &candidate) const
{
    if (candidate.ruledOut)
        return false;
    using Unit = VideoCodecs::Unit;
    const Unit unit = VideoCodecs::unitOf(candidate.codec, m_header);
    const bool proving = m_proof == Proof::SetsThenSlice;
    if (unit == Unit::Invalid) {
        candidate.ruledOut = proving;
        return false;
    }
    candidate.sawSequence = candidate.sawSequence || unit == Unit::Sequence;
    candidate.sawVideoParameters = candidate.sawVideoParameters || unit == Unit::VideoParameters;
    const bool setsShown = candidate.sawSequence
        && (candidate.sawVideoParameters || !VideoCodecs::showsVideoParameters(candidate.codec));
    return unit == Unit::Picture && (!proving || setsShown);
}
