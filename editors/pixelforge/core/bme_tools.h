// The drawing tools (a stroke of the canvas, step by step) and the whole-picture operations,
// all painting into the working bitmap.
#pragma once

#include "pixelforge/core/bme_state.h"

// Operation command ids.
enum BmeOperation : int {
    OP_PASTE = 230,
    OP_CLEAR = 420,
    OP_INVERT = 421,
    OP_BOLD = 422,
    OP_OUTLINE = 423,
    OP_FILL = 424,
    OP_UNFILL = 425,
    OP_MIRROR_H = 426,
    OP_MIRROR_V = 427,
    OP_ROTATE = 428,
    OP_SCROLL_LEFT = 450,
    OP_SCROLL_RIGHT = 451,
    OP_SCROLL_UP = 452,
    OP_SCROLL_DOWN = 453,
};

constexpr int DRAW_PRESS = 1;  // the button press that starts a stroke
constexpr int DRAW_STEP = 2;   // every later step (moves, a change of tool or colour)

// One drawing step of the stroke with drag_tool: shapes are drawn anew from the current undo
// state each step (rubber band), dots accumulate. The canvas is repainted.
void bme_draw_tool(PixelForgeState& st, int phase);

// One operation on the working bitmap (paste takes the clipboard's picture, the others
// none), stored as a new undo state. Unknown ids do nothing.
void bme_bitmap_op(PixelForgeState& st, int id, const DibImage* paste = nullptr);

// A new size for the working bitmap: white, with the top-left part of the current undo state;
// with push a new undo state.
void bme_set_size(PixelForgeState& st, int32_t width, int32_t height, bool push);

// The quarter of the ellipse that an arc stroke from (sx, sy) to (cx, cy) draws, with its
// quadrant (0: the drag went right and down, 1: left and up, 2: right and up, 3: left and
// down; flipped by arc_flip), drawn into r in colour. Both points are set.
void bme_arc(Raster& r, int32_t sx, int32_t sy, int32_t cx, int32_t cy, int arc_flip,
             ColorRef colour);
