/*
 * Powers up the fixture's display and empties its recorder, and counts a plane's set pixels in a
 * rectangle whose corners are both included.
 */
#include "disp_recorder.h"

#include "engine/display/zolt436/zolt436_device.h"

DispFixture::DispFixture()
{
    disp_init(d, DISP_LINEAGE_ZOLT436, ZOLT_WIDTH, ZOLT_HEIGHT, 1, &source, &rec);
    rec.clear();
}

int disp_count_set(const Display& d, const uint8_t* plane, const DispRect& r)
{
    int n = 0;
    for (int y = r.y1; y <= r.y2; ++y)
        for (int x = r.x1; x <= r.x2; ++x)
            n += disp_pixel_test(d, plane, x, y);
    return n;
}
