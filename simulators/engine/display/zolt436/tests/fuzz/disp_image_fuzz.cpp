// Fuzz target: an arbitrary memory image (fonts, pictures, frames read from it) and picture
// files for the import, driven through every reader of outside bytes of the display layer
// on the Zolt436-D's display.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/display/disp_draw.h"
#include "engine/display/font_text.h"
#include "engine/display/menu_touch.h"
#include "engine/display/pict_image.h"
#include "engine/display/pict_import.h"
#include "engine/display/zolt436/zolt436_device.h"
#include "engine/display/touch_area.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> image(data, data + size);
    DispSpanSource source(image);
    static Display d;
    disp_init(d, DISP_LINEAGE_ZOLT436, 240, 128, 1, &source, nullptr);
    // The array keeps its terminating zero, so the text handed on as a span has an embedded 0 at
    // its end, besides line bars, an escaped bar, tildes and codes above 127.
    const uint8_t text[] = "A|~bc~@\\|Zz\xff\x80|";
    // Rotation repeats after 4 fonts and alignment after 3, so fonts 0 to 11 meet all twelve
    // pairs. Zoom grows with rotation, from 1 to 4.
    for (int n = 0; n < 16; ++n) {
        font_select(d, n, FONT_SLOT_STRING);
        d.styles[FONT_SLOT_STRING].rotation = uint8_t(n & 3);
        d.styles[FONT_SLOT_STRING].zoom_x = uint8_t(1 + (n & 3));
        font_string_draw(d, n * 13, n * 7, "LCR"[n % 3], text);
    }
    for (int n = 0; n < 64; ++n) {
        d.pict.rotation = uint8_t(n & 1);
        pict_draw_image(d, n * 3, n * 2, n);
        // A one-pixel window gives pict_key a corner to draw from; it is set again in each round
        // because drawing a picture moves the window.
        d.win = DispRect{n, n, n, n};
        pict_key(d, n, n & 1 ? DISP_MODE_INVERT : DISP_MODE_REPLACE);
    }
    d.win = DispRect{0, 0, 100, 60};
    touch_define_picture(d, TOUCH_SWITCH, 5, 5, size ? data[0] : 0, 1, 2, text);
    menu_define(d, 3, 4, 5, std::span<const uint8_t>(data, size));
    PictImport r = pict_import_bytes(std::span<const uint8_t>(data, size), size ? data[0] : 0, 3,
                                     ZOLT436_PICT_IMPORT);
    // Bytes 3 to 6 are x, y, width and height, and the rows start at 7. The size test must come
    // first, as subspan(7) needs at least seven bytes.
    if (r.result == PictImportResult::Command && r.command.size() >= 7)
        pict_draw_bytes(d, r.command[3], r.command[4], r.command[5], r.command[6],
                        std::span<const uint8_t>(r.command).subspan(7));
    return 0;
}
