/*
 * Describes the display as constant data and links the module to it. Pointer samples are published
 * and the module woken, so the touch handling itself runs later in the module's idle hook. For the
 * view, the three planes are copied and then unpacked into two pictures, one for each blink phase.
 */
#include "simzolt436/zolt436_device.h"

#include <array>

#include "simdisplay/touch_area.h"
#include "simengine/fw_thread.h"
#include "simengine/sim_module.h"

namespace {

// 16 patterns of 8 x 8, rows top to bottom, bit 7 leftmost; 1 is solid, 0 empty.
constexpr uint8_t PATTERNS[16][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},
    {0xAA, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0xAA, 0x00},
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},
    {0xFF, 0x55, 0xFF, 0x55, 0xFF, 0x55, 0xFF, 0x55},
    {0xFF, 0x77, 0xFF, 0xDD, 0xFF, 0x77, 0xFF, 0xDD},
    {0x88, 0x21, 0x08, 0x42, 0x10, 0x84, 0x21, 0x04},
    {0x88, 0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44},
    {0x44, 0x22, 0x11, 0x88, 0x44, 0x22, 0x11, 0x88},
    {0x11, 0x88, 0x88, 0x44, 0x44, 0x22, 0x22, 0x11},
    {0x11, 0x22, 0x22, 0x44, 0x44, 0x88, 0x88, 0x11},
    {0x03, 0x03, 0x84, 0x48, 0x30, 0x30, 0x48, 0x84},
    {0x99, 0x66, 0x66, 0x99, 0x99, 0x66, 0x66, 0x99},
    {0xE1, 0xE1, 0xE1, 0x1E, 0x1E, 0x1E, 0x1E, 0xE1},
    {0xEF, 0xC7, 0x83, 0x01, 0x83, 0xC7, 0xEF, 0xFF},
};

const std::array<DispBuiltinFont, 1> FONTS = {
    {{.number = 0, .source = DispSpanSource(zolt436_font_record())}}};

}  // namespace

// Must stay below PATTERNS and FONTS, since objects of one source file are initialised in the
// order of their definitions. The pattern rows are passed as one flat run: row r of pattern p is
// at p * 8 + r.
const DispLineage DISP_LINEAGE_ZOLT436 = {
    .blink_plane = true,
    .text_plane = true,
    .command_planes = 1,
    .patterns = {.rows = &PATTERNS[0][0], .count = 16, .width = 8, .height = 8},
    .fonts = FONTS,
    .bar_count = 32,
    .touch_areas = 80,
    .menu_slots = 8,
};

void zolt436_init(SimModule& m)
{
    sim_display_init(m, DISP_LINEAGE_ZOLT436);
}

void zolt436_program_prepare(SimModule& m)
{
    m.processes_enabled = false;
}

void zolt436_pointer(SimModule& m, bool pressed, int x, int y)
{
    // Published before the wake, so that the woken module finds the sample.
    touch_publish_sample(m.display.touch, pressed, x, y);
    sim_wake(m);
}

bool zolt436_pointer_hand(SimModule& m, int x, int y)
{
    // Commands change the area table under this same lock.
    std::lock_guard lock(m.display.mem_lock);
    return touch_point_in_area(m.display, x, y) != 0;
}

// Picture A: picture plane OR terminal plane; B: blink plane OR terminal plane.
void zolt436_screen(SimModule& m, const DispRect& r, DispScreen& out)
{
    Display& d = m.display;
    const DispGeometry& g = d.geo;
    const size_t plane = size_t(g.plane_bytes);
    // Kept between calls to avoid allocating for each refresh; each thread has its own set.
    thread_local std::vector<uint8_t> pict, blink, term;
    pict.resize(plane);
    blink.resize(plane);
    term.resize(plane);
    // Unpacking works on copies, so later drawing can't alter the picture halfway through.
    disp_copy_planes(d, pict, blink, term);
    const size_t pixels = size_t(g.width) * size_t(g.height);
    out.width = g.width;
    out.height = g.height;
    // With an unchanged size, resize keeps the old pixels, and only those in and around r are
    // rewritten below.
    out.a.resize(pixels);
    out.b.resize(pixels);
    // Widened to whole bytes and cut to the display: x from 13 to 18 becomes 8 to 23.
    const int bx1 = std::max(r.x1, 0) & ~7, bx2 = std::min(r.x2 | 7, g.last_x());
    for (int y = std::max(r.y1, 0); y <= std::min(r.y2, g.last_y()); ++y) {
        for (int x = bx1; x <= bx2; ++x) {
            // Bit 7 is the leftmost pixel: x = 10 is byte 1 of its row, mask 0x20.
            const size_t i = size_t(y * g.row_bytes + (x >> 3));
            const uint8_t bit = uint8_t(0x80 >> (x & 7));
            const size_t at = size_t(y) * size_t(g.width) + size_t(x);
            out.a[at] = ((pict[i] | term[i]) & bit) ? 1 : 0;
            out.b[at] = ((blink[i] | term[i]) & bit) ? 1 : 0;
        }
    }
}

int zolt436_blink_phase(SimModule& m)
{
    return disp_blink_phase(m.display);
}
