/* Writes the whole X screen as a PNG, the picture ImageMagick's `import -window root` takes
 * in a fraction of its time (import turns every pixel into its own format first): the
 * end-to-end scripts take hundreds of them. The fastest zlib level, as the files are for a
 * look and for the scripts' comparisons. Needs a 24-bit screen of 32-bit pixels in the
 * X server's usual order (Xvfb's).
 * The screen is asked for in bands, the next one asked for before the last one is packed,
 * and each band is packed into the file as it comes through buffers used again: a
 * 5760 x 2160 desk is 50 MB of pixels, and whole-screen buffers cost more in page faults
 * than the packing itself.
 * Usage: zelka_screen_grab FILE.png */
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <zlib.h>

#include "xcbdisplay.h"

namespace {

[[noreturn]] void fail(const char *program, const char *message, const char *detail = "")
{
    fprintf(stderr, "%s: %s%s\n", program, message, detail);
    exit(1);
}

void put32(uint8_t *out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = uint8_t(value >> (24 - 8 * i));
}

// One PNG chunk straight to the file: length, type, data, CRC of type and data.
bool writeChunk(FILE *file, const char *type, const uint8_t *data, size_t size)
{
    uint8_t head[8], tail[4];
    put32(head, uint32_t(size));
    std::copy(type, type + 4, head + 4);
    uLong crc = crc32(0, head + 4, 4);
    if (size) // crc32() of no buffer is the initial value, not the CRC so far
        crc = crc32(crc, data, uInt(size));
    put32(tail, uint32_t(crc));
    return fwrite(head, 1, 8, file) == 8 && (size == 0 || fwrite(data, 1, size, file) == size)
           && fwrite(tail, 1, 4, file) == 4;
}

// Deflates PNG rows into IDAT chunks of at most one buffer each.
class IdatWriter
{
public:
    explicit IdatWriter(FILE *file)
        : m_file(file), m_out(1 << 18)
    {
        m_stream.zalloc = Z_NULL;
        m_stream.zfree = Z_NULL;
        m_stream.opaque = Z_NULL;
        m_ready = deflateInit(&m_stream, 1) == Z_OK;
    }
    ~IdatWriter() { deflateEnd(&m_stream); }

    bool add(const uint8_t *data, size_t size) { return pack(data, size, Z_NO_FLUSH); }
    bool finish() { return pack(nullptr, 0, Z_FINISH); }

private:
    // Fills the buffer across calls: a chunk is written when it is full, and at the end.
    bool pack(const uint8_t *data, size_t size, int flush)
    {
        if (!m_ready)
            return false;
        m_stream.next_in = const_cast<Bytef *>(data);
        m_stream.avail_in = uInt(size);
        for (;;) {
            m_stream.next_out = m_out.data() + m_used;
            m_stream.avail_out = uInt(m_out.size() - m_used);
            const int status = deflate(&m_stream, flush);
            if (status == Z_STREAM_ERROR)
                return false;
            m_used = m_out.size() - m_stream.avail_out;
            const bool ended = status == Z_STREAM_END;
            if ((m_used == m_out.size() || ended) && m_used) {
                if (!writeChunk(m_file, "IDAT", m_out.data(), m_used))
                    return false;
                m_used = 0;
            }
            if (ended || (flush != Z_FINISH && m_stream.avail_in == 0 && m_used < m_out.size()))
                return true;
        }
    }

    FILE *m_file;
    std::vector<uint8_t> m_out;
    size_t m_used = 0;
    z_stream m_stream {};
    bool m_ready = false;
};

bool isBlueFirst24In32(const xcb_setup_t *setup, const xcb_screen_t *screen)
{
    bool fourBytes = false;
    for (xcb_format_iterator_t format = xcb_setup_pixmap_formats_iterator(setup); format.rem; xcb_format_next(&format))
        fourBytes = fourBytes || (format.data->depth == 24 && format.data->bits_per_pixel == 32);
    return screen->root_depth == 24 && fourBytes && setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s FILE.png\n", argv[0]);
        return 2;
    }
    const xcb_screen_t *screen = nullptr;
    xcb_connection_t *connection = connectToDisplay(argv[0], &screen);
    if (!isBlueFirst24In32(xcb_get_setup(connection), screen))
        fail(argv[0], "the screen is not of 24-bit colour in 32-bit pixels, blue first");
    const uint16_t width = screen->width_in_pixels, height = screen->height_in_pixels;
    // Bands of about 1 MB: after the first, malloc hands the same memory back for each reply.
    const uint16_t band = uint16_t(std::max(1, (1 << 20) / (width * 4)));
    auto ask = [&](uint16_t y) {
        return xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, int16_t(y), width,
                             uint16_t(std::min<int>(band, height - y)), ~0u);
    };

    FILE *file = fopen(argv[1], "wb");
    if (!file)
        fail(argv[0], "cannot write ", argv[1]);
    static const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    uint8_t header[13];
    put32(header, width);
    put32(header + 4, height);
    const uint8_t rgbNoFilterNoInterlace[] = {8, 2, 0, 0, 0};
    std::copy(rgbNoFilterNoInterlace, rgbNoFilterNoInterlace + 5, header + 8);
    bool written = fwrite(signature, 1, sizeof signature, file) == sizeof signature
                   && writeChunk(file, "IHDR", header, sizeof header);

    IdatWriter idat(file);
    std::vector<uint8_t> rows(size_t(band) * (1 + size_t(width) * 3));
    xcb_get_image_cookie_t next = ask(0);
    for (uint16_t y = 0; y < height && written; y += band) {
        const uint16_t count = uint16_t(std::min<int>(band, height - y));
        xcb_generic_error_t *error = nullptr;
        xcb_get_image_reply_t *image = xcb_get_image_reply(connection, next, &error);
        free(error);
        if (!image || xcb_get_image_data_length(image) < int(count) * width * 4)
            fail(argv[0], "the X server sent no picture");
        if (y + band < height)
            next = ask(uint16_t(y + band));
        const uint8_t *pixel = xcb_get_image_data(image);
        uint8_t *out = rows.data();
        for (uint16_t row = 0; row < count; ++row) {
            *out++ = 0; // no filter
            for (uint16_t x = 0; x < width; ++x, pixel += 4, out += 3) {
                out[0] = pixel[2];
                out[1] = pixel[1];
                out[2] = pixel[0];
            }
        }
        free(image);
        written = idat.add(rows.data(), size_t(out - rows.data()));
    }
    xcb_disconnect(connection);
    written = written && idat.finish() && writeChunk(file, "IEND", nullptr, 0);
    if (fclose(file) != 0 || !written)
        fail(argv[0], "cannot write ", argv[1]);
    return 0;
}
