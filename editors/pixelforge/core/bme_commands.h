// Commands of the bitmap editor that change the state without a dialog of their own: the
// choice of a tool (choosing the current one again toggles its variant), the one-pixel size
// steps, the colour-depth conversions of the whole list, Resize and Remove Border.
#pragma once

#include "pixelforge/core/bme_shell.h"
#include "pixelforge/core/bme_state.h"

// What choosing a tool asks of the windows.
struct ToolChoice {
    bool text_dialog = false;  // the Place Text font dialog opens
    int toolbar_image = -1;    // a new image for the chosen tool's button (-1: unchanged)
};
ToolChoice bme_choose_tool(PixelForgeState& st, int id);

// A colour command (311..313, or the menu's 321..323) and a redraw of the stroke in progress.
void bme_choose_colour(PixelForgeState& st, int id);

// The size steps 241..244: decrease width, increase width, decrease height, increase height,
// within 1 and MaxSize. False when the step does nothing.
bool bme_size_step(PixelForgeState& st, const PixelForgeSettings& settings, int id);

// A colour-depth command (431..444) on every picture of the list, stored as an undo state,
// then the current picture shown again. False when the conversion failed (nothing changed).
bool bme_convert_depth(PixelForgeState& st, int id);

// Resize of the current picture to width x height (a zero side follows the proportions when
// proportional is set), keeping the list's key; Remove Border of the whole list. The picture
// is shown again; neither raises the change counter.
bool bme_resize(PixelForgeState& st, int32_t width, int32_t height, bool proportional);
bool bme_remove_border(PixelForgeState& st);

// The remembered values of the Resize dialog.
struct ResizeValues {
    int32_t width = 320;
    int32_t height = 240;
    bool proportional = true;
};
// The dialogs' checks: New needs both sides within 1..MaxSize; Resize with proportional set
// needs one of them.
bool bme_new_size_ok(const PixelForgeSettings& s, int32_t width, int32_t height);
bool bme_resize_ok(const PixelForgeSettings& s, int32_t width, int32_t height, bool proportional);
// The other side of a proportional resize of a width x height picture when one side is typed
// (typed_width: the width was typed), as the scaler derives it; 0 when nothing is typed.
int32_t bme_resize_follow(int32_t typed, bool typed_width, int32_t width, int32_t height);
