// Where the viewer's windows go on the screen: the console terminal's hardcopy window near the
// terminal it belongs to, and a message of a window beside that window, never over it (the
// preview goes beside the dialog by platform/window_place.h). A rectangle here is a window's
// frame corner with the size of its inside (the frame itself is not known before the window
// manager has put one around the window).
#pragma once

#include <optional>

struct HcRect {
    int x = 0, y = 0, width = 0, height = 0;
};

struct HcPoint {
    int x = 0, y = 0;
};

// Room left between two windows for their frames (also the preview's beside the dialog).
constexpr int HC_WINDOW_GAP = 16;

// The hardcopy window's place: dx right of and dy below the terminal window's corner (the
// screen's corner when the desktop does not tell where the terminal is), moved in so that
// the whole window is on the screen where it fits.
HcPoint hc_follow_place(const std::optional<HcRect>& terminal, int dx, int dy, int width,
                        int height, const HcRect& screen);

// Room taken for the frame of a window that has none yet (its title bar and borders).
constexpr int HC_FRAME_ROOM = 32;

// The place of a message (its inside width x height, HC_FRAME_ROOM more with its frame) that
// belongs to a window (where its frame is): below the window, else above it, else to its
// right, else to its left, moved along that side to lie on the screen; the first of these
// the screen has room for, so that the window stays in sight. With room for none: below
// the window, moved onto the screen.
HcPoint hc_box_place(const HcRect& window, int width, int height, const HcRect& screen);
