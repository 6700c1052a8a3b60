// Where the arrow keys move the caret in a pane. A logged byte is a glyph and its blank, and
// one press passes one glyph: growing a selection stops right after a glyph (the blank
// behind it is taken with the next one), shrinking it stops right before one, so Home and
// three presses of Shift+Right take "41 0D FF" and three presses of Shift+Left give it back.
// A typed character is one step of its own.
#pragma once

#include <cstddef>
#include <vector>

#include "zoltterminal/core/pane_copy.h"

// The caret's new place after one press of Right (forward) or Left; anchor is the
// selection's other end (the caret itself when nothing is selected).
size_t pane_caret_step(const std::vector<PaneChar>& kinds, size_t caret, size_t anchor,
                       bool forward);
