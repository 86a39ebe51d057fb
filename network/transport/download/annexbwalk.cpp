#include "annexbwalk.h"

namespace {

// A body that shows no parameter set and picture within this is not raw video.
constexpr qint64 kMaxOpeningBytes = 4 * 1024 * 1024;
// A stream may open with a few zero bytes before its first start code; pages of them are
// no stream.
constexpr qint64 kMaxLeadingBytes = 4096;

// NAL unit types (H.264 7.4.1, H.265 7.4.2.2): the specified ones, the sets, the slices.
constexpr int kH264LastType = 23;
constexpr int kH264Sps = 7;
constexpr int kH264FirstSlice = 1;
constexpr int kH264LastSlice = 5;
constexpr int kH265LastType = 40;
constexpr int kH265Vps = 32;
constexpr int kH265Sps = 33;
constexpr int kH265LastSlice = 21; // 0-9 and 16-21 are slices
constexpr int kH265ReservedSlices = 10;
constexpr int kH265FirstIrap = 16;

} // namespace

void AnnexBWalk::take(const QByteArray &piece)
{
    for (qsizetype i = 0; i < piece.size() && (m_state == State::Opening || m_state == State::Reading); ++i)
        takeByte(quint8(piece[i]));
    m_seen += piece.size();
    if ((m_state == State::Opening && m_seen > kMaxLeadingBytes) || (m_state != State::Known && m_seen > kMaxOpeningBytes))
        m_state = State::Foreign;
}

void AnnexBWalk::takeByte(quint8 byte)
{
    if (m_headerWanted > 0) {
        m_header[m_headerBytes++] = byte;
        if (--m_headerWanted == 0)
            judgeNalHeader();
        return;
    }
    if (byte == 0) {
        ++m_zeros;
        return;
    }
    if (byte == 1 && m_zeros >= 2) {
        m_headerWanted = m_codec == Codec::H264 ? 1 : 2;
        m_headerBytes = 0;
        m_state = State::Reading;
    } else if (m_state == State::Opening) {
        m_state = State::Foreign; // bytes before the first start code
    }
    m_zeros = 0;
}

void AnnexBWalk::judgeNalHeader()
{
    if (m_header[0] & 0x80) { // the forbidden bit
        m_state = State::Foreign;
        return;
    }
    int type = 0;
    if (m_codec == Codec::H264) {
        type = m_header[0] & 0x1F;
        const bool slice = type >= kH264FirstSlice && type <= kH264LastSlice;
        if (type == 0 || type > kH264LastType) {
            m_state = State::Foreign;
            return;
        }
        m_sawSequenceSet = m_sawSequenceSet || type == kH264Sps;
        m_sawSlice = m_sawSlice || (slice && m_sawSequenceSet);
        m_sawVideoSet = true; // H.264 has none
    } else {
        type = (m_header[0] >> 1) & 0x3F;
        const bool slice = type < kH265ReservedSlices || (type >= kH265FirstIrap && type <= kH265LastSlice);
        // A temporal id of 0 (its field plus one) is no NAL header.
        if (type > kH265LastType || (m_header[1] & 0x07) == 0) {
            m_state = State::Foreign;
            return;
        }
        m_sawVideoSet = m_sawVideoSet || type == kH265Vps;
        m_sawSequenceSet = m_sawSequenceSet || type == kH265Sps;
        m_sawSlice = m_sawSlice || (slice && m_sawVideoSet && m_sawSequenceSet);
    }
    if (m_sawVideoSet && m_sawSequenceSet && m_sawSlice)
        m_state = State::Known;
}
