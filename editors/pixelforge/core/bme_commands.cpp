// Tool choice, size steps and the list-wide picture commands.
#include "pixelforge/core/bme_commands.h"

#include "pixelforge/core/bme_canvas.h"
#include "pixelforge/core/bme_tools.h"
#include "imaging/picture/border.h"
#include "imaging/picture/depth.h"
#include "imaging/picture/imglist_ops.h"
#include "imaging/picture/resize.h"

#include <algorithm>
#include <cstdint>

// Carries out editor commands given by number: tool and colour choice, size steps, and depth,
// scaling and border changes to the stored pictures. Tool and colour choices act on a running
// stroke at once by drawing a step again. The commands that change stored pictures first write the
// edited picture back to its slot, then change the list or the slot, and on success show the
// current picture again. The small checks at the end work on plain numbers for size entry and
// change no state.
ToolChoice bme_choose_tool(PixelForgeState& st, int id)
{
    // A second range of numbers, 351..357, stands for the same tools as 341..347.
    if (id >= 351 && id <= 357)
        id -= 10;
    ToolChoice c;
    // Choosing the tool that is already active flips its variant, and the toolbar image follows: 6
    // or 7, 8 or 9, 10 or 11. This must be tested before bme_select_tool overwrites st.tool.
    if (id == st.tool) {
        if (id == TOOL_ARCS) {
            st.arc_flip ^= 1;
            c.toolbar_image = 6 + st.arc_flip;
        } else if (id == TOOL_RECTS) {
            st.rect_solid ^= 1;
            c.toolbar_image = 8 + st.rect_solid;
        } else if (id == TOOL_ELLIPSES) {
            st.ellipse_solid ^= 1;
            c.toolbar_image = 10 + st.ellipse_solid;
        }
    }
    bme_select_tool(st, id);
    // Text returns before the stroke is touched, so a running stroke keeps its former tool.
    if (id == TOOL_TEXT) {
        c.text_dialog = true;
        return c;
    }
    if (st.drag_tool != 0) {
        st.drag_tool = st.tool;
        bme_draw_tool(st, DRAW_STEP);
        if (st.view)
            st.view->status_tool();
    }
    return c;
}

void bme_choose_colour(PixelForgeState& st, int id)
{
    // 321..323 are the same colour commands as 311..313.
    if (id >= 321 && id <= 323)
        id -= 10;
    bme_select_colour(st, id);
    if (st.drag_tool != 0)
        bme_draw_tool(st, DRAW_STEP);
}

bool bme_size_step(PixelForgeState& st, const PixelForgeSettings& settings, int id)
{
    if (st.work_bitmap.empty())
        return false;
    int32_t w = st.width, h = st.height;
    switch (id) {
    case 241: w -= 1; break;
    case 242: w += 1; break;
    case 243: h -= 1; break;
    case 244: h += 1; break;
    default: return false;
    }
    // The maximum is tested only when growing, so a picture already above it can still be made
    // smaller step by step.
    if (w < 1 || h < 1 || (id == 242 && st.width >= settings.max_size[0]) ||
        (id == 244 && st.height >= settings.max_size[1]))
        return false;
    bme_set_size(st, w, h, true);
    return true;
}

namespace {

// Writes the edited picture back into its slot.
void store(PixelForgeState& st)
{
    (void)bme_store_current(st);
}

// Does nothing when there is no current picture.
void show_current(PixelForgeState& st)
{
    if (DibImage* dib = bme_current_dib(st))
        bme_show_picture(st, *dib);
}

// Each command converts the whole list. An unknown number gives false, which makes
// bme_convert_depth stop before it counts a change.
bool convert(ImageList& list, int id)
{
    switch (id) {
    case 431: return bool(imglist_set_depth(list, 1, 0, ListDepthOptions{.rebuild = true}));
    case 437: return bool(imglist_set_depth(list, 4, 16, ListDepthOptions{.rebuild = true}));
    case 438: return bool(imglist_set_depth(list, 4, 24, ListDepthOptions{.rebuild = true}));
    case 439: return bool(imglist_set_depth(list, 8, 16, ListDepthOptions{.rebuild = true}));
    case 440: return bool(imglist_set_depth(list, 8, 24, ListDepthOptions{.rebuild = true}));
    case 442: return bool(imglist_set_depth(list, 16, 0, ListDepthOptions{.rebuild = true}));
    case 441: return bool(imglist_set_depth(list, 16, 1, ListDepthOptions{.rebuild = true}));
    case 443: return bool(imglist_set_depth(list, 24, 0, ListDepthOptions{.rebuild = true}));
    case 433: return bool(imglist_to_4gray(list, 0));
    case 432: return bool(imglist_to_4gray(list, 1));
    case 435: return bool(imglist_to_16gray(list, 0));
    case 434: return bool(imglist_to_16gray(list, 1));
    case 436: return bool(imglist_to_gray(list));
    case 444: return bool(imglist_min_palette(list));
    default: return false;
    }
}

}  // namespace

bool bme_convert_depth(PixelForgeState& st, int id)
{
    // Storing comes first so that the latest edits are converted too; showing the slot afterwards
    // would otherwise replace them with the older picture.
    store(st);
    if (!convert(st.pictures, id))
        return false;
    // A conversion counts as a change (the title shows it); showing the converted picture
    // restarts the undo table.
    show_current(st);
    st.changes += 1;
    if (st.view)
        st.view->title_changed();
    return true;
}

bool bme_resize(PixelForgeState& st, int32_t width, int32_t height, bool proportional)
{
    store(st);
    // Fetched only after the store, so that the pointer refers to the slot as it is now.
    DibImage* dib = bme_current_dib(st);
    if (!dib || dib->empty())
        return false;
    // A null key tells the scaler that there is no transparent colour.
    const BgrTriple* key = bme_transparent(st) ? &st.pictures.key : nullptr;
    if (!dib_scale(*dib, width, height, proportional ? 1 : 0, key))
        return false;
    show_current(st);
    return true;
}

bool bme_remove_border(PixelForgeState& st)
{
    store(st);
    if (!imglist_remove_border(st.pictures))
        return false;
    show_current(st);
    return true;
}

bool bme_new_size_ok(const PixelForgeSettings& s, int32_t width, int32_t height)
{
    return width >= 1 && width <= s.max_size[0] && height >= 1 && height <= s.max_size[1];
}

// Gives 0 when a number is not positive. For a 48 x 32 picture a typed width of 20 gives 20 * 32 /
// 48 = 13. The product is taken in 64 bits so that large sizes do not overflow.
int32_t bme_resize_follow(int32_t typed, bool typed_width, int32_t width, int32_t height)
{
    if (typed <= 0 || width <= 0 || height <= 0)
        return 0;
    // The scaler's rule for one given side: the other by the ratio, rounded down, at least 1.
    const int64_t other =
        typed_width ? int64_t(typed) * height / width : int64_t(typed) * width / height;
    return int32_t(std::clamp<int64_t>(other, 1, INT32_MAX));
}

bool bme_resize_ok(const PixelForgeSettings& s, int32_t width, int32_t height, bool proportional)
{
    const bool w = width >= 1 && width <= s.max_size[0];
    const bool h = height >= 1 && height <= s.max_size[1];
    // In proportional mode one valid side is enough, so a width of 64 with a height of 0 passes.
    return proportional ? (w || h) : (w && h);
}
