#include "annexbwalk.h"

namespace {

// A body that shows no parameter set and picture within this is not raw video.
constexpr qint64 kMaxOpeningBytes = 4 * 1024 * 1024;
// A stream may open with a few zero bytes before its first start code; pages of them are
// no stream.
constexpr qint64 kMaxLeadingBytes = 4096;

} // namespace

AnnexBWalk::AnnexBWalk(Codec codec)
    : m_scan(codec == Codec::H264 ? VideoCodec::H264 : VideoCodec::H265, AnnexBPictureScan::Proof::SetsThenSlice)
{
}

void AnnexBWalk::take(const QByteArray &piece)
{
    const qsizetype from = m_state == State::Opening ? takeOpening(piece) : 0;
    if (m_state == State::Reading) {
        m_scan.take(QByteArrayView(piece).sliced(from));
        m_state = m_scan.ruledOut() ? State::Foreign : m_scan.found() ? State::Known : State::Reading;
    }
    m_seen += piece.size();
    if ((m_state == State::Opening && m_seen > kMaxLeadingBytes) || (m_state != State::Known && m_seen > kMaxOpeningBytes))
        m_state = State::Foreign;
}

qsizetype AnnexBWalk::takeOpening(const QByteArray &piece)
{
    for (qsizetype at = 0; at < piece.size(); ++at) {
        if (piece[at] == 0) {
            ++m_zeros;
            continue;
        }
        // Bytes before the first start code are no stream.
        m_state = piece[at] == 1 && m_zeros >= 2 ? State::Reading : State::Foreign;
        m_scan.take(QByteArrayView("\0\0", 2)); // the start code's zeros, which earlier pieces may have held
        return at;
    }
    return piece.size();
}
