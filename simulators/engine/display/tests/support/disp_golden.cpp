#include "disp_golden.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "imaging/png_read.h"
#include "imaging/png_write.h"
#include "platform/file_io.h"
#include "simdisplay/disp_draw.h"

namespace {

// Clear, picture only (blinks), blink only, both (steady), then the terminal over each.
constexpr BgrTriple COLOURS[8] = {
    {255, 255, 255}, {0, 0, 200}, {255, 120, 0}, {0, 0, 0},
    {0, 170, 0},     {0, 120, 0}, {120, 120, 0}, {0, 60, 0},
};

}  // namespace

DibImage disp_golden_picture(const Display& d)
{
    DibImage dib;
    const int w = d.geo.width, h = d.geo.height;
    if (!dib_alloc(dib, w, h, 8, 8))
        return dib;
    for (uint32_t i = 0; i < 8; ++i)
        dib_set_palette_entry(dib, i, COLOURS[i]);
    const size_t plane = size_t(d.geo.plane_bytes);
    const uint8_t* pic = d.mem.data();
    const uint8_t* blink = d.mem.size() >= 2 * plane ? d.mem.data() + plane : nullptr;
    const uint8_t* term = d.term.empty() ? nullptr : d.term.data();
    auto bit = [&d](const uint8_t* p, int x, int y) { return p ? disp_pixel_test(d, p, x, y) : 0; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int v = bit(pic, x, y) | bit(blink, x, y) << 1 | bit(term, x, y) << 2;
            dib_put_index(dib, x, y, uint32_t(v));
        }
    return dib;
}

::testing::AssertionResult disp_matches_golden_in(const Display& d, const std::string& dir,
                                                  const std::string& name)
{
    const std::string expected_path = dir + name + ".png";
    const std::string actual_path = dir + name + "_actual.png";
    DibImage actual = disp_golden_picture(d);
    if (actual.empty())
        return ::testing::AssertionFailure() << "cannot build the picture";
    const char* update = std::getenv("DMS_UPDATE_GOLDEN");
    if (update && *update == '1') {
        std::filesystem::remove(actual_path);
        if (!png_write(actual, nullptr, 0, expected_path))
            return ::testing::AssertionFailure() << "cannot write " << expected_path;
        return ::testing::AssertionSuccess();
    }
    std::vector<uint8_t> file;
    DibImage expected;
    int16_t transparent = 0;
    BgrTriple key;
    bool readable = file_read_all(expected_path, file, 1 << 20) &&
                    png_decode(file, expected, transparent, key) &&
                    expected.width() == actual.width() && expected.height() == actual.height();
    int differing = 0;
    int first_x = -1, first_y = -1;
    if (readable) {
        for (int y = 0; y < actual.height(); ++y)
            for (int x = 0; x < actual.width(); ++x)
                if (dib_pixel(expected, x, y) != dib_pixel(actual, x, y)) {
                    if (differing++ == 0) {
                        first_x = x;
                        first_y = y;
                    }
                }
    }
    if (readable && differing == 0) {
        std::filesystem::remove(actual_path);
        return ::testing::AssertionSuccess();
    }
    (void)png_write(actual, nullptr, 0, actual_path);
    if (!readable)
        return ::testing::AssertionFailure()
               << "no readable golden " << expected_path << "; actual kept in " << actual_path;
    return ::testing::AssertionFailure()
           << differing << " pixels differ from " << expected_path << ", first at (" << first_x
           << ", " << first_y << "); actual kept in " << actual_path;
}
