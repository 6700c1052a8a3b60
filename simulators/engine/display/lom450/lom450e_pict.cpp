// The LOM450-E's pictures: 1-bit pictures from the stream, the memory image and the clipboard
// on the planes of the blink selection.
#include "engine/display/disp_draw.h"
#include "engine/cmd_display.h"
#include "engine/sim_module.h"
#include "engine/cmd_table.h"
#include "engine/sim_reader.h"
#include "engine/display/lom450/lom450_device.h"
#include "engine/display/lom450/lom450_pict.h"
#include "engine/display/lom450/lom450e_cmds.h"
#include "engine/display/lom450/lom450_hooks.h"

namespace {

// The mask in the picture link mode on the planes the blink selection names.
void draw_mask(Display& d, Lom450eState& s, const Lom450PictMask& k)
{
    const int mode = d.pict.mode;
    uint8_t* graphics = d.mem.data();
    uint8_t* blink = disp_blink_plane(d);
    // The rectangle's bounds are inclusive, hence the + 1.
    const int rows = k.r.y2 - k.r.y1 + 1;
    auto draw = [&](uint8_t* plane) {
        disp_plane_bits(d, plane, k.r, k.r.x1, k.r.y1, k.bits.data(), k.row_bytes, rows, 1, 1,
                        mode);
    };
    switch (d.pict.blink) {
    case 0:
        draw(graphics);
        // A replacing picture does not blink where the blink plane held data.
        if (s.blink_data && (mode == DISP_MODE_REPLACE || mode == DISP_MODE_REPLACE_INV))
            disp_plane_area(d, blink, k.r, DISP_MODE_REPLACE, DISP_EMPTY);
        break;
    // The graphics plane takes the mask twice, which differs from once in a link mode that depends
    // on the pixels already there. The last call replaces whatever the mask left in the blink
    // plane, so the whole rectangle blinks, not just its set pixels.
    case 2:
        draw(graphics);
        draw(blink);
        draw(graphics);
        disp_plane_area(d, blink, k.r, DISP_MODE_REPLACE, DISP_SOLID);
        s.blink_data = true;
        break;
    default:
        draw(blink);
        draw(graphics);
        // Once set, the flag makes later replacing pictures without blinking clear their rectangle
        // in the blink plane. That case leaves the flag on, as data may remain elsewhere.
        s.blink_data = true;
        break;
    }
}

bool draw(Display& d, Lom450eState& s, std::span<const uint8_t> rows, int width, int height,
          const SimPoint& at)
{
    int pattern = DISP_SOLID;
    // Pattern 0 means solid. Any other number is loaded into the text pattern record, which
    // therefore changes even when no mask results below.
    if (d.pict.pattern != 0) {
        lom450e_pattern_load(d, s.patterns[LOM450E_PATTERN_TEXT], LOM450E_PATTERN_TEXT,
                             d.pict.pattern, lom450_builtin_patterns());
        pattern = disp_pattern_record(LOM450E_PATTERN_TEXT);
    }
    Lom450PictMask k;
    if (!lom450_pict_mask(d, rows, width, height, at.x, at.y, pattern, k))
        return false;
    draw_mask(d, s, k);
    disp_refresh(d, k.r);
    return true;
}

}  // namespace

void lom450e_cmd_picture(SimModule& m, const CmdArgs& a)
{
    if (lom450_cmd_picture_setting(m, a))
        return;
    Lom450eState& s = lom450e_state(m);
    SimPoint at;
    Lom450Picture pic;
    if (a.sub == 'C') {
        at = a.point(0);
        DispCommand c(m);
        // The low bit picks one of two clipboard buffers; a height of 0 marks an empty one.
        const ClipRecord& clip = c.d.clip[size_t(s.clip_buffer & 1)];
        if (clip.height == 0)
            return;
        // Rows are padded to whole bytes: a width of 9 gives 8 / 8 + 1 = 2.
        const size_t row_bytes = size_t((clip.width - 1) / 8 + 1);
        draw(c.d, s, std::span(clip.buffer.data(), row_bytes * clip.height), clip.width,
             clip.height, at);
        return;
    }
    if (!lom450_cmd_picture_read(m, a, at, pic) || pic.bpp != 1)
        return;
    DispCommand c(m);
    draw(c.d, s, pic.rows, pic.width, pic.height, at);
}

bool lom450e_picture_key(Display& d, int n)
{
    SimModule* m = lom450_module(d);
    Lom450Picture pic;
    // The module is tested first because its state is dereferenced below. A missing picture or one
    // that is not 1-bit returns false with nothing drawn.
    if (!m || !lom450_pict_read_image(d, n, pic, d.geo.width) || pic.bpp != 1)
        return false;
    return draw(d, lom450e_state(*m), pic.rows, pic.width, pic.height,
                SimPoint{d.win.x1, d.win.y1});
}
