/*
 * Converts pictures between bit depths and to grey. On the general path a DepthJob describes the
 * work, depth_form makes a picture with the right depth and table, and depth_map then fills its
 * rows, taking depth and palette from that form, so the order is fixed. The source is replaced
 * only after both succeed, because the job still reads from it until then. Undiffused 24-bit to
 * RGB565 may instead be done inside the picture's own block. The conversions to grey use fixed
 * tables or rewrite the existing palette, and the list versions apply them image by image.
 */
#include "imaging/picture/depth.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "imaging/picture/dib_alloc.h"
#include "imaging/picture/depth_rows.h"
#include "imaging/picture/palette_rows.h"

namespace {

// The source as a 24-bit picture in out: itself, or a converted copy held in tmp.
ImgStatus as_24(const DibImage& src, DibImage& tmp, const DibImage*& out)
{
    out = nullptr;
    if (src.bpp() == 24) {
        out = &src;
        return {};
    }
    // dib_to_24 works in place, so it is given a duplicate. The caller has to keep tmp alive as
    // long as it uses out.
    if (ImgStatus s = dib_duplicate(src, tmp); !s)
        return s;
    if (ImgStatus s = dib_to_24(tmp); !s)
        return s;
    out = &tmp;
    return {};
}

// The new picture is made from size and depth alone, so the resolution has to be carried over
// separately.
void copy_resolution(const DibImage& from, DibImage& to)
{
    to.set_x_ppm(from.x_ppm());
    to.set_y_ppm(from.y_ppm());
}

void set_grey(DibImage& dib, uint32_t i, int v)
{
    dib_set_palette_entry(dib, i, BgrTriple{uint8_t(v), uint8_t(v), uint8_t(v)});
}

// The pixel bytes are in blue, green, red order; a null key matches nothing.
bool is_key(const uint8_t* bgr, const BgrTriple* key)
{
    return key && bgr[0] == key->b && bgr[1] == key->g && bgr[2] == key->r;
}

// The form of a 4- or 8-bit result: its table as dib_to_8 and dib_to_4 describe it.
ImgStatus palette_form(const DepthJob& job, int32_t width, int32_t height, DibImage& form)
{
    const int bpp = job.bpp;
    const DibImage* model = job.model && !job.model->empty() ? job.model : nullptr;
    const DibImage* own = job.own;
    const bool plain = job.builder == PaletteBuilder::Plain;
    const BgrTriple* key = plain ? nullptr : job.key;
    const uint32_t most = 1u << bpp;
    // The table size comes from the model first, capped at what the depth can index: a 256-colour
    // model for a 4-bit result gives 16. Without a model, a 1-bit source needs 2 entries and a
    // 4-bit source going to 8 bits keeps its own count.
    uint32_t n;
    if (model)
        n = std::min(model->colours, most);
    else if (own && own->bpp() == 1)
        n = 2;
    else if (own && own->bpp() == 4 && bpp == 8)
        n = own->colours;
    else
        n = most;
    if (n < 1)
        return ImgError::WRONG_PICTURE;

    DibImage fresh;
    if (ImgStatus s = dib_alloc(fresh, width, height, bpp, n); !s)
        return s;
    // With the Plain builder the header states the number of colours explicitly.
    if (plain) {
        fresh.set_header_u32(DIB_BI_CLRUSED, n);
        fresh.set_header_u32(DIB_BI_CLRIMPORTANT, n);
    }
    // A model whose table holds fewer than n entries still decides n, but its colours are not
    // copied; they are built from the rows further down.
    if (model && dib_table_entries(*model) >= n) {
        for (uint32_t i = 0; i < n; ++i)
            dib_set_palette_entry(fresh, i, dib_palette_entry(*model, i));
    } else if (!model && own && own->bpp() == 1) {
        // A 1-bit source gets fixed white and black here; its own table is not consulted.
        dib_set_palette_entry(fresh, 0, BgrTriple{255, 255, 255});
        dib_set_palette_entry(fresh, 1, BgrTriple{0, 0, 0});
    } else if (!model && own && own->bpp() == 4 && bpp == 8) {
        for (uint32_t i = 0; i < n; ++i)
            dib_set_palette_entry(fresh, i, dib_palette_entry(*own, i));
    } else if (key && n >= 2) {
        // One entry is held back for the key, which takes the last index: at 8 bits, 255 colours
        // are built and the key becomes entry 255.
        if (palette_build(job.rows, fresh, int(n) - 1, job.mode, job.builder) < 0)
            return ImgError::NO_MEMORY;
        dib_set_palette_entry(fresh, n - 1, *key);
    } else if (palette_build(job.rows, fresh, int(n), job.mode, job.builder) < 0) {
        return ImgError::NO_MEMORY;
    }
    form = std::move(fresh);
    return {};
}

// The rows as they are (24 bits), or packed to RGB565 without diffusion.
void plain_rows(const BgrRows& rows, int bpp, RowsOut& out)
{
    // The pixels are read through the pointer that row() returns, which need not be scratch.
    // Running out of memory here throws, and depth_map turns that into NO_MEMORY.
    std::vector<uint8_t> scratch(3 * std::size_t(rows.width()));
    for (int r = 0; r < rows.height(); ++r) {
        const uint8_t* p = rows.row(r, scratch.data());
        uint8_t* o = out.row(r);
        if (bpp == 24) {
            std::memcpy(o, p, 3 * std::size_t(rows.width()));
        } else {
            // Pixels are stored blue first while rgb565_pack takes red first, hence the reversed
            // indices.
            for (int32_t x = 0; x < rows.width(); ++x, p += 3, o += 2)
                put_le16(o, rgb565_pack(p[2], p[1], p[0]));
        }
        out.done(r);
    }
}

// A picture converted as the job says (its rows read from the picture or a copy of it).
ImgStatus convert(DibImage& dib, const DepthJob& job)
{
    DibImage fresh;
    if (ImgStatus s = depth_form(job, dib.width(), dib.height(), fresh); !s)
        return s;
    copy_resolution(dib, fresh);
    DibRowsOut out(fresh);
    if (ImgStatus s = depth_map(job, fresh, out); !s)
        return s;
    // job.own and job.rows may refer to dib, so it must not be replaced before the last row is
    // mapped.
    dib = std::move(fresh);
    return {};
}

// The common body of dib_to_8 and dib_to_4.
ImgStatus to_palette(DibImage& dib, int bpp, int mode, const DibImage* model, const BgrTriple* key,
                     PaletteBuilder builder)
{
    if (dib.empty())
        return ImgError::NO_PICTURE;
    if (model && model->empty())
        model = nullptr;
    // Equal depth means nothing to do only without a model; with one, the picture is still mapped
    // to the model's colours.
    if (dib.bpp() == bpp && !model)
        return {};
    const DibRows rows(dib, true);
    return convert(dib, DepthJob{rows, &dib, bpp, mode, model, key, builder});
}

}  // namespace

ImgStatus depth_form(const DepthJob& job, int32_t width, int32_t height, DibImage& form)
{
    switch (job.bpp) {
    case 4:
    case 8: return palette_form(job, width, height, form);
    case 1: {
        DibImage fresh;
        if (ImgStatus s = dib_alloc(fresh, width, height, 1, 2); !s)
            return s;
        // Index 0 is white and 1 is black, the same order palette_form uses for a 1-bit source.
        dib_set_palette_entry(fresh, 0, BgrTriple{255, 255, 255});
        dib_set_palette_entry(fresh, 1, BgrTriple{0, 0, 0});
        form = std::move(fresh);
        return {};
    }
    case 16:
    // These depths have no palette, so no table entries are asked for.
    case 24: return dib_alloc(form, width, height, job.bpp, 0);
    default: return ImgError::WRONG_PICTURE;
    }
}

// Undiffused 16-bit and all 24-bit results need no colour search and are written directly;
// everything else goes through rows_reduce. The depth is read from form, so form must come from
// depth_form for the same job.
ImgStatus depth_map(const DepthJob& job, const DibImage& form, RowsOut& out)
{
    const int bpp = form.bpp();
    try {
        if (bpp == 24 || (bpp == 16 && !job.mode)) {
            plain_rows(job.rows, bpp, out);
            return {};
        }
    } catch (const std::bad_alloc&) {
        return ImgError::NO_MEMORY;
    }
    // A 1-bit form has no entry for the key, and the Plain builder reserves none, so neither gets
    // it passed on.
    const bool keyed = bpp != 1 && job.builder != PaletteBuilder::Plain;
    return rows_reduce(job.rows, form, out, keyed ? job.key : nullptr);
}

ImgStatus dib_to_24(DibImage& dib)
{
    if (dib.empty())
        return ImgError::NO_PICTURE;
    if (dib.bpp() == 24)
        return {};
    const DibRows rows(dib, true);
    return convert(dib, DepthJob{.rows = rows, .own = &dib, .bpp = 24});
}

namespace {

// A plain 24-bit picture taken to RGB565 within its own block: false when it does not fit
// (or the row buffer cannot be had), the picture then unchanged.
bool to_16_within(DibImage& dib)
{
    // False is not an error: dib_to_16 then falls back to the general conversion, which builds a
    // second picture.
    if (!dib_rgb565_fits_within(dib))
        return false;
    std::vector<uint8_t> row;
    try {
        row.resize(3 * size_t(dib.width()));
    } catch (const std::bad_alloc&) {
        return false;
    }
    dib_rgb565_within(dib, row.data());
    return true;
}

}  // namespace

bool dib_rgb565_fits_within(const DibImage& dib)
{
    // The three masks take 12 bytes, and the first narrow row must end within the first wide one
    // or it would overwrite pixels not yet read. Each later row gains further room. Width 12 has
    // strides 36 and 24, and 12 + 24 = 36 just fits; width 8 has 24 and 16, and 12 + 16 = 28 does
    // not.
    const size_t wide = size_t(dib.stride), narrow = size_t(dib_stride(dib.width(), 16));
    return !dib.empty() && dib.bpp() == 24 && dib.compression() == DIB_BI_RGB &&
           dib.bits_offset == DIB_HEADER_SIZE && dib.header_u32(DIB_BI_SIZE) == DIB_HEADER_SIZE &&
           DIB_HEADER_SIZE + 12 + narrow <= DIB_HEADER_SIZE + wide;
}

// Each 16-bit row lies below the 24-bit row of the same number, and every row is read into
// the buffer before its place is written (the first one before the three masks go behind
// the header).
void dib_rgb565_within(DibImage& dib, uint8_t* row)
{
    // The caller must have had true from dib_rgb565_fits_within and must supply a row buffer of at
    // least 3 * width bytes. Size and strides are taken before the header is rewritten.
    const int32_t w = dib.width(), h = dib.height();
    const size_t wide = size_t(dib.stride), narrow = size_t(dib_stride(w, 16));
    const size_t masks_end = DIB_HEADER_SIZE + 12;
    uint8_t* block = dib.packed.data();
    for (int32_t r = 0; r < h; ++r) {
        std::memcpy(row, block + DIB_HEADER_SIZE + size_t(r) * wide, 3 * size_t(w));
        if (r == 0) {
            put_le16(block + DIB_BI_PLANES, 1);
            put_le16(block + DIB_BI_BITCOUNT, 16);
            put_le32(block + DIB_BI_COMPRESSION, DIB_BI_BITFIELDS);
            put_le32(block + DIB_BI_CLRUSED, 0);
            put_le32(block + DIB_BI_CLRIMPORTANT, 0);
            put_le32(block + DIB_HEADER_SIZE, 0xF800);
            put_le32(block + DIB_HEADER_SIZE + 4, 0x07E0);
            put_le32(block + DIB_HEADER_SIZE + 8, 0x001F);
        }
        // At width 12, counted from the end of the header, row 1 is read from 36 and written to
        // 36..59, short of row 2 at 72.
        uint8_t* o = block + masks_end + size_t(r) * narrow;
        const uint8_t* p = row;
        for (int32_t x = 0; x < w; ++x, p += 3, o += 2)
            put_le16(o, rgb565_pack(p[2], p[1], p[0]));
        // Clears the padding at the row's end, where old 24-bit pixels would otherwise remain:
        // width 13 uses 26 of 28 bytes, so 2 are cleared.
        std::memset(o, 0, narrow - 2 * size_t(w));
    }
    // The pixels now start behind the masks and have a shorter stride, so dib_set_pointers runs
    // last, once block size and header are final.
    dib.packed.resize(masks_end + narrow * size_t(h));
    put_le32(dib.packed.data() + DIB_BI_SIZEIMAGE, uint32_t(narrow * size_t(h)));
    (void)dib_set_pointers(dib);
}

ImgStatus dib_to_16(DibImage& dib, int dither, const BgrTriple* key)
{
    if (dib.empty())
        return ImgError::NO_PICTURE;
    if (dib_is_rgb565(dib))
        return {};
    // The key plays no part without diffusion, since both undiffused routes merely pack each
    // pixel.
    if (!dither && to_16_within(dib))
        return {};
    const DibRows rows(dib, true);
    return convert(dib, DepthJob{.rows = rows, .own = &dib, .bpp = 16, .mode = dither, .key = key});
}

ImgStatus dib_to_8(DibImage& dib, int mode, const DibImage* model, const BgrTriple* key,
                   PaletteBuilder builder)
{
    return to_palette(dib, 8, mode, model, key, builder);
}

ImgStatus dib_to_4(DibImage& dib, int mode, const DibImage* model, const BgrTriple* key,
                   PaletteBuilder builder)
{
    return to_palette(dib, 4, mode, model, key, builder);
}

ImgStatus dib_to_1bit(DibImage& dib, const BgrTriple* key)
{
    if (dib.empty())
        return ImgError::NO_PICTURE;
    if (dib.bpp() == 1)
        return {};
    DibImage keyed;
    const DibImage* base = &dib;
    // Two colours leave no index for the key, so its pixels are made white before the reduction.
    // This happens in a copy, which keeps dib unchanged if a later step fails.
    if (key) {
        if (ImgStatus s = dib_duplicate(dib, keyed); !s)
            return s;
        dib_replace_colour(keyed, *key, BgrTriple{255, 255, 255});
        base = &keyed;
    }
    const DibRows rows(*base, true);
    return convert(dib, DepthJob{.rows = rows, .own = base, .bpp = 1});
}

ImgStatus dib_to_gray(DibImage& dib, const BgrTriple* key)
{
    if (dib.empty())
        return ImgError::NO_PICTURE;
    // With a palette only the table turns grey and the pixel indices stay: (30, 60, 90) becomes
    // 60. An entry equal to the key keeps its colour.
    if (dib.bpp() <= 8) {
        const uint32_t n = dib_table_entries(dib);
        for (uint32_t i = 0; i < n; ++i) {
            const BgrTriple c = dib_palette_entry(dib, i);
            if (key && c == *key)
                continue;
            set_grey(dib, i, (c.b + c.g + c.r) / 3);
        }
        return {};
    }
    DibImage fresh;
    if (ImgStatus s = dib_alloc(fresh, dib.width(), dib.height(), 8, 256); !s)
        return s;
    copy_resolution(dib, fresh);
    // With a key, index 255 is reserved for it, so one grey has to go: entries 128 to 254 hold the
    // levels 129 to 255, and level 128 has no entry.
    for (uint32_t i = 0; i < 256; ++i)
        set_grey(fresh, i, (key && i >= 128) ? int(i) + 1 : int(i));
    // The loop left a wrapped value in this entry (255 + 1 stored in a byte), which the key now
    // replaces.
    if (key)
        dib_set_palette_entry(fresh, 255, *key);
    std::vector<uint8_t> row(3 * std::size_t(dib.width()));
    for (int r = 0; r < dib.height(); ++r) {
        dib_row_to_bgr(dib, r, row.data(), true);
        uint8_t* o = fresh.storage_row(r);
        for (int32_t x = 0; x < dib.width(); ++x) {
            const uint8_t* p = row.data() + 3 * std::size_t(x);
            // The index follows the shifted table: grey 200 becomes index 199, whose entry holds
            // 200, while grey 128 stays at index 128 and shows as 129. The key test comes last so
            // that it overrides the level.
            int g = (p[0] + p[1] + p[2]) / 3;
            if (key) {
                if (g > 128)
                    --g;
                if (is_key(p, key))
                    g = 255;
            }
            o[x] = uint8_t(g);
        }
    }
    dib = std::move(fresh);
    return {};
}

namespace {

// The body of the 4-bit grey conversions: a fixed table, then either the ditherer (and the
// key restored) or a level per pixel.
template <typename Table, typename Level>
ImgStatus to_grey_levels(DibImage& dib, int dither, const BgrTriple* key, uint32_t entries,
                         Table fill_table, Level level)
{
    if (dib.empty())
        return ImgError::NO_PICTURE;
    DibImage tmp;
    const DibImage* src = nullptr;
    // For a 24-bit picture src is dib itself, so dib may only be replaced after the last read.
    if (ImgStatus s = as_24(dib, tmp, src); !s)
        return s;
    DibImage fresh;
    if (ImgStatus s = dib_alloc(fresh, dib.width(), dib.height(), 4, entries); !s)
        return s;
    copy_resolution(dib, fresh);
    fill_table(fresh);
    if (dither) {
        // dib_reduce is not told of the key, so key pixels are set afterwards by comparison with
        // the 24-bit source, where the key colour is still exact.
        if (ImgStatus s = dib_reduce(*src, fresh); !s)
            return s;
        if (key)
            (void)dib_apply_key(fresh, *src, colorref_of(*key), 0);
    } else {
        for (int r = 0; r < src->height(); ++r) {
            const uint8_t* p = src->storage_row(r);
            // Stored rows and the y of dib_put_index run in opposite directions: in a picture 10
            // high, stored row 0 goes to y = 9.
            const int y = src->height() - 1 - r;
            for (int32_t x = 0; x < src->width(); ++x, p += 3)
                dib_put_index(fresh, x, y, level(p));
        }
    }
    dib = std::move(fresh);
    return {};
}

}  // namespace

ImgStatus dib_to_16gray(DibImage& dib, int dither, const BgrTriple* key)
{
    auto table = [key](DibImage& d) {
        // Steps of 17 spread 16 levels over 0 to 255. With a key, entries 8 to 14 hold levels 9 to
        // 15, level 8 is dropped, and the key overwrites the wrapped entry 15.
        for (uint32_t i = 0; i < 16; ++i)
            set_grey(d, i, 17 * int((key && i >= 8) ? i + 1 : i));
        if (key)
            dib_set_palette_entry(d, 15, *key);
    };
    auto level = [key](const uint8_t* p) {
        // Dividing the sum by 48 gives 0 to 15. A sum of 600 gives 12, which with a key becomes
        // index 11, whose entry holds 17 * 12 = 204.
        int v = (p[0] + p[1] + p[2]) / 48;
        if (key) {
            if (v > 8)
                --v;
            if (is_key(p, key))
                v = 15;
        }
        return uint32_t(v);
    };
    return to_grey_levels(dib, dither, key, 16, table, level);
}

ImgStatus dib_to_4gray(DibImage& dib, int dither, const BgrTriple* key)
{
    auto table = [key](DibImage& d) {
        // The levels are 0, 85, 170 and 255. A 4-bit picture has room for a fifth entry, so the
        // key costs no grey level here.
        for (uint32_t i = 0; i < 4; ++i)
            set_grey(d, i, 85 * int(i));
        if (key)
            dib_set_palette_entry(d, 4, *key);
    };
    auto level = [key](const uint8_t* p) -> uint32_t {
        if (is_key(p, key))
            return 4;
        const int m = (p[0] + p[1] + p[2]) / 3;
        // The limits lie about halfway between the levels: 42 gives 0, 43 gives 1, 129 gives 2 and
        // 212 gives 3.
        return m >= 212 ? 3 : (m > 128 ? 2 : (m > 42 ? 1 : 0));
    };
    // The entry count must match the table above, which writes entry 4 only when there is a key.
    return to_grey_levels(dib, dither, key, key ? 5 : 4, table, level);
}

namespace {

// A failure does not stop the loop: the remaining images are still converted, those already done
// stay converted, and the first failure is the one returned. The key is passed only for a
// transparent list, and empty slots are skipped.
template <typename Convert> ImgStatus each_image(ImageList& list, Convert convert)
{
    const BgrTriple* key = list.transparent ? &list.key : nullptr;
    const int end = std::min<int>(int(list.first) + int(list.count), IMGLIST_SLOTS);
    ImgStatus all;
    for (int slot = list.first; slot < end; ++slot) {
        if (list.images[slot].empty())
            continue;
        if (ImgStatus s = convert(list.images[slot], key); !s && all)
            all = std::move(s);
    }
    return all;
}

}  // namespace

ImgStatus imglist_to_gray(ImageList& list)
{
    return each_image(list, [](DibImage& d, const BgrTriple* key) { return dib_to_gray(d, key); });
}

ImgStatus imglist_to_16gray(ImageList& list, int dither)
{
    return each_image(list, [dither](DibImage& d, const BgrTriple* key) {
        return dib_to_16gray(d, dither, key);
    });
}

ImgStatus imglist_to_4gray(ImageList& list, int dither)
{
    return each_image(
        list, [dither](DibImage& d, const BgrTriple* key) { return dib_to_4gray(d, dither, key); });
}
