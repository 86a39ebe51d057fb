/*
 * Turns one encoded H.264 or HEVC body into a packed four-byte RGB picture. configure checks the
 * codec and the output format, then opens a decoder and a parser. decodeKept feeds the body
 * through the parser unit by unit until the decoder hands out a frame, resets the decoder and
 * parser so nothing carries over to the next body, and keeps the frame. copyKept converts and
 * scales the kept frame into the caller's buffer through PictureConverter. decode does both steps
 * and then drops the kept frame.
 */
#include "stillpicturedecoder.h"

#include <cstring>
#include <vector>

#include "playererrors.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace zelkaplayer {

namespace {
// The largest side accepted, both for requested sizes and for decoded pictures.
constexpr int kMaxSide = 16384;

bool isAcceptedCodec(int codecId)
{
    return codecId == AV_CODEC_ID_H264 || codecId == AV_CODEC_ID_HEVC;
}

bool isFourBytePacked(AVPixelFormat format)
{
    const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(format);
    // Accepts only interleaved RGB formats that take 4 bytes for one pixel, such as the default
    // BGRA.
    return descriptor && (descriptor->flags & AV_PIX_FMT_FLAG_RGB) && !(descriptor->flags & AV_PIX_FMT_FLAG_PLANAR)
        && PictureConverter::bufferSize(format, 1, 1) == 4;
}

bool isDamaged(const AVFrame &frame)
{
    // Frames marked corrupt, or carrying any decode error flag, count as failures.
    return (frame.flags & AV_FRAME_FLAG_CORRUPT) || frame.decode_error_flags != 0;
}
} // namespace

bool StillPictureDecoder::configure(int codecId, int outputFormat, int threads)
{
    const auto format = static_cast<AVPixelFormat>(outputFormat);
    if (!isAcceptedCodec(codecId) || !isFourBytePacked(format))
        return false;
    m_codecId = static_cast<AVCodecID>(codecId);
    m_outputFormat = format;
    // Values below 2 become a single thread.
    m_threads = threads > 1 ? threads : 1;
    // Calling configure again replaces the context and the parser.
    return openContext();
}

bool StillPictureDecoder::openContext()
{
    const AVCodec *codec = avcodec_find_decoder(m_codecId);
    m_context.reset(codec ? avcodec_alloc_context3(codec) : nullptr);
    m_parser.reset(av_parser_init(m_codecId));
    if (!m_context || !m_parser)
        return false;
    m_context->thread_count = m_threads;
    // A damaged body must fail instead of giving a concealed picture.
    m_context->err_recognition = AV_EF_EXPLODE | AV_EF_BITSTREAM | AV_EF_BUFFER;
    return avcodec_open2(m_context.get(), codec, nullptr) >= 0;
}

int StillPictureDecoder::decode(const uint8_t *data, int size, uint8_t *target, int width, int height)
{
    // Before configure, every error is reported as not ready.
    if (!target || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        return m_context ? kErrorArgument : kErrorNotReady;
    int decodedWidth = 0;
    int decodedHeight = 0;
    int result = decodeKept(data, size, &decodedWidth, &decodedHeight);
    if (result >= 0)
        result = copyKept(target, width, height);
    // Nothing stays kept, so a copyKept after decode returns kErrorNotReady.
    m_kept.reset();
    return result;
}

int StillPictureDecoder::decodeKept(const uint8_t *data, int size, int *width, int *height)
{
    // The previous picture is dropped first, so any failure leaves nothing kept.
    m_kept.reset();
    if (!m_context)
        return kErrorNotReady;
    if (!data || size <= 0 || !width || !height)
        return kErrorArgument;
    FramePtr picture = makeFrame();
    const bool decoded = picture && decodeFirstPicture(data, size, picture.get());
    // Leave the decoder ready for the next body whatever happened.
    avcodec_flush_buffers(m_context.get());
    // The parser is replaced rather than flushed, so bytes it buffered from this body cannot start
    // the next one.
    m_parser.reset(av_parser_init(m_codecId));
    if (!decoded || picture->width < 1 || picture->height < 1 || picture->width > kMaxSide
        || picture->height > kMaxSide)
        return kErrorDecode;
    *width = picture->width;
    *height = picture->height;
    m_kept = std::move(picture);
    return 0;
}

int StillPictureDecoder::copyKept(uint8_t *target, int width, int height)
{
    if (!m_kept)
        return kErrorNotReady;
    if (!target || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        return kErrorArgument;
    // The source size comes from the frame itself, not from any parameter set.
    if (!m_converter.convert(*m_kept, m_kept->width, m_kept->height, m_outputFormat, width, height, target))
        return kErrorDecode;
    return 0;
}

bool StillPictureDecoder::decodeFirstPicture(const uint8_t *data, int size, AVFrame *picture)
{
    // The parser and decoder may read a little past the end of their input.
    std::vector<uint8_t> padded(static_cast<size_t>(size) + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    std::memcpy(padded.data(), data, static_cast<size_t>(size));
    PacketPtr packet = makePacket();
    if (!packet || !m_parser)
        return false;

    bool gotPicture = false;
    const uint8_t *cursor = padded.data();
    int remaining = size;
    bool flushingParser = false;
    // The parser hands out a unit only once it sees where the next one starts, so the last unit of
    // a parameter-set and key-frame body comes out on an extra call with no input; the loop makes
    // that one call and then stops.
    while (!gotPicture) {
        uint8_t *unit = nullptr;
        int unitSize = 0;
        const int used = av_parser_parse2(m_parser.get(), m_context.get(), &unit, &unitSize, cursor, remaining,
                                          AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        // Only a negative return is treated as a parse error.
        if (used < 0)
            return false;
        cursor += used;
        remaining -= used;
        if (unitSize > 0) {
            packet->data = unit;
            packet->size = unitSize;
            if (!sendAndReceive(packet.get(), picture, gotPicture))
                return false;
        }
        if (flushingParser)
            break;
        if (remaining == 0)
            flushingParser = true; // one more call with no input hands out the last unit
    }
    // Draining with a null packet releases a frame the decoder still holds because of threading or
    // reordering.
    if (!gotPicture && !sendAndReceive(nullptr, picture, gotPicture))
        return false;
    return gotPicture && !isDamaged(*picture);
}

bool StillPictureDecoder::sendAndReceive(AVPacket *packet, AVFrame *picture, bool &gotPicture)
{
    int result = avcodec_send_packet(m_context.get(), packet);
    // AVERROR_EOF is accepted because sending null to a decoder that is already draining returns
    // it.
    if (result < 0 && result != AVERROR_EOF)
        return false;
    // Only one frame is read per packet, since the first picture is all that is wanted.
    result = avcodec_receive_frame(m_context.get(), picture);
    if (result >= 0) {
        gotPicture = true;
        return true;
    }
    // EAGAIN (more input needed) and EOF (drained with no picture) are not errors; gotPicture then
    // stays false.
    return result == AVERROR(EAGAIN) || result == AVERROR_EOF;
}

} // namespace zelkaplayer
