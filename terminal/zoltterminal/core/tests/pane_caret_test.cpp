// The arrow keys in a pane: one press passes one glyph with its blank, growing and
// shrinking a selection alike; typed characters go one by one.
#include "zoltterminal/core/pane_caret.h"

#include <gtest/gtest.h>

namespace {

constexpr PaneChar G = PaneChar::GLYPH, S = PaneChar::SEPARATOR, T = PaneChar::TYPED;

// Presses from a start: each gives the caret's place, the anchor staying where it was
// (Shift held) or following the caret (no Shift).
std::vector<size_t> presses(const std::vector<PaneChar>& kinds, size_t from, bool shift,
                            std::initializer_list<bool> forward)
{
    std::vector<size_t> seen;
    size_t caret = from, anchor = from;
    for (bool f : forward) {
        caret = pane_caret_step(kinds, caret, anchor, f);
        if (!shift)
            anchor = caret;
        seen.push_back(caret);
    }
    return seen;
}

}  // namespace

TEST(PaneCaret, OnePressPassesOneGlyph)
{
    // "H E L ": glyphs at 0, 2 and 4, each followed by its blank.
    const std::vector<PaneChar> hel = {G, S, G, S, G, S};
    const bool R = true, L = false;
    const struct {
        size_t from;
        bool shift;
        std::initializer_list<bool> keys;
        std::vector<size_t> want;
    } cases[] = {
        // Home, then Shift+Right: "H", "H E", "H E L", then the last blank; and back.
        {0, true, {R, R, R, R}, {1, 3, 5, 6}},
        {0, true, {R, R, R, L, L, L, L}, {1, 3, 5, 3, 1, 0, 0}},
        // End, then Shift+Left: "L ", "E L ", "H E L "; and back.
        {6, true, {L, L, L, L}, {4, 2, 0, 0}},
        {6, true, {L, L, R, R}, {4, 2, 4, 6}},
        // Selecting from a caret before a blank (after a double click on a glyph).
        {1, true, {R, L, L}, {3, 1, 0}},
        {3, true, {L, L, R}, {2, 0, 2}},
        // Without Shift: after a glyph going right, before one going left.
        {0, false, {R, R, L, L, L}, {1, 3, 2, 0, 0}},
        {6, false, {R, L}, {6, 4}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(presses(hel, c.from, c.shift, c.keys), c.want)
            << "from " << c.from << (c.shift ? " with" : " without") << " Shift";
    }
}

TEST(PaneCaret, TypedCharactersAndEmptyPanes)
{
    // A glyph, two typed characters, a glyph: "01 ab02 ".
    const std::vector<PaneChar> mixed = {G, S, T, T, G, S};
    EXPECT_EQ(presses(mixed, 0, true, {true, true, true, true, true}),
              (std::vector<size_t>{1, 3, 4, 5, 6}));
    EXPECT_EQ(presses(mixed, 6, true, {false, false, false, false}),
              (std::vector<size_t>{4, 3, 2, 0}));
    EXPECT_EQ(pane_caret_step({}, 0, 0, true), 0u);
    EXPECT_EQ(pane_caret_step({}, 0, 0, false), 0u);
    // A caret past the end (a pane just cleared) comes back to it.
    EXPECT_EQ(pane_caret_step({G, S}, 9, 9, false), 0u);
}
