// Where a window goes from the place and size a settings file kept for it. What a settings
// file holds is outside input (a hand edit, a crash, another version): any numbers give a
// place a screen can hold, so that a window never starts far off the screen or larger than
// any screen (which costs memory in proportion to its area).
//
// Window systems keep coordinates in 16 bits: first every stored number is clamped to them
// (differences computed in 64 bits); then, where the screen is known, the window is made no
// larger than the screen's free area and moved onto it.
//
// A window that belongs to another (a preview beside its dialog) goes beside it, where the
// screen has room (window_beside_place).
#pragma once

#include <cstdint>
#include <optional>

constexpr int64_t WINDOW_COORD_MIN = -32768, WINDOW_COORD_MAX = 32767;

struct WindowRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const WindowRect&) const = default;
};

// A stored coordinate within the range a window system takes.
int window_coord(int64_t v);

// A stored size within 1..WINDOW_COORD_MAX and at least min.
int window_extent(int64_t v, int min = 1);

// The rectangle of stored edges (right and bottom exclusive): the corner clamped, the size
// at least min_width x min_height.
WindowRect window_rect_from_edges(int64_t left, int64_t top, int64_t right, int64_t bottom,
                                  int min_width = 1, int min_height = 1);

// r on the screen's free area: no larger than it (but at least min_width x min_height), and
// moved the least that puts it wholly on the area (its corner on the area where the window
// is larger). An empty area leaves r as it is.
WindowRect window_rect_on_screen(const WindowRect& r, const WindowRect& screen, int min_width = 1,
                                 int min_height = 1);

struct WindowPoint {
    int x = 0, y = 0;
    bool operator==(const WindowPoint&) const = default;
};

// The corner of a window width x height beside its owner on the screen's area: where it was
// kept, unless the owner would cover some of it; else to the owner's right, else its left (level
// with its top), else below or above it (level with its left edge), the first side where the
// area has room; with room on no side, of these and the area's corners away from the owner the
// place where the owner covers the least of it. Every place is moved onto the area (its corner
// on the area where the window is larger). Each rectangle is taken gap larger to its right and
// below for what it leaves out: a frame not yet known, or the room between two frames.
WindowPoint window_beside_place(const WindowRect& owner, int width, int height,
                                const WindowRect& screen, int gap,
                                std::optional<WindowPoint> kept = std::nullopt);
