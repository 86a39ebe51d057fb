/*
 * Decodes one snapshot picture through the player library into a QImage at preview size.
 * decodeSnapPicture refuses a job whose parameter sets gave no codec or a refused size. It then
 * opens a decoder through DecoderHandle, so that every early return releases it, and sets it up
 * with the claimed size. After decoding, it checks the decoder's own size again and has the
 * decoder copy the picture out at the size snapPreviewSize picks.
 */
#include "snapdecoder.h"

#include "libZelkaExPlayer.h"

namespace {

constexpr int kCodecIdH264 = 27;
constexpr int kCodecIdH265 = 173;
constexpr int kOutputBgra = 28;
constexpr int kDecoderThreads = 1;

// Releases the decoder on every way out.
class DecoderHandle
{
public:
    // Ready only when Init succeeds and yields a handle; the destructor still releases a handle
    // Init set while failing.
    DecoderHandle() { m_ready = ZELKADecoder_Init(&m_handle) >= 0 && m_handle; }
    ~DecoderHandle()
    {
        if (m_handle)
            ZELKADecoder_Deinit(&m_handle);
    }
    // A copy would release the same handle twice.
    DecoderHandle(const DecoderHandle &) = delete;
    DecoderHandle &operator=(const DecoderHandle &) = delete;

    bool isReady() const { return m_ready; }
    void *get() const { return m_handle; }

private:
    void *m_handle = nullptr;
    bool m_ready = false;
};

} // namespace

QSize snapPreviewSize(const QSize &decoded, const QSize &drawn)
{
    QSize kept = decoded;
    // Example: 3840 x 2160 becomes 1920 x 1080.
    if (kept.width() > kSnapPreviewBounds.width() || kept.height() > kSnapPreviewBounds.height())
        kept = decoded.scaled(kSnapPreviewBounds, Qt::KeepAspectRatio);
    if (!drawn.isEmpty()) {
        // Example: 3840 x 2160 drawn at 640 x 480 covers it at about 853 x 480, narrower than
        // 1920, so that is kept. A drawn size larger than kept gives a wider covering size, so the
        // picture is never scaled up.
        const QSize covering = decoded.scaled(drawn, Qt::KeepAspectRatioByExpanding);
        if (covering.width() < kept.width())
            kept = covering;
    }
    // Example: 8192 x 1 scales to 1920 x 0 and is raised to 1920 x 1.
    return kept.expandedTo(QSize(1, 1));
}

QImage decodeSnapPicture(const QByteArray &body, const video_info_t &info, const QSize &drawn, QSize *decoded)
{
    // The 0 x 0 reported for an unreadable SPS is refused here, before any decoder is opened.
    if (info.codec == UnknownCodec || !isAcceptedSnapSize(info.width, info.height) || body.isEmpty())
        return {};
    DecoderHandle decoder;
    if (!decoder.isReady())
        return {};
    const int codecId = info.codec == H264Codec ? kCodecIdH264 : kCodecIdH265;
    if (ZELKADecoder_SetVideoDecoderParam(decoder.get(), info.width, info.height, codecId, kOutputBgra,
                                          kDecoderThreads, 0, 0)
        < 0)
        return {};
    // The picture takes the size the decoder made: a parameter set the picture does not
    // use may claim any size, and scaling up to it would hold that much memory.
    int width = 0;
    int height = 0;
    if (ZELKADecoder_DecodePicture(decoder.get(), reinterpret_cast<const unsigned char *>(body.constData()),
                                   static_cast<int>(body.size()), &width, &height)
            < 0
        || !isAcceptedSnapSize(width, height))
        return {};
    const QSize kept = snapPreviewSize(QSize(width, height), drawn);
    QImage picture(kept, QImage::Format_ARGB32);
    // CopyPicture gets no row stride, so rows must be packed at four bytes per pixel; a null image
    // means the allocation failed.
    if (picture.isNull() || picture.bytesPerLine() != kept.width() * 4)
        return {};
    if (ZELKADecoder_CopyPicture(decoder.get(), picture.bits(), kept.width(), kept.height()) < 0)
        return {};
    // Set only when a picture is returned.
    if (decoded)
        *decoded = QSize(width, height);
    return picture;
}
