// Fuzz target: the LOM450K-E's frame table and touch-key picture table of a memory image (the
// input is the image from the frame table on; what lies before it is empty), driven through
// the frame loader and box, the touch-key picture reader and a picture key's definition.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/display/touch_area.h"
#include "engine/display/lom450/lom450_device.h"
#include "engine/display/lom450/lom450k_frames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> image(LOM450K_FRAME_TABLE, 0xFF);
    image.insert(image.end(), data, data + size);
    DispSpanSource source(image);
    static Display d;
    disp_init(d, DISP_LINEAGE_LOM450KE, 320, 240, 8, &source, nullptr);
    LomColourFrame f;
    const std::array<uint8_t, 4> colours{1, 2, 0x40, 3};
    for (int n = 0; n <= LOM450K_IMAGE_FRAMES + 1; ++n) {
        lom450k_frame_load(d, f, n);
        d.win = DispRect{n * 7, n * 5, n * 7 + 10 + 3 * n, n * 5 + 10 + 3 * n};
        lom450k_frame_box(d, f, colours);
    }
    for (int n = 0; n < 256; ++n) {
        d.win = DispRect{n, n % 240, n, n % 240};
        lom450k_key_picture(d, n);
    }
    const uint8_t text[] = "";
    touch_define_picture(d, TOUCH_SWITCH, 300, 230, size ? data[0] : 1, 1, 2, text);
    touch_show_state(d, 0);
    return 0;
}
