// Palettes, colour counting, colour reduction with error diffusion and key colours.
#pragma once

#include <cstdint>

#include "imaging/picture/dib.h"

// The rules of the palette builder.
enum class PaletteBuilder {
    // n entries from the picture's colours (mode 16: at RGB565 precision); when it finds only
    // black and white (one or both), those entries and every entry not taken come from the
    // default palette.
    Standard,
    // The older builder: n is the target's table size, 24-bit entries, no black-and-white
    // rule, entries not taken stay black.
    Plain,
};

// The candidates a free key colour is looked for among (32 of them, at RGB565 precision).
enum class KeySearch {
    Standard,   // from red 173, green 251, blue 90, moving red -56, green -24, blue +8
    FromBlack,  // from black, moving red +56, green +24, blue +8
};

// The value limited to 0..255.
inline int clamp_byte(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// Index 0..n-1 of the nearest table entry (blue, green, red, reserved per entry) by squared
// distance; the first of equal entries wins; the search stops at an exact match. n >= 1.
int nearest_palette_index(const uint8_t* table, int r, int g, int b, int n);

// Sorts keys[lo..hi] ascending with a middle-pivot quicksort, permuting parallel (or null)
// alike. Equal keys keep the order this particular quicksort gives them.
void sort_keys(int32_t* keys, int lo, int hi, uint32_t* parallel);

// Number of distinct colours (key R | G << 8 | B << 16), pixels visited in storage order.
// table (256 entries of 4 bytes, or null) receives the first 256 colours in the order met.
// With stop set the count ends at 257. A 1-bit picture gives its colours unscanned. 0 when
// memory is short.
uint32_t dib_count_colours(const DibImage& dib, uint8_t* table, int stop);

// Counts the colours and, when there are at most 256 and fewer than the picture's colours,
// rebuilds the picture at the smallest depth (1 bit up to 2, 4 up to 16, else 8 bits) with a
// table of exactly those colours. Returns the number counted (the picture's colours for 1 bit
// or when the new block cannot be allocated; 0, picture unchanged, when counting failed).
uint32_t dib_min_palette(DibImage& dib);

// 16 when every table entry of a 4- or 8-bit picture is an exact RGB565 expansion, 24 when
// not, 0 for other depths.
int dib_palette_format(const DibImage& dib);

// Fills target's table entries 0..n-1 from the colours of a 24-bit picture: the distinct
// colours (mode 16: taken at RGB565 precision) sampled evenly when there are more than n, the
// largest always among them, ordered by brightness; with the Standard builder, black and white
// alone count as no colour and the entries not taken come from the default palette. Returns how
// many entries came from the picture; 0 when the picture is not 24-bit, n does not fit the
// target's table (the Plain builder takes n from the target) or memory is short.
int dib_build_palette(const DibImage& dib, DibImage& target, int n, int mode,
                      PaletteBuilder builder = PaletteBuilder::Standard);

// Maps a 24-bit picture onto target (1, 4, 8 bits by its table, 16 bits RGB565) with error
// diffusion, bottom row first; each pixel takes the nearest table entry by squared distance
// (the first of equal entries). Target has the source's size, its table and cleared bits.
// Fails (target unchanged) when the sizes differ, the source is not 24-bit or memory is short.
ImgStatus dib_reduce(const DibImage& source, DibImage& target);

// Replaces a colour: table entries for up to 8 bits, RGB565 pixels for 16, pixels for 24.
void dib_replace_colour(DibImage& dib, BgrTriple from, BgrTriple to);
// The same with the colours given as COLORREFs.
void dib_replace_colour_ref(DibImage& dib, ColorRef from, ColorRef to);

// A colour that no pixel or table entry uses, compared at RGB565 precision: the first free
// candidate of the search, else the first free RGB565 colour. WRONG_PICTURE for 1-bit pictures
// (NO_PICTURE without one), NO_KEY_COLOUR when every RGB565 colour is taken.
ImgStatus dib_free_key_colour(const DibImage& dib, BgrTriple& out,
                              KeySearch search = KeySearch::Standard);

// The first colour dib_free_key_colour tries, which it gives whenever no pixel matches it at
// RGB565 precision: a reader that watched its pixels for it can skip the search.
BgrTriple dib_first_key_candidate(KeySearch search = KeySearch::Standard);

// A colour that no image of the list uses, as dib_free_key_colour finds it in the 24-bit
// picture of all images (list_rows.h; black lies beside the narrower ones).
ImgStatus imglist_free_key_colour(const ImageList& list, BgrTriple& out,
                                  KeySearch search = KeySearch::Standard);

// Same depth and, for 4 and 8 bits, the same table colours.
int dib_same_palette(const DibImage& a, const DibImage& b);

// Same transparency and key (or neither transparent) and first images with the same palette.
int imglist_same_palette(const ImageList& a, const ImageList& b);
