#include "flvmetadata.h"

#include <cstring>

namespace {

// A whole number of bytes that a qint64 holds exactly; anything else is no place in a file.
qint64 placeOf(double value)
{
    return value >= 0 && value < 9007199254740992.0 && value == double(qint64(value)) ? qint64(value) : -1;
}

// Reads AMF0, the encoding of FLV script data: the "onMetaData" object's entries, its
// values stepped over by their markers; any other marker ends the reading.
class Amf0Reader
{
public:
    explicit Amf0Reader(const QByteArray &data)
        : m_data(data)
    {
    }

    void readInto(FlvMetadata *metadata)
    {
        if (marker() != kString || text(2) != "onMetaData")
            return;
        if (!openObject())
            return;
        while (m_ok) {
            const QByteArray key = text(2);
            if (key.isEmpty())
                return; // the end marker follows
            const quint8 kind = marker();
            if (key == "filesize" && kind == kNumber)
                metadata->fileSize = qMax<qint64>(0, placeOf(number()));
            else if (key == "keyframes" && kind == kObject)
                metadata->lastKeyframe = lastKeyframe();
            else
                skipValue(kind, 0);
        }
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

    // The object or ECMA array whose entries follow (an ECMA array's count, which writers
    // do not keep to, stepped over: the end marker ends it).
    bool openObject()
    {
        const quint8 kind = marker();
        if (kind == kEcmaArray)
            skip(4);
        return m_ok && (kind == kObject || kind == kEcmaArray);
    }

    // The furthest of the "keyframes" object's "filepositions", a strict array of numbers
    // (a value that is no place in a file says nothing); the rest of the object stepped over.
    qint64 lastKeyframe()
    {
        qint64 last = -1;
        while (m_ok) {
            const QByteArray key = text(2);
            if (key.isEmpty()) {
                m_ok = m_ok && marker() == kObjectEnd;
                break;
            }
            const quint8 kind = marker();
            if (key != "filepositions" || kind != kStrictArray) {
                skipValue(kind, 1);
                continue;
            }
            for (quint64 count = unsignedOf(4); m_ok && count > 0; --count) {
                const quint8 entry = marker();
                if (entry == kNumber)
                    last = qMax(last, placeOf(number()));
                else
                    skipValue(entry, 1);
            }
        }
        return last;
    }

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

FlvMetadata FlvMetadata::read(const QByteArray &script)
{
    FlvMetadata metadata;
    Amf0Reader(script).readInto(&metadata);
    return metadata;
}
