/*
 * Combines the picture, blink and terminal planes of a Display into one palette picture and
 * compares it with a stored PNG, so that the colour of a dot tells which planes have it set.
 */
#include "disp_golden.h"

#include "dib_golden.h"
#include "engine/display/disp_draw.h"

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
    // The blink plane follows the picture plane in the same memory; with room for one plane only,
    // the blink bit counts as 0.
    const uint8_t* blink = d.mem.size() >= 2 * plane ? d.mem.data() + plane : nullptr;
    const uint8_t* term = d.term.empty() ? nullptr : d.term.data();
    auto bit = [&d](const uint8_t* p, int x, int y) { return p ? disp_pixel_test(d, p, x, y) : 0; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A dot set in the picture and the terminal gets 1 + 4 = 5.
            const int v = bit(pic, x, y) | bit(blink, x, y) << 1 | bit(term, x, y) << 2;
            dib_put_index(dib, x, y, uint32_t(v));
        }
    return dib;
}

::testing::AssertionResult disp_matches_golden_in(const Display& d, const std::string& dir,
                                                  const std::string& name)
{
    return dib_matches_golden(disp_golden_picture(d), dir + name + ".png");
}
