// Pictures in memory: DibImage, ImageList, BgrTriple, colour packing and the default palette.
//
// A DibImage owns one packed device-independent bitmap (the layout of a BMP file without its
// 14-byte file header) in a byte vector, addressed by offsets:
//
//   [0, biSize)                 info header (40 bytes in pictures the library makes)
//   [palette_offset, ...)       colour table (blue, green, red, 0 per entry) for 1/4/8 bits,
//                               or the three RGB565 masks for 16 bits with a 40-byte header
//   [bits_offset, ...)          pixel rows, bottom row first, each padded to a multiple of 4
//
// An empty vector means "no picture". Operations that can fail answer an ImgStatus
// (img_error.h) and show no message. Coordinates count x from the left and y from the top row;
// "storage rows" count from the bottom row (storage row 0 = bottom). Operations that change a
// picture in place build the new block first and replace the old one only on success.
//
// The vector is a DibBlock (dib_block.h): growing it without a value leaves the new bytes
// unset, so code that grows a block gives the value (resize(n, 0)).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/picture/byteio.h"
#include "imaging/picture/dib_block.h"
#include "imaging/picture/img_error.h"

// A colour as blue, green, red (the order of colour-table entries and 24-bit pixels).
struct BgrTriple {
    uint8_t b = 0;
    uint8_t g = 0;
    uint8_t r = 0;
    bool operator==(const BgrTriple&) const = default;
};

// Packed colour 0x00BBGGRR (red in the low byte).
using ColorRef = uint32_t;

inline ColorRef colorref_of(BgrTriple c)
{
    return ColorRef(c.r) | ColorRef(c.g) << 8 | ColorRef(c.b) << 16;
}
inline BgrTriple bgr_of(ColorRef c)
{
    return BgrTriple{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
}
inline ColorRef rgb_colorref(uint8_t r, uint8_t g, uint8_t b)
{
    return ColorRef(r) | ColorRef(g) << 8 | ColorRef(b) << 16;
}

// RGB565: pack (R >> 3) << 11 | (G >> 2) << 5 | B >> 3; expand by repeating the top bits.
inline uint16_t rgb565_pack(uint8_t r, uint8_t g, uint8_t b)
{
    return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
}
inline uint16_t rgb565_pack(BgrTriple c)
{
    return rgb565_pack(c.r, c.g, c.b);
}
inline BgrTriple rgb565_expand(uint16_t v)
{
    return BgrTriple{uint8_t((v & 31) << 3 | ((v >> 2) & 7)),
                     uint8_t(((v >> 5) & 63) << 2 | ((v >> 9) & 3)),
                     uint8_t((v >> 11) << 3 | v >> 13)};
}
// RGB555 (16-bit pictures without the RGB565 masks).
inline BgrTriple rgb555_expand(uint16_t v)
{
    return BgrTriple{uint8_t((v & 31) << 3 | ((v >> 2) & 7)),
                     uint8_t(((v >> 5) & 31) << 3 | ((v >> 7) & 7)),
                     uint8_t(((v >> 10) & 31) << 3 | ((v >> 12) & 7))};
}

// Info-header field offsets (little-endian).
constexpr uint32_t DIB_BI_SIZE = 0;           // u32
constexpr uint32_t DIB_BI_WIDTH = 4;          // s32
constexpr uint32_t DIB_BI_HEIGHT = 8;         // s32
constexpr uint32_t DIB_BI_PLANES = 12;        // u16
constexpr uint32_t DIB_BI_BITCOUNT = 14;      // u16
constexpr uint32_t DIB_BI_COMPRESSION = 16;   // u32
constexpr uint32_t DIB_BI_SIZEIMAGE = 20;     // u32
constexpr uint32_t DIB_BI_XPELS = 24;         // s32 (frame lists: the frame's x offset)
constexpr uint32_t DIB_BI_YPELS = 28;         // s32 (frame lists: the frame's y offset)
constexpr uint32_t DIB_BI_CLRUSED = 32;       // u32
constexpr uint32_t DIB_BI_CLRIMPORTANT = 36;  // u32
constexpr uint32_t DIB_HEADER_SIZE = 40;

constexpr uint32_t DIB_BI_RGB = 0;
constexpr uint32_t DIB_BI_RLE8 = 1;
constexpr uint32_t DIB_BI_RLE4 = 2;
constexpr uint32_t DIB_BI_BITFIELDS = 3;

constexpr int32_t DIB_DEFAULT_PPM = 2500;

// Bounds on every picture the library makes or accepts (checked before allocating).
constexpr int32_t DIB_MAX_DIMENSION = 32767;
constexpr uint64_t DIB_MAX_PIXELS = uint64_t(1) << 26;   // 64 Mi pixels
constexpr uint64_t DIB_MAX_BLOCK = uint64_t(256) << 20;  // 256 MiB

constexpr int IMGLIST_SLOTS = 256;

// The most memory the pictures of one list hold together: every picture's block (header,
// colour table and rows) at the depth it is held at. Readers check the pictures a file will
// make against it from the file's header or table, before they make them, so that no list
// costs much more whatever its files declare. It holds 172 full-HD pictures of 24 bits, 255
// of 16 bits, or 255 frames of 2048 x 2048 dots of 8 bits.
constexpr uint64_t IMGLIST_MAX_BYTES = uint64_t(1) << 30;  // 1 GiB

// The most dots the pictures of one list take laid one above the other as wide as the widest
// (as the whole-list operations read them, the black beside narrower pictures included): a
// bound on the work of those operations.
constexpr uint64_t IMGLIST_MAX_DOTS = uint64_t(1) << 30;

// The room a picture list leaves for the pictures a reader adds to it: the pictures already in
// it and the new ones together hold at most max_bytes, take at most max_dots laid out, and are
// at most max_images. An empty list (the default) leaves the whole bound.
struct ImgListRoom {
    uint64_t max_bytes = IMGLIST_MAX_BYTES;
    uint64_t max_dots = IMGLIST_MAX_DOTS;
    uint32_t max_images = IMGLIST_SLOTS;  // a caller that takes fewer pictures says so here
    uint64_t bytes = 0;                   // what the pictures already in the list hold
    int32_t width = 0;                    // the widest of them
    uint64_t height = 0;                  // their heights together
    uint32_t images = 0;                  // how many there are
};

// Pictures a reader is about to add to a list: how many, as wide as `width` at the most and
// `height` high together, holding `bytes` (dib_block_bytes of each). `what` names them in a
// refusal ("16 frames of the 8192 x 8192 screen at 24 bits"); empty: "<images> images".
struct ImgListAdd {
    uint64_t images = 0;
    uint64_t width = 0;
    uint64_t height = 0;
    uint64_t bytes = 0;
    std::string what;
};

// Fails with TOO_MANY when the pictures pass the room's max_images, with TOO_LARGE when they
// pass its bytes or its dots; the detail names the pictures, what they hold or take and the
// bound.
ImgStatus img_list_room_check(const ImgListRoom& room, const ImgListAdd& add);

// The bytes of the block of a picture of width x height at bpp with `entries` table entries
// (bpp <= 8; 0 or more than 2^bpp: 2^bpp): what it holds in a list.
uint64_t dib_block_bytes(int64_t width, int64_t height, int bpp, uint32_t entries = 0);

// The largest picture a reader takes, checked against the sizes a file declares before any
// picture-sized memory is spent, and the room of the list its pictures go into: a reader of
// several pictures checks them all together against it, from the file's header or table,
// before it makes any. Callers that read untrusted files with little memory to spare (and the
// fuzz targets) set smaller ones; the library's bounds above always hold.
struct ImgLimits {
    int32_t max_width = DIB_MAX_DIMENSION;
    int32_t max_height = DIB_MAX_DIMENSION;
    uint64_t max_pixels = DIB_MAX_PIXELS;
    ImgListRoom list{};
};

// Fails with TOO_LARGE when a picture of width x height passes the limits' sides or pixels
// (or the library's bounds), with HEADER when a side is below 1. The list's room is not looked
// at.
ImgStatus img_size_check(const ImgLimits& limits, int64_t width, int64_t height);

// img_size_check, then the list's room for that one picture held at bpp (the depth the reader
// makes of it; with a full table for 8 bits or fewer).
ImgStatus img_limits_check(const ImgLimits& limits, int64_t width, int64_t height, int bpp);

struct DibImage {
    DibBlock packed;              // the owned block; empty = no picture
    int32_t size = 0;             // bytes of the picture: bits_offset + biSizeImage
    uint32_t colours = 0;         // table entries (<= 8 bits), 65536 (16), 16777216 (24/32)
    int32_t stride = 0;           // bytes per row (multiple of 4)
    uint32_t palette_offset = 0;  // = biSize: colour table or masks
    uint32_t bits_offset = 0;     // the bottom row

    bool empty() const { return packed.empty(); }

    uint8_t* header() { return packed.data(); }
    const uint8_t* header() const { return packed.data(); }
    uint8_t* palette() { return packed.data() + palette_offset; }
    const uint8_t* palette() const { return packed.data() + palette_offset; }
    uint8_t* bits() { return packed.data() + bits_offset; }
    const uint8_t* bits() const { return packed.data() + bits_offset; }

    // Storage row r (0 = bottom row) and picture row y (0 = top row). No range check.
    uint8_t* storage_row(int r) { return bits() + std::size_t(r) * std::size_t(stride); }
    const uint8_t* storage_row(int r) const
    {
        return bits() + std::size_t(r) * std::size_t(stride);
    }
    uint8_t* row(int y) { return storage_row(height() - 1 - y); }
    const uint8_t* row(int y) const { return storage_row(height() - 1 - y); }

    // Header fields (0 for an empty record).
    uint32_t header_u32(uint32_t off) const
    {
        return packed.size() >= off + 4 ? get_le32(packed.data() + off) : 0;
    }
    uint16_t header_u16(uint32_t off) const
    {
        return packed.size() >= off + 2 ? get_le16(packed.data() + off) : 0;
    }
    void set_header_u32(uint32_t off, uint32_t v)
    {
        if (packed.size() >= off + 4)
            put_le32(packed.data() + off, v);
    }
    void set_header_u16(uint32_t off, uint32_t v)
    {
        if (packed.size() >= off + 2)
            put_le16(packed.data() + off, v);
    }

    int32_t width() const { return int32_t(header_u32(DIB_BI_WIDTH)); }
    int32_t height() const { return int32_t(header_u32(DIB_BI_HEIGHT)); }
    int bpp() const { return header_u16(DIB_BI_BITCOUNT); }
    uint32_t compression() const { return header_u32(DIB_BI_COMPRESSION); }
    uint32_t size_image() const { return header_u32(DIB_BI_SIZEIMAGE); }
    uint32_t clr_used() const { return header_u32(DIB_BI_CLRUSED); }
    int32_t x_ppm() const { return int32_t(header_u32(DIB_BI_XPELS)); }
    int32_t y_ppm() const { return int32_t(header_u32(DIB_BI_YPELS)); }
    void set_x_ppm(int32_t v) { set_header_u32(DIB_BI_XPELS, uint32_t(v)); }
    void set_y_ppm(int32_t v) { set_header_u32(DIB_BI_YPELS, uint32_t(v)); }
};

struct ImageList {
    uint16_t current = 0;        // the image shown, relative to first
    uint16_t current_delay = 0;  // delay of the current image
    uint16_t count = 0;          // slots from first that belong to the list
    uint16_t first = 0;          // absolute slot of the first image (1 for a single picture)
    int16_t transparent = 0;     // nonzero: key is the transparent colour
    BgrTriple key;               // the transparent colour
    BgrTriple source_key;        // the transparent colour as the source file gave it
    std::array<DibImage, IMGLIST_SLOTS> images;  // by absolute slot; empty = no image
    std::array<uint8_t, IMGLIST_SLOTS> delay{};  // per absolute slot, units of 100 ms
};

// The 256-entry default palette as red, green, blue triples.
const std::array<std::array<uint8_t, 3>, 256>& default_palette();

// Row stride in bytes for a width and depth: ((width * bpp + 31) / 32) * 4.
int32_t dib_stride(int32_t width, int bpp);

// ---- Creating, releasing, copying ----------------------------------------------------------

// A new cleared picture. model (or null) supplies the depth when bpp is 0, plus colours and the
// colour table. Without a model: 1 bit gets white, black; 4/8 bits the default palette; 16 bits
// the RGB565 masks with BI_BITFIELDS. Releases dib's old block first; fails on a bad size
// (WRONG_PICTURE, TOO_LARGE) or without memory.
ImgStatus dib_create(DibImage& dib, int32_t width, int32_t height, int bpp, const DibImage* model);

// A new cleared picture with a zeroed colour table of `entries` entries (bpp <= 8; 0 or more
// than 2^bpp means 2^bpp; ignored for deeper pictures) into `out`; biClrUsed = entries when
// below 2^bpp, else 0. Resolution fields 2500. `out` is replaced only on success.
// 16 bits get the RGB565 masks. The building block of conversions; fails on a bad size
// or without memory.
ImgStatus dib_alloc(DibImage& out, int32_t width, int32_t height, int bpp, uint32_t entries);

// Releases the block and zeroes the record.
void dib_free(DibImage& dib);

// Recomputes offsets, colours, stride, biSizeImage and size from the block's header after the
// block was filled or its width and height changed. Checks every field against the block:
// biSize >= 40 inside the block, width and height 1..DIB_MAX_DIMENSION, bpp 1/4/8/16/24/32,
// compression fitting the depth, table within 2^bpp, pixel rows inside the block (not for
// RLE pictures, whose block holds the codes). HEADER (or TOO_LARGE, TRUNCATED) when the header
// is unusable (record unchanged).
ImgStatus dib_set_pointers(DibImage& dib);

// dst becomes an independent copy of src (offsets recomputed from the header), in the block
// dst held when that is large enough (and not twice as large). Fails when src is
// empty/unusable or memory is short; dst then holds no picture.
ImgStatus dib_duplicate(const DibImage& src, DibImage& dst);

// dst = the inclusive rectangle (x0, y0)-(x1, y1) of src, same depth and table. An invalid
// rectangle gives a plain duplicate. dst may be src: a picture of 8 bits or more is then cut
// within its own block.
ImgStatus dib_crop(const DibImage& src, DibImage& dst, int32_t x0, int32_t y0, int32_t x1,
                   int32_t y1);

// Crops dib itself; x1/y1 clamped to the picture, negative x0/y0 to 0; whole picture = no-op.
ImgStatus dib_crop_in_place(DibImage& dib, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// Zeroes the pixel bits (palette index 0 / black).
void dib_clear(DibImage& dib);

// ---- Pixels and palette --------------------------------------------------------------------

// The COLORREF of pixel (x, y from the top) of a 1/4/8/16/24-bit picture (16 bits as RGB565;
// 32 bits: bytes 1, 2, 3 as blue, green, red). 0 outside the picture or for an empty record.
ColorRef dib_pixel(const DibImage& dib, int32_t x, int32_t y);

// Writes a COLORREF into one pixel. Palette pictures take the first table entry with that
// colour (none: nothing written). Outside the picture (also negative x or y): nothing.
void dib_set_pixel(DibImage& dib, int32_t x, int32_t y, ColorRef colour);

// Palette index (1/4/8 bits) or raw value (16 bits: the 16-bit word; 24 bits: B | G<<8 | R<<16)
// of a pixel, and writing one; no range check.
uint32_t dib_get_index(const DibImage& dib, int32_t x, int32_t y);
void dib_put_index(DibImage& dib, int32_t x, int32_t y, uint32_t value);

// Number of colour-table entries stored (0 for 16/24/32 bits).
uint32_t dib_table_entries(const DibImage& dib);

// Table entry i (blue, green, red); black for i outside the table.
BgrTriple dib_palette_entry(const DibImage& dib, uint32_t i);
// Sets table entry i (reserved byte 0); nothing for i outside the table.
void dib_set_palette_entry(DibImage& dib, uint32_t i, BgrTriple colour);

// ---- Lists ---------------------------------------------------------------------------------

// Releases every picture of the list and zeroes the whole record.
void imglist_free(ImageList& list);

// Deep copy; the first failure frees dst again and is returned.
ImgStatus imglist_copy(const ImageList& src, ImageList& dst);

// Largest width and height and the sums of widths and heights of the present images; each
// output is written only when given.
void imglist_extent(const ImageList& list, int32_t* max_width, int32_t* max_height,
                    int32_t* total_width, int32_t* total_height);

// The room the list leaves within the bounds: its present pictures, what their blocks hold and
// how they lie one above the other.
ImgListRoom imglist_room(const ImageList& list);
