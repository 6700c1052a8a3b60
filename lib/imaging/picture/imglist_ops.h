// Operations on a whole ImageList that treat all its images alike: one depth and one table for
// every image, the smallest common palette, appending one list to another, and difference
// frames of an animation or instrument. Where one table or one key colour must serve every
// image, the images are treated as one picture of all of them laid one above the other
// (list_rows.h), read row by row: the list may hold more rows than one picture can, up to
// IMGLIST_MAX_DOTS (TOO_LARGE beyond). A failed operation leaves its lists as they were
// (the new images are all made before any is replaced).
#pragma once

#include "imaging/picture/dib.h"
#include "imaging/picture/palette.h"

// How imglist_set_depth converts.
struct ListDepthOptions {
    // Always rebuild (also a list whose first image has the depth already) and never take the
    // first image's table as the model.
    bool rebuild = false;
    // Plain: the older converters, no palette mode (16 bits never dithered) and no key in the
    // palette (dib_to_8).
    PaletteBuilder builder = PaletteBuilder::Standard;
};

// Converts every image to bpp (1, 4, 8, 16 or 24) with one shared table, as the picture
// conversion of depth.h converts the picture of all images. mode is the palette mode of the 4- and
// 8-bit conversions (16: RGB565 entries, 24: 24-bit entries) and the dither flag of the 16-bit one.
// With mode 0 a list whose first image already has the depth is left alone. A list deepened from a
// palette keeps the first image's table. The list's key (when transparent) is kept through the
// conversion; 1 bit clears `transparent`. Plain 24-bit images going to 16 bits without
// diffusion are packed each within its own block (the list never holds two sets of images).
// Fails (list unchanged) when bpp is not one of the five
// (WRONG_PICTURE), the list has no image (NO_PICTURE), or memory is short or a conversion fails.
ImgStatus imglist_set_depth(ImageList& list, int bpp, int mode,
                            const ListDepthOptions& options = {});

// imglist_set_depth (list, bpp, no mode) only when bpp is below the first image's depth;
// otherwise (also for a list without a first image) nothing happens and the result is success.
ImgStatus imglist_reduce_depth(ImageList& list, int bpp, const ListDepthOptions& options = {});

// Gives the images the smallest common palette (dib_min_palette on the picture of all). A
// list whose first image has 1 bit: nothing (1). A list of one image: dib_min_palette's colour
// count. Otherwise 1, or 0 on failure. With more than 256 colours the images come back as
// 24-bit pictures (one depth serving all).
int imglist_min_palette(ImageList& list);

// Gives two lists that are about to be joined one common palette (nothing when they already
// share one). When either is transparent, both end transparent with one new key colour that
// no pixel of either uses. On failure both lists are unchanged.
ImgStatus imglist_min_palette_pair(ImageList& a, ImageList& b);

// Moves every image of src to dst, after dst's last slot, or at its own slot when that lies
// further on; images that would land beyond slot 255 are released. A slot's delay is src's,
// or dst's last delay when src's is 0. src ends with count 0. dst's current image becomes the
// first appended one. Returns one past the last slot used: above 256 when images were dropped.
int imglist_append(ImageList& dst, ImageList& src);

// Turns frames 1 .. count - 1 (slots from 0, one size and depth, 16 or 24 bits) into
// difference frames against frame 0: each is cropped to the box where it differs from frame 0
// ((0, 0)-(0, 0) when it equals it), its position inside the full frame goes to its
// resolution fields, and its unchanged pixels take the key colour (chosen from the colours no
// frame uses, by `search`, when the list is not transparent; `transparent` keeps its value).
// Frame 0 gets position (0, 0). Success also when frame 0 is missing or below 16 bits
// (nothing to do); fails (list unchanged) when a frame is missing or differs in size or depth,
// for 32-bit frames, or when no free key colour exists or memory is short.
ImgStatus imglist_frame_delta(ImageList& list, KeySearch search = KeySearch::Standard);
