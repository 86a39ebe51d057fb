/*
 * Finds whether one container-framed video frame holds a picture, fed piece by piece. make() picks
 * the scan by codec: NAL codecs get LengthPrefixedScan, and every other codec gets OpaqueScan. The
 * caller calls startFrame() with the frame's size, then take() until found() or the frame's bytes
 * run out.
 */
#include "framepicturescan.h"

namespace {

// NAL units after their lengths.
class LengthPrefixedScan : public FramePictureScan
{
public:
    LengthPrefixedScan(VideoCodec codec, int lengthBytes)
        : m_codec(codec)
        , m_lengthBytes(qBound(1, lengthBytes, 4))
        , m_headerBytes(VideoCodecs::headerBytes(codec))
    {
    }

    void startFrame(qint64 bytes) override
    {
        m_found = false;
        m_left = bytes;
        m_stage = Stage::Length;
        m_have = 0;
        m_value = 0;
    }

    void take(QByteArrayView bytes) override
    {
        // The loop stops once a picture is found or m_left reaches zero, so bytes past the frame,
        // or after a bad length, are ignored.
        for (qsizetype at = 0; at < bytes.size() && m_left > 0 && !m_found;) {
            if (m_stage == Stage::Skip) {
                const qint64 step = qMin<qint64>(m_skip, bytes.size() - at);
                at += step;
                m_left -= step;
                m_skip -= step;
                if (m_skip == 0)
                    m_stage = Stage::Length;
                continue;
            }
            // Every byte outside Skip counts against the frame, the length bytes included.
            --m_left;
            takeByte(quint8(bytes[at++]));
        }
    }

private:
    enum class Stage { Length, Header, Skip };

    void takeByte(quint8 byte)
    {
        if (m_stage == Stage::Length) {
            m_value = m_value << 8 | byte;
            if (++m_have < m_lengthBytes)
                return;
            // A unit of nothing, or one longer than what is left of the frame: no unit of it.
            if (m_value == 0 || m_value > quint64(m_left)) {
                m_left = 0;
                return;
            }
            // m_skip counts the whole unit, header included, so each header byte taken below also
            // lowers it.
            m_skip = qint64(m_value);
            m_stage = Stage::Header;
            m_have = 0;
            m_value = 0;
            return;
        }
        m_header[m_have++] = byte;
        --m_skip;
        // A unit shorter than the header is closed with no picture. For example, an H.265 unit of
        // length 1 leaves m_have at 1 and m_skip at 0, so m_found is false and the next length is
        // read.
        if (m_have == m_headerBytes || m_skip == 0) {
            m_found = m_have == m_headerBytes && VideoCodecs::unitOf(m_codec, m_header) == VideoCodecs::Unit::Picture;
            m_have = 0;
            m_stage = m_skip > 0 ? Stage::Skip : Stage::Length;
        }
    }

    VideoCodec m_codec;
    int m_lengthBytes;
    int m_headerBytes;
    Stage m_stage = Stage::Length;
    qint64 m_left = 0;
    qint64 m_skip = 0;
    int m_have = 0;
    quint64 m_value = 0;
    quint8 m_header[2] = {};
};

// A frame of a codec that is not parsed: more than one byte value.
class OpaqueScan : public FramePictureScan
{
public:
    void startFrame(qint64) override
    {
        m_found = false;
        m_first = -1;
    }

    void take(QByteArrayView bytes) override
    {
        for (qsizetype at = 0; at < bytes.size() && !m_found; ++at) {
            const int byte = quint8(bytes[at]);
            // m_first lasts across take() calls within a frame. For example, 00 00 then 07 in a
            // later piece is found at the 07, while all zeros never is.
            if (m_first < 0)
                m_first = byte;
            m_found = byte != m_first;
        }
    }

private:
    int m_first = -1;
};

} // namespace

std::unique_ptr<FramePictureScan> FramePictureScan::make(VideoCodec codec, int lengthBytes)
{
    if (VideoCodecs::isNalCodec(codec))
        return std::make_unique<LengthPrefixedScan>(codec, lengthBytes);
    return std::make_unique<OpaqueScan>();
}
