/*
 * Sets up a family member for tests and reads its display back as single pixels, counts or text,
 * with the optional font written into the flash image before the module starts.
 */
#include "lom436_harness.h"

#include "engine/display/disp_draw.h"

Lom436Harness::Lom436Harness(SimModelId id, bool font, bool start_now) : SimHarness(id, 0, false)
{
    if (font) {
        const std::vector<uint8_t> record = lom436_demo_font();
        const uint32_t at = m().model.tables.end;
        std::copy(record.begin(), record.end(), m().flash.bytes.begin() + at);
        // The font table starts at 16 with two bytes a font, low byte first, so font 3 has its
        // address at 20 and 21.
        m().flash.bytes[16 + 2 * 2] = uint8_t(at);
        m().flash.bytes[16 + 2 * 2 + 1] = uint8_t(at >> 8);
    }
    if (start_now)
        start();
}

int Lom436Harness::pixel(int x, int y)
{
    std::lock_guard hold(m().display.mem_lock);
    return disp_pixel_test(m().display, m().display.mem.data(), x, y);
}

int Lom436Harness::ink(const DispRect& r)
{
    int n = 0;
    for (int y = r.y1; y <= r.y2; ++y)
        for (int x = r.x1; x <= r.x2; ++x)
            n += pixel(x, y);
    return n;
}

int Lom436Harness::ink()
{
    return ink(m().display.geo.full());
}

std::string lom436_rows(Lom436Harness& h, const DispRect& r)
{
    std::string s;
    for (int y = r.y1; y <= r.y2; ++y) {
        for (int x = r.x1; x <= r.x2; ++x)
            s += h.pixel(x, y) ? '#' : '.';
        s += '\n';
    }
    return s;
}
