/*
 * Changes the colour depth of a picture in place, or of the pictures in an image list. A
 * conversion to another depth builds a fresh picture and moves it over the original as its last
 * step, so a failure returns 0 and leaves the original as it was; greying a palette picture just
 * rewrites its table. Tables are filled before pixels are matched to them, and where dib_reduce
 * and dib_apply_key are both used, the key comes second, since it has to override what the
 * reduction chose.
 */
#include "imaging/depth.h"

#include <algorithm>
#include <vector>

#include "imaging/dib_alloc.h"
#include "imaging/palette_build.h"

namespace {

// The source as a 24-bit picture: itself, or a converted copy held in tmp. Null on failure.
const DibImage* as_24(const DibImage& src, DibImage& tmp)
{
    // The result points to src or tmp and lasts no longer than they do. src itself is not changed.
    if (src.bpp() == 24)
        return &src;
    if (!dib_duplicate(src, tmp) || !dib_to_24(tmp))
        return nullptr;
    return &tmp;
}

void copy_resolution(const DibImage& from, DibImage& to)
{
    to.set_x_ppm(from.x_ppm());
    to.set_y_ppm(from.y_ppm());
}

void set_grey(DibImage& dib, uint32_t i, int v)
{
    dib_set_palette_entry(dib, i, BgrTriple{uint8_t(v), uint8_t(v), uint8_t(v)});
}

bool is_key(const uint8_t* bgr, const BgrTriple* key)
{
    return key && bgr[0] == key->b && bgr[1] == key->g && bgr[2] == key->r;
}

// The common body of dib_to_8 and dib_to_4.
int to_palette(DibImage& dib, int bpp, int mode, const DibImage* model, const BgrTriple* key,
               ImagingVariant variant)
{
    if (dib.empty())
        return 0;
    if (model && model->empty())
        model = nullptr;
    const uint32_t most = 1u << bpp;
    // Without a model, a picture of the right depth is left alone, key or not. With one it goes
    // on, since its pixels have to be matched to the model's table.
    if (dib.bpp() == bpp && !model)
        return 1;
    if (variant == ImagingVariant::Hardcopy)
        key = nullptr;

    // The number of table entries: a model with 16 colours gives 16 even for an 8-bit result, a
    // 1-bit source gives 2, a 4-bit source going to 8 bits keeps its own count, and the rest get
    // the full 256 or 16. A count of 0 fails below.
    uint32_t n;
    if (model)
        n = std::min(model->colours, most);
    else if (dib.bpp() == 1)
        n = 2;
    else if (dib.bpp() == 4 && bpp == 8)
        n = dib.colours;
    else
        n = most;
    if (n < 1)
        return 0;

    DibImage fresh;
    if (!dib_alloc(fresh, dib.width(), dib.height(), bpp, n))
        return 0;
    copy_resolution(dib, fresh);
    if (variant == ImagingVariant::Hardcopy) {
        fresh.set_header_u32(DIB_BI_CLRUSED, n);
        fresh.set_header_u32(DIB_BI_CLRIMPORTANT, n);
    }
    bool table_done = true;
    if (model && dib_table_entries(*model) >= n) {
        for (uint32_t i = 0; i < n; ++i)
            dib_set_palette_entry(fresh, i, dib_palette_entry(*model, i));
    } else if (!model && dib.bpp() == 1) {
        dib_set_palette_entry(fresh, 0, BgrTriple{255, 255, 255});
        dib_set_palette_entry(fresh, 1, BgrTriple{0, 0, 0});
    } else if (!model && dib.bpp() == 4 && bpp == 8) {
        for (uint32_t i = 0; i < n; ++i)
            dib_set_palette_entry(fresh, i, dib_palette_entry(dib, i));
    } else {
        table_done = false;
    }

    DibImage tmp;
    const DibImage* src = as_24(dib, tmp);
    if (!src)
        return 0;
    if (!table_done) {
        // One entry is held back for the key: a full 8-bit table gets 255 picture colours and the
        // key at index 255. Tables copied or fixed above are given no key entry.
        if (key && n >= 2) {
            if (palette_build(*src, fresh, int(n) - 1, mode, variant) < 0)
                return 0;
            dib_set_palette_entry(fresh, n - 1, *key);
        } else if (palette_build(*src, fresh, int(n), mode, variant) < 0) {
            return 0;
        }
    }
    if (!dib_reduce(*src, fresh))
        return 0;
    if (key)
        dib_apply_key(fresh, *src, colorref_of(*key), 0);
    // src may point to dib itself, so dib is replaced once nothing reads src any more.
    dib = std::move(fresh);
    return 1;
}

}  // namespace

int dib_to_24(DibImage& dib)
{
    if (dib.empty())
        return 0;
    if (dib.bpp() == 24)
        return 1;
    DibImage fresh;
    if (!dib_alloc(fresh, dib.width(), dib.height(), 24, 0))
        return 0;
    copy_resolution(dib, fresh);
    for (int r = 0; r < dib.height(); ++r)
        dib_row_to_bgr(dib, r, fresh.storage_row(r), true);
    dib = std::move(fresh);
    return 1;
}

int dib_to_16(DibImage& dib, int dither, const BgrTriple* key)
{
    if (dib.empty())
        return 0;
    if (dib_is_rgb565(dib))
        return 1;
    DibImage tmp;
    const DibImage* src = as_24(dib, tmp);
    if (!src)
        return 0;
    DibImage fresh;
    if (!dib_alloc(fresh, dib.width(), dib.height(), 16, 0))
        return 0;
    copy_resolution(dib, fresh);
    if (dither) {
        if (!dib_reduce(*src, fresh))
            return 0;
        if (key)
            dib_apply_key(fresh, *src, colorref_of(*key), 0);
    } else {
        // Equal colours pack to equal values, so key pixels stay alike here and dib_apply_key is
        // not called.
        for (int r = 0; r < src->height(); ++r) {
            const uint8_t* p = src->storage_row(r);
            uint8_t* o = fresh.storage_row(r);
            for (int32_t x = 0; x < src->width(); ++x, p += 3, o += 2)
                put_le16(o, rgb565_pack(p[2], p[1], p[0]));
        }
    }
    dib = std::move(fresh);
    return 1;
}

int dib_to_8(DibImage& dib, int mode, const DibImage* model, const BgrTriple* key,
             ImagingVariant variant)
{
    return to_palette(dib, 8, mode, model, key, variant);
}

int dib_to_4(DibImage& dib, int mode, const DibImage* model, const BgrTriple* key,
             ImagingVariant variant)
{
    return to_palette(dib, 4, mode, model, key, variant);
}

int dib_to_1bit(DibImage& dib, const BgrTriple* key)
{
    if (dib.empty())
        return 0;
    if (dib.bpp() == 1)
        return 1;
    DibImage keyed;
    const DibImage* base = &dib;
    // The key turns white in a copy, so dib stays intact if a later step fails. A picture that is
    // already 1-bit has returned above, its key colour unreplaced.
    if (key) {
        if (!dib_duplicate(dib, keyed))
            return 0;
        dib_replace_colour(keyed, *key, BgrTriple{255, 255, 255});
        base = &keyed;
    }
    DibImage fresh;
    if (!dib_alloc(fresh, dib.width(), dib.height(), 1, 2))
        return 0;
    copy_resolution(dib, fresh);
    dib_set_palette_entry(fresh, 0, BgrTriple{255, 255, 255});
    dib_set_palette_entry(fresh, 1, BgrTriple{0, 0, 0});
    DibImage tmp;
    const DibImage* src = as_24(*base, tmp);
    if (!src || !dib_reduce(*src, fresh))
        return 0;
    dib = std::move(fresh);
    return 1;
}

int dib_to_gray(DibImage& dib, const BgrTriple* key)
{
    if (dib.empty())
        return 0;
    // Changing the table recolours the pixels without touching their indices, and the depth stays
    // as it is. The key's entry is passed over so that transparent pixels keep the key colour.
    if (dib.bpp() <= 8) {
        const uint32_t n = dib_table_entries(dib);
        for (uint32_t i = 0; i < n; ++i) {
            const BgrTriple c = dib_palette_entry(dib, i);
            if (key && c == *key)
                continue;
            set_grey(dib, i, (c.b + c.g + c.r) / 3);
        }
        return 1;
    }
    DibImage fresh;
    if (!dib_alloc(fresh, dib.width(), dib.height(), 8, 256))
        return 0;
    copy_resolution(dib, fresh);
    // With a key, index 255 belongs to it and one grey has to go: indices 0 to 127 hold their own
    // level, and 128 to 254 hold 129 to 255. Entry 255 first gets 256 cut to 0, then the key.
    for (uint32_t i = 0; i < 256; ++i)
        set_grey(fresh, i, (key && i >= 128) ? int(i) + 1 : int(i));
    if (key)
        dib_set_palette_entry(fresh, 255, *key);
    std::vector<uint8_t> row(3 * std::size_t(dib.width()));
    for (int r = 0; r < dib.height(); ++r) {
        dib_row_to_bgr(dib, r, row.data(), true);
        uint8_t* o = fresh.storage_row(r);
        for (int32_t x = 0; x < dib.width(); ++x) {
            const uint8_t* p = row.data() + 3 * std::size_t(x);
            int g = (p[0] + p[1] + p[2]) / 3;
            if (key) {
                // Follows the table above: grey 200 goes to index 199, which holds 200, while grey
                // 128 has no entry of its own and shows as 129. The key test comes last to
                // override the level; other pixels reach 254 at most, so index 255 stands for the
                // key alone.
                if (g > 128)
                    --g;
                if (is_key(p, key))
                    g = 255;
            }
            o[x] = uint8_t(g);
        }
    }
    dib = std::move(fresh);
    return 1;
}

namespace {

// The body of the 4-bit grey conversions: a fixed table, then either the ditherer (and the
// key restored) or a level per pixel.
template <typename Table, typename Level>
int to_grey_levels(DibImage& dib, int dither, const BgrTriple* key, uint32_t entries,
                   Table fill_table, Level level)
{
    if (dib.empty())
        return 0;
    DibImage tmp;
    const DibImage* src = as_24(dib, tmp);
    if (!src)
        return 0;
    DibImage fresh;
    if (!dib_alloc(fresh, dib.width(), dib.height(), 4, entries))
        return 0;
    copy_resolution(dib, fresh);
    fill_table(fresh);
    if (dither) {
        if (!dib_reduce(*src, fresh))
            return 0;
        if (key)
            dib_apply_key(fresh, *src, colorref_of(*key), 0);
    } else {
        for (int r = 0; r < src->height(); ++r) {
            const uint8_t* p = src->storage_row(r);
            // dib_put_index counts rows from the top, while storage rows start at the bottom: in a
            // picture of 10 rows, storage row 0 is y = 9.
            const int y = src->height() - 1 - r;
            for (int32_t x = 0; x < src->width(); ++x, p += 3)
                dib_put_index(fresh, x, y, level(p));
        }
    }
    dib = std::move(fresh);
    return 1;
}

}  // namespace

int dib_to_16gray(DibImage& dib, int dither, const BgrTriple* key)
{
    auto table = [key](DibImage& d) {
        // The levels are 17 apart, from 0 to 255. With a key, level 136 is left out: entries 8 to
        // 14 hold 153 to 255, and entry 15 takes the key.
        for (uint32_t i = 0; i < 16; ++i)
            set_grey(d, i, 17 * int((key && i >= 8) ? i + 1 : i));
        if (key)
            dib_set_palette_entry(d, 15, *key);
    };
    auto level = [key](const uint8_t* p) {
        // Dividing by 48 averages the three channels and scales them to 0..15 in one go. An
        // average of 200 gives 600 / 48 = 12; with a key that becomes index 11, which holds 204.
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

int dib_to_4gray(DibImage& dib, int dither, const BgrTriple* key)
{
    auto table = [key](DibImage& d) {
        for (uint32_t i = 0; i < 4; ++i)
            set_grey(d, i, 85 * int(i));
        // The key gets a fifth entry, so the four greys need not make room for it as in
        // dib_to_16gray. Index 4 is used just when there is a key.
        if (key)
            dib_set_palette_entry(d, 4, *key);
    };
    auto level = [key](const uint8_t* p) -> uint32_t {
        if (is_key(p, key))
            return 4;
        const int m = (p[0] + p[1] + p[2]) / 3;
        // Averages of 0 to 42 become black, 43 to 128 become 85, 129 to 211 become 170, and 212
        // and up become white.
        return m >= 212 ? 3 : (m > 128 ? 2 : (m > 42 ? 1 : 0));
    };
    return to_grey_levels(dib, dither, key, key ? 5 : 4, table, level);
}

namespace {

// Runs convert on the filled slots from first on, stopping at the end of the array if first +
// count goes beyond it. A failure turns the result to 0 but the remaining slots are still
// converted, so after a 0 the list can hold both converted and unconverted pictures.
template <typename Convert> int each_image(ImageList& list, Convert convert)
{
    const BgrTriple* key = list.transparent ? &list.key : nullptr;
    const int end = std::min<int>(int(list.first) + int(list.count), IMGLIST_SLOTS);
    int all = 1;
    for (int slot = list.first; slot < end; ++slot) {
        if (!list.images[slot].empty() && !convert(list.images[slot], key))
            all = 0;
    }
    return all;
}

}  // namespace

int imglist_to_gray(ImageList& list)
{
    return each_image(list, [](DibImage& d, const BgrTriple* key) { return dib_to_gray(d, key); });
}

int imglist_to_16gray(ImageList& list, int dither)
{
    return each_image(list, [dither](DibImage& d, const BgrTriple* key) {
        return dib_to_16gray(d, dither, key);
    });
}

int imglist_to_4gray(ImageList& list, int dither)
{
    return each_image(
        list, [dither](DibImage& d, const BgrTriple* key) { return dib_to_4gray(d, dither, key); });
}
