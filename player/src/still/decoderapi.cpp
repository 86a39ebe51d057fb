// The still-picture decoder calls of libZelkaExPlayer.
#include <new>

#include "libZelkaExPlayer.h"
#include "playererrors.h"
#include "stillpicturedecoder.h"

using zelkaplayer::StillPictureDecoder;

extern "C" {

// On success the handle holds a new decoder; when allocation fails it holds null and
// kErrorResource is returned.
int ZELKADecoder_Init(void **handle)
{
    if (!handle)
        return zelkaplayer::kErrorArgument;
    *handle = new (std::nothrow) StillPictureDecoder();
    return *handle ? 0 : zelkaplayer::kErrorResource;
}

// The last two int parameters are unnamed and ignored. width and height are only checked to be
// positive and are not passed on.
int ZELKADecoder_SetVideoDecoderParam(void *handle, int width, int height, int codecId, int outputFormat,
                                      int threads, int, int)
{
    if (!handle || width < 1 || height < 1)
        return zelkaplayer::kErrorArgument;
    // Every configure failure, including a decoder that cannot open, is reported as an argument
    // error.
    return static_cast<StillPictureDecoder *>(handle)->configure(codecId, outputFormat, threads)
        ? 0
        : zelkaplayer::kErrorArgument;
}

int ZELKADecoder_DecodeVideo3(void *handle, const unsigned char *data, int size, unsigned char *picture, int width,
                              int height)
{
    if (!handle)
        return zelkaplayer::kErrorArgument;
    // Decodes and copies in one call; the kept picture is dropped afterwards.
    return static_cast<StillPictureDecoder *>(handle)->decode(data, size, picture, width, height);
}

int ZELKADecoder_DecodePicture(void *handle, const unsigned char *data, int size, int *width, int *height)
{
    if (!handle)
        return zelkaplayer::kErrorArgument;
    // First step of two: the decoded size is reported so the caller can size its buffer before
    // ZELKADecoder_CopyPicture.
    return static_cast<StillPictureDecoder *>(handle)->decodeKept(data, size, width, height);
}

int ZELKADecoder_CopyPicture(void *handle, unsigned char *picture, int width, int height)
{
    if (!handle)
        return zelkaplayer::kErrorArgument;
    return static_cast<StillPictureDecoder *>(handle)->copyKept(picture, width, height);
}

int ZELKADecoder_Deinit(void **handle)
{
    if (!handle)
        return zelkaplayer::kErrorArgument;
    // Deleting a null handle does nothing, and clearing it makes a repeated Deinit harmless.
    delete static_cast<StillPictureDecoder *>(*handle);
    *handle = nullptr;
    return 0;
}

} // extern "C"
