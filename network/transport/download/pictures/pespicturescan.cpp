#include "pespicturescan.h"

namespace {

constexpr int kPrefixBytes = 6;       // 00 00 01, the stream id, a 16-bit length
constexpr int kMpeg2FixedBytes = 3;   // two bytes of flags, the header's length
constexpr int kMaxMpeg1Stuffing = 16; // MPEG-1 allows at most 16 stuffing bytes

// Streams whose packets carry no header after their length (ISO/IEC 13818-1 2.4.3.7):
// the stream map, padding, private stream 2, ECM, EMM, the directory, DSM-CC and H.222.1 E.
bool carriesNoHeader(quint8 id)
{
    return id == 0xBC || id == 0xBE || id == 0xBF || id == 0xF0 || id == 0xF1 || id == 0xF2 || id == 0xF8
        || id == 0xFF;
}

} // namespace

PesPictureScan::PesPictureScan(VideoCodec codec)
    : m_payload(codec)
{
}

void PesPictureScan::startPacket(bool prefixTaken)
{
    m_stage = prefixTaken ? Stage::Header : Stage::Prefix;
    m_count = 0;
    m_skip = 0;
}

void PesPictureScan::take(QByteArrayView bytes)
{
    qsizetype at = 0;
    while (at < bytes.size() && m_stage != Stage::Outside && !found()) {
        if (m_stage == Stage::Payload) {
            m_payload.take(bytes.sliced(at));
            return;
        }
        if (m_stage == Stage::Skip) {
            const qint64 step = qMin<qint64>(m_skip, bytes.size() - at);
            at += step;
            m_skip -= step;
            if (m_skip == 0)
                m_stage = m_afterSkip;
            continue;
        }
        takeHeaderByte(quint8(bytes[at++]));
    }
}

void PesPictureScan::takeHeaderByte(quint8 byte)
{
    switch (m_stage) {
    case Stage::Prefix:
        takePrefixByte(byte);
        return;
    case Stage::Header:
        // MPEG-2's header opens with the bits 10; anything else is MPEG-1's.
        if ((byte & 0xC0) == 0x80) {
            m_stage = Stage::Mpeg2Header;
            m_count = 1;
            return;
        }
        takeMpeg1Marker(byte);
        return;
    case Stage::Mpeg2Header:
        if (++m_count < kMpeg2FixedBytes)
            return;
        m_skip = byte; // the header's own length
        m_afterSkip = Stage::Payload;
        m_stage = m_skip > 0 ? Stage::Skip : Stage::Payload;
        return;
    default:
        return;
    }
}

void PesPictureScan::takePrefixByte(quint8 byte)
{
    const bool fits = m_count < 2 ? byte == 0 : m_count == 2 ? byte == 1 : m_count > 3 || !carriesNoHeader(byte);
    if (!fits) {
        m_stage = Stage::Outside;
        return;
    }
    if (++m_count < kPrefixBytes)
        return;
    m_stage = Stage::Header;
    m_count = 0;
}

// MPEG-1's header, a byte at a time: stuffing (FF), the buffer size (01, one more byte), then
// the time stamps (0010: 4 more, 0011: 9 more) or none (0F).
void PesPictureScan::takeMpeg1Marker(quint8 byte)
{
    if (byte == 0xFF) {
        if (++m_count > kMaxMpeg1Stuffing)
            m_stage = Stage::Outside;
        return;
    }
    if ((byte & 0xC0) == 0x40) {
        m_skip = 1;
        m_stage = Stage::Skip;
        // The time stamps follow the buffer size: read as a marker again after it.
        m_afterSkip = Stage::Header;
        return;
    }
    m_afterSkip = Stage::Payload;
    if ((byte & 0xF0) == 0x20)
        m_skip = 4;
    else if ((byte & 0xF0) == 0x30)
        m_skip = 9;
    else if (byte != 0x0F) {
        m_stage = Stage::Outside;
        return;
    }
    m_stage = m_skip > 0 ? Stage::Skip : Stage::Payload;
}
