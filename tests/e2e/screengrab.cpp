/* Writes the whole X screen as a PNG, the picture ImageMagick's `import -window root` takes
 * in a third of its time (import turns every pixel into its own format first): the
 * end-to-end scripts take hundreds of them. The fastest zlib level, as the files are for a
 * look and for the scripts' comparisons. Needs a 24-bit screen of 32-bit pixels in the
 * X server's usual order (Xvfb's).
 * Usage: zelka_screen_grab FILE.png */
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <zlib.h>

#include "xcbdisplay.h"

namespace {

void put32(std::vector<uint8_t> &out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

void chunk(std::vector<uint8_t> &out, const char *type, const uint8_t *data, size_t size)
{
    put32(out, uint32_t(size));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    put32(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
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
    const uint16_t width = screen->width_in_pixels, height = screen->height_in_pixels;
    const xcb_setup_t *setup = xcb_get_setup(connection);
    bool fourBytes = false;
    for (xcb_format_iterator_t format = xcb_setup_pixmap_formats_iterator(setup); format.rem; xcb_format_next(&format))
        fourBytes = fourBytes || (format.data->depth == 24 && format.data->bits_per_pixel == 32);
    if (screen->root_depth != 24 || !fourBytes || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
        fprintf(stderr, "%s: the screen is not of 24-bit colour in 32-bit pixels, blue first\n", argv[0]);
        return 1;
    }
    // In bands of about 4 MB, each turned into PNG rows as it comes, rather than one reply
    // as large as the screen beside its copy.
    std::vector<uint8_t> raw;
    raw.reserve(size_t(height) * (1 + size_t(width) * 3));
    const uint16_t band = uint16_t(std::max(1, (4 << 20) / (width * 4)));
    for (uint16_t y = 0; y < height; y += band) {
        const uint16_t rows = uint16_t(std::min<int>(band, height - y));
        xcb_generic_error_t *error = nullptr;
        xcb_get_image_reply_t *image = xcb_get_image_reply(
            connection, xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, int16_t(y), width, rows, ~0u),
            &error);
        free(error);
        if (!image || xcb_get_image_data_length(image) < int(rows) * width * 4) {
            fprintf(stderr, "%s: the X server sent no picture\n", argv[0]);
            return 1;
        }
        const uint8_t *pixels = xcb_get_image_data(image);
        for (uint16_t row = 0; row < rows; ++row) {
            raw.push_back(0); // no filter
            const uint8_t *pixel = pixels + size_t(row) * width * 4;
            for (uint16_t x = 0; x < width; ++x, pixel += 4) {
                raw.push_back(pixel[2]);
                raw.push_back(pixel[1]);
                raw.push_back(pixel[0]);
            }
        }
        free(image);
    }
    xcb_disconnect(connection);

    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 1) != Z_OK) {
        fprintf(stderr, "%s: cannot compress the picture\n", argv[0]);
        return 1;
    }
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    put32(header, width);
    put32(header, height);
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8-bit RGB, deflate, no filter, no interlace
    chunk(png, "IHDR", header.data(), header.size());
    chunk(png, "IDAT", packed.data(), packedSize);
    chunk(png, "IEND", nullptr, 0);
    FILE *file = fopen(argv[1], "wb");
    if (!file || fwrite(png.data(), 1, png.size(), file) != png.size() || fclose(file) != 0) {
        fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
