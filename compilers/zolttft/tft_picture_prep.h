// Preparing picture lists for the module's data flash: fitting them to the largest size,
// removing borders, limiting the colour depth, taking a transparent colour from a pixel,
// difference frames of animations, and small dummy pictures that stand in for resources
// that would take too much room. The steps report their lines on every channel.
#pragma once

#include <cstdint>
#include <string>

#include "frontend/compile_context.h"
#include "imaging/picture/dib.h"
#include "imaging/formats/modbmp_block.h"

// Fits every picture into max_width x max_height (keep: keeping its aspect ratio). A single
// picture that is too large first loses its border (remove_border_mode 1, 2: the corners'
// colour; 3, 4: the list's key colour). 0 after a resize failed (reported), else 1.
int pic_fit_size(CompileContext& ctx, ImageList& list, int max_width, int max_height, int keep,
                 int remove_border_mode);

// A point that moves with the pictures when their border is cut away.
struct PicReference {
    int32_t x = 0;
    int32_t y = 0;
};

// Crops every picture to the box around the content of all of them, against the border
// colour: the first picture's corner colour (mode 1) or the list's key colour (mode 3).
// Nothing for 1-bit pictures or corners of different colours. The reference point (may be
// null) moves by the cut. 1 when a border colour was chosen.
int pic_remove_border(CompileContext& ctx, ImageList& list, int mode,
                      PicReference* reference = nullptr);

// Converts the list to max_depth when it is deeper (error diffusion as dithering says), or
// rebuilds a 4- or 8-bit palette at RGB565 precision with dithering bit 1. The conversion's
// result; 1 when nothing was done.
int pic_limit_depth(CompileContext& ctx, ImageList& list, int max_depth, int dithering);

// Takes the list's transparent colour from a pixel of its first picture: position 1..9 is
// top left .. bottom right, row by row; 0 (or a 1-bit picture) leaves the list as it is.
void pic_make_transparent(ImageList& list, int position);

// Turns every frame after the first into the dots that change on the screen against the
// frames shown before it; the others take the key colour (a free one when the list has
// none). The list ends 24-bit.
void pic_difference_frames(ImageList& list);

// Redraws the picture as a white 1-bit picture with black lines (letters T B L R D d P, see
// the source) and the label at (4, 2) when letters hold S. False when it cannot be made.
bool pic_draw_dummy(DibImage& picture, const std::string& letters, const std::string& label);

// Replaces the list's pictures by dummies of the same sizes for the resource kind (letter
// P picture, A animation, B button, I instrument, F font) and number; pictures deeper than
// 1 bit keep the kind's two colours.
void pic_make_dummies(ImageList& list, char kind, int number);

// Lets the glyphs of a dummy font (a multi-picture block) that have one width share one copy
// of their dots: a glyph takes the data of the first earlier glyph of its width and its own is
// dropped; the block shrinks to what is left. The space (code 32) keeps its own empty dots
// and is never taken by another glyph.
void pic_share_dummy_glyphs(EncodedBlock& block);

// Replaces the instrument block by one of dummy frames of its frame count and size (RGB565,
// difference frames, run-length coded) labelled with the instrument's number; the reference
// point, angles and the further fields of the header stay. list is used for the frames. False
// (block unchanged) when the block cannot be read or the dummies cannot be made.
bool pic_dummy_instrument(ImageList& list, EncodedBlock& block, int number);
