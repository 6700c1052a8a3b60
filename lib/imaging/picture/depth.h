// Colour-depth conversion, grey levels and the key-colour mask.
//
// Each conversion builds the new picture completely and replaces the old one only on
// success: a failure leaves the picture as it was. A key colour is passed as a pointer
// (null = no key).
#pragma once

#include "imaging/picture/dib.h"
#include "imaging/picture/palette.h"

// 24 bits from 1, 4, 8, 16 (RGB565 or RGB555) and 32 bits (bytes 1, 2, 3 as blue, green, red).
ImgStatus dib_to_24(DibImage& dib);

// RGB565 with BI_BITFIELDS; an RGB565 picture is left alone. With dither the error-diffusion
// ditherer maps the colours and the key (if any) is restored where the source held it.
ImgStatus dib_to_16(DibImage& dib, int dither, const BgrTriple* key);

// 8 (4) bits with a table of at most 256 (16) entries: the model's table, white/black for a
// 1-bit source, a 4-bit source's own table (dib_to_8), or one built from the picture's colours
// (mode 16: exact RGB565 entries); with a key the last entry is the key. Pixels are mapped
// with error diffusion. An 8 (4)-bit picture without a model is left alone. With the plain
// palette builder: no mode or key, and biClrUsed always the table size.
ImgStatus dib_to_8(DibImage& dib, int mode, const DibImage* model, const BgrTriple* key,
                   PaletteBuilder builder = PaletteBuilder::Standard);
ImgStatus dib_to_4(DibImage& dib, int mode, const DibImage* model, const BgrTriple* key,
                   PaletteBuilder builder = PaletteBuilder::Standard);

// 1 bit (entry 0 white, entry 1 black) with error diffusion; key-coloured pixels become white.
ImgStatus dib_to_1bit(DibImage& dib, const BgrTriple* key);

// Grey: palette pictures keep their depth with a grey table (a key entry stays); 16/24-bit
// pictures become 8-bit grey (with a key: entry 255 is the key, greys above 128 move down one).
ImgStatus dib_to_gray(DibImage& dib, const BgrTriple* key);

// 4 bits, 16 grey levels (entry i = 17 i; with a key entries 8-14 shift up and 15 is the key).
ImgStatus dib_to_16gray(DibImage& dib, int dither, const BgrTriple* key);

// 4 bits, 4 grey levels black, 85, 170, white (+ entry 4 = the key).
ImgStatus dib_to_4gray(DibImage& dib, int dither, const BgrTriple* key);

// The grey conversions on every present image of a list, with the list's key when it is
// transparent. Fails with the first failure when a conversion failed (the others are done).
ImgStatus imglist_to_gray(ImageList& list);
ImgStatus imglist_to_16gray(ImageList& list, int dither);
ImgStatus imglist_to_4gray(ImageList& list, int dither);

// Where the mask pixel equals the key, the key is written into dst (flags bit 0: also the four
// orthogonal neighbours, bit 1: also the four diagonal ones); with flags nonzero the outermost
// rows and columns get the key too. A palette dst needs the key in its table. WRONG_PICTURE
// when the sizes differ.
ImgStatus dib_apply_key(DibImage& dst, const DibImage& mask, ColorRef key, int flags);
