/* Reads the end-to-end scripts' screenshots as ImageMagick's compare and convert read them,
 * in a fraction of their time: the scripts read hundreds a run, and those programs turned
 * whole screens into pictures of their own first (a third of a second of a loaded core
 * each). This one reads rows as they come, one at a time, and only down to the last row it
 * needs.
 * Usage:
 *   zelka_png_probe differ A.png B.png WxH+X+Y
 *       the number of pixels of that part where a channel of A and B differs by more than
 *       3 % (as `compare -fuzz 3% -metric AE`)
 *   zelka_png_probe colours A.png WxH+X+Y
 *       the number of distinct colours in that part (as `convert -format %k`)
 *   zelka_png_probe pixels A.png X Y [X Y ...]
 *       "R G B" of each point, a line each; a point off the picture reads its nearest edge
 *   zelka_png_probe bright A.png PERCENT
 *       the whole percentage of the picture's pixels whose grey (Rec. 709 luma) lies above
 *       PERCENT % of white (as `convert -colorspace gray -threshold PERCENT%
 *       -format "%[fx:int(mean*100)]"`)
 * A part reaching past the picture is cut to it, as ImageMagick crops; one wholly outside
 * it, or two parts of different sizes, is an error (exit status 2), as is a file that is no
 * PNG. */
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string &message)
{
    std::fprintf(stderr, "zelka_png_probe: %s\n", message.c_str());
    std::exit(2);
}

// A PNG's rows in order, as 8-bit RGBA (4 bytes a pixel).
class PngRows
{
public:
    explicit PngRows(const char *path)
        : m_path(path)
    {
        m_file = std::fopen(path, "rb");
        if (!m_file)
            fail(m_path + ": cannot open");
        m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, nullptr);
        m_info = png_create_info_struct(m_png);
        if (setjmp(png_jmpbuf(m_png)))
            fail(m_path + ": no PNG that can be read");
        png_init_io(m_png, m_file);
        png_read_info(m_png, m_info);
        png_set_expand(m_png);
        png_set_strip_16(m_png);
        png_set_gray_to_rgb(m_png);
        png_set_filler(m_png, 0xff, PNG_FILLER_AFTER);
        const int passes = png_set_interlace_handling(m_png);
        png_read_update_info(m_png, m_info);
        m_width = int(png_get_image_width(m_png, m_info));
        m_height = int(png_get_image_height(m_png, m_info));
        m_row.resize(size_t(m_width) * 4);
        // Interlaced pictures come whole only after their last pass.
        if (passes > 1) {
            m_whole.resize(m_row.size() * size_t(m_height));
            std::vector<png_bytep> rows(static_cast<size_t>(m_height));
            for (int y = 0; y < m_height; ++y)
                rows[size_t(y)] = m_whole.data() + m_row.size() * size_t(y);
            png_read_image(m_png, rows.data());
        }
    }

    ~PngRows()
    {
        png_destroy_read_struct(&m_png, &m_info, nullptr);
        std::fclose(m_file);
    }

    PngRows(const PngRows &) = delete;
    PngRows &operator=(const PngRows &) = delete;

    int width() const { return m_width; }
    int height() const { return m_height; }

    // The next row's pixels; rows must be taken in order, from the first.
    const uint8_t *next()
    {
        const int y = m_next++;
        if (!m_whole.empty())
            return m_whole.data() + m_row.size() * size_t(y);
        if (setjmp(png_jmpbuf(m_png)))
            fail(m_path + ": broken at row " + std::to_string(y));
        png_read_row(m_png, m_row.data(), nullptr);
        return m_row.data();
    }

    const uint8_t *row(int y)
    {
        if (y < m_next)
            fail(m_path + ": row " + std::to_string(y) + " asked for after row " + std::to_string(m_next - 1));
        while (m_next < y)
            next();
        return next();
    }

private:
    [[noreturn]] static void onError(png_structp png, png_const_charp)
    {
        longjmp(png_jmpbuf(png), 1);
    }

    std::string m_path;
    FILE *m_file = nullptr;
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_next = 0;
    std::vector<uint8_t> m_row;
    std::vector<uint8_t> m_whole;
};

struct Part
{
    int x, y, width, height;
};

// WxH+X+Y, cut to the picture.
Part partOf(const PngRows &picture, const char *text)
{
    int w = 0, h = 0, x = 0, y = 0;
    char end = 0;
    if (std::sscanf(text, "%dx%d+%d+%d%c", &w, &h, &x, &y, &end) != 4 || w < 0 || h < 0)
        fail(std::string(text) + " is no part WxH+X+Y");
    const int left = std::max(x, 0), top = std::max(y, 0);
    const int right = std::min(x + w, picture.width()), bottom = std::min(y + h, picture.height());
    if (left >= right || top >= bottom)
        fail(std::string("the part ") + text + " lies outside the " + std::to_string(picture.width()) + "x"
             + std::to_string(picture.height()) + " picture");
    return {left, top, right - left, bottom - top};
}

// More than 3 % of the range: 7.65 levels of 255.
bool pixelsDiffer(const uint8_t *a, const uint8_t *b)
{
    for (int channel = 0; channel < 4; ++channel) {
        if (std::abs(int(a[channel]) - int(b[channel])) * 100 > 3 * 255)
            return true;
    }
    return false;
}

int differ(const char *pathA, const char *pathB, const char *crop)
{
    PngRows a(pathA), b(pathB);
    const Part partA = partOf(a, crop), partB = partOf(b, crop);
    if (partA.width != partB.width || partA.height != partB.height)
        fail("the parts differ in size");
    long long differing = 0;
    for (int y = 0; y < partA.height; ++y) {
        const uint8_t *rowA = a.row(partA.y + y) + size_t(partA.x) * 4;
        const uint8_t *rowB = b.row(partB.y + y) + size_t(partB.x) * 4;
        for (int x = 0; x < partA.width; ++x)
            differing += pixelsDiffer(rowA + size_t(x) * 4, rowB + size_t(x) * 4);
    }
    std::printf("%lld\n", differing);
    return 0;
}

int colours(const char *path, const char *crop)
{
    PngRows picture(path);
    const Part part = partOf(picture, crop);
    std::vector<uint32_t> seen(size_t(part.width) * size_t(part.height));
    for (int y = 0; y < part.height; ++y)
        std::memcpy(seen.data() + size_t(y) * size_t(part.width), picture.row(part.y + y) + size_t(part.x) * 4,
                    size_t(part.width) * 4);
    std::sort(seen.begin(), seen.end());
    std::printf("%zu\n", size_t(std::unique(seen.begin(), seen.end()) - seen.begin()));
    return 0;
}

int pixels(const char *path, int count, char **points)
{
    if (count == 0 || count % 2)
        fail("points come as X Y pairs");
    PngRows picture(path);
    struct Point
    {
        int x, y;
        size_t order;
        uint8_t rgb[3];
    };
    std::vector<Point> wanted;
    for (int i = 0; i < count; i += 2) {
        wanted.push_back({std::clamp(std::atoi(points[i]), 0, picture.width() - 1),
                          std::clamp(std::atoi(points[i + 1]), 0, picture.height() - 1), wanted.size(), {}});
    }
    std::vector<Point> byRow = wanted;
    std::stable_sort(byRow.begin(), byRow.end(), [](const Point &a, const Point &b) { return a.y < b.y; });
    int y = -1;
    const uint8_t *row = nullptr;
    for (Point &point : byRow) {
        if (point.y != y)
            row = picture.row(y = point.y);
        std::memcpy(point.rgb, row + size_t(point.x) * 4, 3);
        wanted[point.order] = point;
    }
    for (const Point &point : wanted)
        std::printf("%d %d %d\n", point.rgb[0], point.rgb[1], point.rgb[2]);
    return 0;
}

int bright(const char *path, const char *percentText)
{
    char *end = nullptr;
    const double percent = std::strtod(percentText, &end);
    if (end == percentText || *end || percent < 0 || percent > 100)
        fail(std::string(percentText) + " is no percentage");
    PngRows picture(path);
    const double threshold = percent / 100 * 255;
    long long above = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const uint8_t *pixel = picture.row(y);
        for (int x = 0; x < picture.width(); ++x, pixel += 4)
            above += 0.212656 * pixel[0] + 0.715158 * pixel[1] + 0.072186 * pixel[2] > threshold;
    }
    std::printf("%lld\n", above * 100 / (long long)picture.width() / picture.height());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "differ" && argc == 5)
        return differ(argv[2], argv[3], argv[4]);
    if (command == "colours" && argc == 4)
        return colours(argv[2], argv[3]);
    if (command == "pixels" && argc >= 3)
        return pixels(argv[2], argc - 3, argv + 3);
    if (command == "bright" && argc == 4)
        return bright(argv[2], argv[3]);
    std::fprintf(stderr,
                 "usage: %s differ A.png B.png WxH+X+Y | colours A.png WxH+X+Y | pixels A.png X Y [X Y ...]"
                 " | bright A.png PERCENT\n",
                 argv[0]);
    return 2;
}
