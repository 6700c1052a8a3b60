/*
 * Changes the depth, palette or slots of whole lists. The depth and palette operations read the
 * images through one row view, settle a shared form (a tiny picture holding the depth and table),
 * fill a complete set of new images and only then put them into the lists. That order keeps a list
 * intact when a step fails. The direct 24 to 16 bit path works inside the existing blocks instead
 * and so checks every image beforehand. Appending moves pictures between slots without converting
 * them.
 */
#include "imaging/picture/imglist_ops.h"

#include <algorithm>
#include <vector>

#include "imaging/picture/depth_rows.h"
#include "imaging/picture/list_rows.h"
#include "imaging/picture/palette_rows.h"

namespace {

int list_end(const ImageList& list)
{
    // One past the last slot in use, cut to the slot array, so loops up to it stay in bounds
    // whatever first and count add up to.
    return std::min<int>(int(list.first) + int(list.count), IMGLIST_SLOTS);
}

// Counts the non-empty slots. *only receives the last one found, so it names the single image when
// the result is 1, and it is not written when the result is 0.
int present_images(const ImageList& list, int* only)
{
    int n = 0;
    for (int s = list.first; s < list_end(list); ++s)
        if (!list.images[s].empty()) {
            if (only)
                *only = s;
            ++n;
        }
    return n;
}

// The images of `rows` rebuilt in their lists with one minimal palette: the colours of all of
// them in the order met, bottom row first (more than 256: 24 bits for all). On failure the
// lists are unchanged.
ImgStatus min_palette_of(const ListRows& rows, ImageList& a, ImageList* b)
{
    std::vector<BgrTriple> table;
    const uint32_t count = min_palette_table(rows, nullptr, table);
    if (count == 0)
        return ImgError::NO_MEMORY;
    // The smallest depth whose table holds the count: 2 colours take 1 bit, 5 take 4 bits, 17 take
    // 8 bits, and 257 need 24 bits with no table.
    const int depth = count > 256 ? 24 : (count <= 2 ? 1 : (count <= 16 ? 4 : 8));
    DibImage form;
    // One pixel is enough: the form only passes its depth and colour table on to the new images.
    if (ImgStatus s = dib_alloc(form, 1, 1, depth, count > 256 ? 0 : count); !s)
        return s;
    for (uint32_t i = 0; i < table.size(); ++i)
        dib_set_palette_entry(form, i, table[i]);
    ListRowsOut out(rows, form);
    if (ImgStatus s = out.make(); !s)
        return s;
    if (depth == 24) {
        if (ImgStatus s = depth_map(DepthJob{.rows = rows, .bpp = 24}, form, out); !s)
            return s;
    } else {
        rows_index_colours(rows, form, out);
    }
    out.take(0, a);
    if (b)
        out.take(1, *b);
    return {};
}

// Plain 24-bit images taken to RGB565 without diffusion, pixel by pixel as the rows of all of
// them would be: each within its own block, so that the list never needs the room of two
// (a list of large frames would otherwise hold the old images and the new ones at once).
// False, the list unchanged, unless every image fits within its block.
bool rgb565_within(ImageList& list)
{
    int32_t widest = 0;
    int n = 0;
    for (int s = list.first; s < list_end(list); ++s) {
        const DibImage& d = list.images[s];
        if (d.empty())
            continue;
        // All images are checked before the first is converted, since a conversion within the
        // block overwrites the old pixels and could not be undone.
        if (!dib_rgb565_fits_within(d))
            return false;
        widest = std::max(widest, d.width());
        ++n;
    }
    if (n == 0)
        return false;
    std::vector<uint8_t> row;
    try {
        // One buffer as wide as the widest image serves all of them. It is allocated before any
        // image changes, so short memory leaves the list whole.
        row.resize(3 * size_t(widest));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int s = list.first; s < list_end(list); ++s)
        if (!list.images[s].empty())
            dib_rgb565_within(list.images[s], row.data());
    return true;
}

}  // namespace

ImgStatus imglist_set_depth(ImageList& list, int bpp, int mode, const ListDepthOptions& options)
{
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24)
        return ImgError::WRONG_PICTURE;
    const bool plain = options.builder == PaletteBuilder::Plain;
    if (plain)
        mode = 0;
    const DibImage& lead = list.images[list.first];
    if (!options.rebuild && mode == 0 && !lead.empty() && lead.bpp() == bpp)
        return {};
    // False is not an error here: the list is unchanged and the general conversion below takes
    // over.
    if (bpp == 16 && mode == 0 && rgb565_within(list))
        return {};
    const BgrTriple* key = list.transparent ? &list.key : nullptr;
    ListRows rows(list);
    if (ImgStatus s = rows.status(); !s)
        return s;
    // 1 bit: key-coloured pixels become white.
    if (bpp == 1 && key)
        rows.replace_colour(*key, BgrTriple{255, 255, 255});
    // The first image's table is a model only when the depth grows, as from 4 to 8 bits;
    // otherwise, or with rebuild, no model is passed.
    const DibImage* model = !options.rebuild && !lead.empty() && lead.bpp() < bpp ? &lead : nullptr;
    const DepthJob job{.rows = rows,
                       .bpp = bpp,
                       .mode = mode,
                       .model = model,
                       .key = key,
                       .builder = options.builder};
    DibImage form;
    if (ImgStatus s = depth_form(job, 1, 1, form); !s)
        return s;
    ListRowsOut out(rows, form);
    if (ImgStatus s = out.make(); !s)
        return s;
    if (ImgStatus s = depth_map(job, form, out); !s)
        return s;
    out.take(0, list);
    if (bpp == 1)
        list.transparent = 0;
    return {};
}

ImgStatus imglist_reduce_depth(ImageList& list, int bpp, const ListDepthOptions& options)
{
    const DibImage& lead = list.images[list.first];
    if (lead.empty() || bpp >= lead.bpp())
        return {};
    return imglist_set_depth(list, bpp, 0, options);
}

int imglist_min_palette(ImageList& list)
{
    const DibImage& lead = list.images[list.first];
    if (!lead.empty() && lead.bpp() == 1)
        return 1;
    int only = -1;
    const int n = present_images(list, &only);
    if (n == 0)
        return 0;
    // The result is a colour count here but a plain success flag for several images, so callers
    // cannot read every non-zero value as a count.
    if (n == 1)
        return int(dib_min_palette(list.images[only]));
    const ListRows rows(list);
    if (!rows.status())
        return 0;
    return min_palette_of(rows, list, nullptr) ? 1 : 0;
}

ImgStatus imglist_min_palette_pair(ImageList& a, ImageList& b)
{
    if (imglist_same_palette(a, b))
        return {};
    ListRows rows(a, b);
    if (ImgStatus s = rows.status(); !s)
        return s;
    const bool keyed = a.transparent || b.transparent;
    BgrTriple fresh_key;
    if (keyed) {
        // The lists may have different keys, so one colour unused by both is searched first and
        // then replaces both keys in the row view. This must precede the palette, which is built
        // from those rows. The lists' own key fields change only after everything has succeeded.
        if (ImgStatus s = rows_free_key_colour(rows, fresh_key, KeySearch::Standard); !s)
            return s;
        rows.replace_keys(fresh_key);
    }
    if (ImgStatus s = min_palette_of(rows, a, &b); !s)
        return s;
    if (keyed) {
        a.key = b.key = fresh_key;
        a.transparent = b.transparent = 1;
    }
    return {};
}

int imglist_append(ImageList& dst, ImageList& src)
{
    const int old_count = dst.count;
    int next = int(dst.first) + old_count;
    // Read before anything is moved, because appending writes to the same delay array.
    const uint8_t fallback =
        old_count > 0 && next - 1 < IMGLIST_SLOTS ? dst.delay[size_t(next - 1)] : 0;
    for (int j = src.first; j < list_end(src); ++j) {
        DibImage& img = src.images[j];
        if (img.empty())
            continue;
        // With dst filling slots 0 and 1 and src images at slots 1 and 5, the first goes to slot 2
        // and the second stays at 5. Slots 3 and 4 are skipped, next ends at 6 and so does dst's
        // count.
        next = std::max(next, j);
        if (next < IMGLIST_SLOTS) {
            dst.images[next] = std::move(img);
            dib_free(img);
            dst.delay[size_t(next)] = src.delay[size_t(j)] ? src.delay[size_t(j)] : fallback;
        } else {
            dib_free(img);
        }
        // Counts released images too, which is how the return value tells the caller that some
        // were dropped.
        ++next;
    }
    src.count = 0;
    const int first = dst.first;
    // Starts at the first position after the old images and steps over empty slots left by the
    // placement above. When nothing was appended it reaches the count and falls back to 0.
    int current = first + old_count >= IMGLIST_SLOTS ? 0 : old_count;
    dst.count = uint16_t(std::max(std::min(next, IMGLIST_SLOTS) - first, 0));
    while (current < dst.count && first + current < IMGLIST_SLOTS &&
           dst.images[first + current].empty())
        ++current;
    if (current >= dst.count)
        current = 0;
    dst.current = uint16_t(current);
    dst.current_delay = first + current < IMGLIST_SLOTS ? dst.delay[size_t(first + current)] : 0;
    return next;
}
