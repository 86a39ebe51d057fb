#include "flvtagwalk.h"

#include <QtEndian>

#include <cstring>

namespace {

constexpr int kFileHeaderBytes = 9; // "FLV", version, flags, 32-bit header length
constexpr int kTagHeaderBytes = 11; // type, 24-bit data size, timestamp (3 + 1), stream id
constexpr int kPreviousTagSizeBytes = 4;
constexpr int kVideoHeadBytes = 2; // a video tag's first data bytes: frame type, codec, packet type
constexpr quint8 kAudioTag = 8;
constexpr quint8 kVideoTag = 9;
constexpr quint8 kScriptTag = 18;
// Metadata is a few hundred bytes; one that keeps a keyframe index is larger, but its size
// comes before that index.
constexpr qint64 kMaxScriptBytes = 64 * 1024;

quint32 uint24At(const QByteArray &bytes, int at)
{
    return quint32(quint8(bytes[at])) << 16 | quint32(quint8(bytes[at + 1])) << 8 | quint8(bytes[at + 2]);
}

// The tag's type, its filter bit left off; its two reserved bits must be clear.
int tagTypeOf(const QByteArray &header)
{
    const auto first = quint8(header[0]);
    return first & 0xC0 ? -1 : first & 0x1F;
}

// Whether a video tag's first data bytes announce a coded picture: not a command frame
// (frame type 5), and for AVC or HEVC (codec 7, 12) and the extended header's codecs not
// their decoder configuration or the end of the sequence.
bool carriesPicture(quint8 head, quint8 next)
{
    constexpr quint8 kExtendedHeader = 0x80;
    const int frameType = (head >> 4) & 0x07;
    if (frameType == 5)
        return false;
    if (head & kExtendedHeader) {
        const int packetType = head & 0x0F;
        return packetType == 1 || packetType == 3; // coded frames, with or without a time offset
    }
    const int codec = head & 0x0F;
    return (codec != 7 && codec != 12) || next == 1;
}

// Reads AMF0, the encoding of FLV script data, as far as the metadata's size: its values
// are stepped over by their markers; any other marker ends the reading.
class Amf0Reader
{
public:
    explicit Amf0Reader(const QByteArray &data)
        : m_data(data)
    {
    }

    // The number under `name` in the "onMetaData" object or array; 0 where it is not there.
    double numberIn(const QByteArray &name)
    {
        if (marker() != kString || text(2) != "onMetaData")
            return 0;
        const quint8 kind = marker();
        if (kind == kEcmaArray)
            skip(4); // an entry count, which writers do not keep to: the end marker ends it
        else if (kind != kObject)
            return 0;
        while (m_ok) {
            const QByteArray key = text(2);
            if (key.isEmpty())
                return 0; // the end marker follows: no such entry
            const quint8 valueKind = marker();
            if (key == name && valueKind == kNumber)
                return number();
            skipValue(valueKind, 0);
        }
        return 0;
    }

private:
    enum : quint8 {
        kNumber = 0x00,
        kBoolean = 0x01,
        kString = 0x02,
        kObject = 0x03,
        kNull = 0x05,
        kUndefined = 0x06,
        kEcmaArray = 0x08,
        kObjectEnd = 0x09,
        kStrictArray = 0x0A,
        kDate = 0x0B,
        kLongString = 0x0C,
    };
    static constexpr int kMaxDepth = 8;

    bool has(qint64 bytes) const { return m_ok && bytes >= 0 && m_at + bytes <= m_data.size(); }
    void skip(qint64 bytes)
    {
        m_ok = has(bytes);
        m_at += m_ok ? bytes : 0;
    }
    quint64 unsignedOf(int bytes)
    {
        if (!has(bytes)) {
            m_ok = false;
            return 0;
        }
        quint64 value = 0;
        for (int i = 0; i < bytes; ++i)
            value = value << 8 | quint8(m_data[m_at + i]);
        m_at += bytes;
        return value;
    }
    quint8 marker() { return quint8(unsignedOf(1)); }
    QByteArray text(int lengthBytes)
    {
        const qint64 length = qint64(unsignedOf(lengthBytes));
        if (!has(length)) {
            m_ok = false;
            return {};
        }
        const QByteArray value = m_data.mid(m_at, length);
        m_at += length;
        return value;
    }
    double number()
    {
        const quint64 bits = unsignedOf(8);
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return m_ok ? value : 0;
    }
    // The entries of an object or ECMA array, up to their end marker.
    void skipEntries(int depth)
    {
        while (m_ok && !text(2).isEmpty())
            skipValue(marker(), depth + 1);
        m_ok = m_ok && marker() == kObjectEnd;
    }
    void skipValue(quint8 kind, int depth)
    {
        if (depth > kMaxDepth) {
            m_ok = false;
            return;
        }
        switch (kind) {
        case kNumber: skip(8); return;
        case kBoolean: skip(1); return;
        case kString: text(2); return;
        case kLongString: text(4); return;
        case kDate: skip(10); return;
        case kNull:
        case kUndefined: return;
        case kEcmaArray: skip(4); skipEntries(depth); return;
        case kObject: skipEntries(depth); return;
        case kStrictArray:
            for (quint64 count = unsignedOf(4); m_ok && count > 0; --count)
                skipValue(marker(), depth + 1);
            return;
        default: m_ok = false; return;
        }
    }

    const QByteArray &m_data;
    qint64 m_at = 0;
    bool m_ok = true;
};

} // namespace

int FlvTagWalk::headerBytes(const QByteArray &header, qint64 at) const
{
    if (at == 0)
        return kFileHeaderBytes;
    // A video tag's header is read with its first data bytes, which say what it carries.
    if (header.size() < kTagHeaderBytes || tagTypeOf(header) != kVideoTag || uint24At(header, 1) < kVideoHeadBytes)
        return kTagHeaderBytes;
    return kTagHeaderBytes + kVideoHeadBytes;
}

FramingWalk::Step FlvTagWalk::read(const QByteArray &header, qint64 at, qint64 *length)
{
    if (at == 0) {
        if (!header.startsWith("FLV"))
            return Step::Foreign;
        // The header's own length, then the first PreviousTagSize (always 0).
        const quint32 headerLength = qFromBigEndian<quint32>(header.constData() + 5);
        if (headerLength < kFileHeaderBytes)
            return Step::Broken;
        *length = qint64(headerLength) + kPreviousTagSizeBytes;
        return Step::Over;
    }
    const quint32 dataSize = uint24At(header, 1);
    const int type = tagTypeOf(header);
    if (type != kAudioTag && type != kVideoTag && type != kScriptTag)
        return Step::Broken;
    if (!m_sawTag && type == kScriptTag)
        m_script.keep(at + kTagHeaderBytes, at + kTagHeaderBytes + dataSize, kMaxScriptBytes);
    if (header.size() > kTagHeaderBytes && carriesPicture(quint8(header[kTagHeaderBytes]), quint8(header[kTagHeaderBytes + 1])))
        notePicture(at);
    m_sawTag = true;
    *length = kTagHeaderBytes + qint64(dataSize) + kPreviousTagSizeBytes;
    return Step::Over;
}

void FlvTagWalk::observe(QByteArrayView part, qint64 at)
{
    m_script.take(part, at);
    if (!m_script.whole())
        return;
    const double size = Amf0Reader(m_script.bytes()).numberIn("filesize");
    // A whole number of bytes that a qint64 holds exactly; anything else says nothing.
    if (size >= 1 && size < 9007199254740992.0 && size == double(qint64(size)))
        m_fileSize = qint64(size);
    m_script.release();
}

bool FlvTagWalk::provesEnd() const
{
    return m_fileSize > 0 && endsWhole();
}

bool FlvTagWalk::lostForGood() const
{
    return FramingWalk::lostForGood() || (m_fileSize > 0 && seen() > m_fileSize);
}
