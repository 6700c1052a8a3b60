#include "imaging/picture/imglist_ops.h"

#include <algorithm>
#include <array>

#include "imaging/picture/depth.h"
#include "imaging/picture/imglist_stack.h"

namespace {

int list_end(const ImageList& list)
{
    return std::min<int>(int(list.first) + int(list.count), IMGLIST_SLOTS);
}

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

// The stack of one list, from storage row 0.
ImgStatus stack_of(const ImageList& list, DibImage& stack)
{
    if (ImgStatus s = imglist_stack_create(list, stack); !s)
        return s;
    return imglist_stack(list, stack, 0);
}

void take_images(ImageList& list, std::array<DibImage, IMGLIST_SLOTS>& fresh)
{
    for (int s = 0; s < IMGLIST_SLOTS; ++s)
        if (!fresh[s].empty())
            list.images[s] = std::move(fresh[s]);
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
    const BgrTriple* key = list.transparent ? &list.key : nullptr;
    DibImage stack;
    if (ImgStatus s = stack_of(list, stack); !s)
        return s;
    const DibImage* model = !options.rebuild && !lead.empty() && lead.bpp() < bpp ? &lead : nullptr;
    ImgStatus converted;
    switch (bpp) {
    case 1: converted = dib_to_1bit(stack, key); break;
    case 4: converted = dib_to_4(stack, mode, model, key, options.builder); break;
    case 8: converted = dib_to_8(stack, mode, model, key, options.builder); break;
    case 16: converted = dib_to_16(stack, mode, key); break;
    default: break;  // 24: the stack itself
    }
    if (!converted)
        return converted;
    if (ImgStatus s = imglist_unstack(list, stack, 0); !s)
        return s;
    if (bpp == 1)
        list.transparent = 0;
    return {};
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
    if (n == 1)
        return int(dib_min_palette(list.images[only]));
    DibImage stack;
    if (!stack_of(list, stack) || dib_min_palette(stack) == 0)
        return 0;
    return imglist_unstack(list, stack, 0) ? 1 : 0;
}

ImgStatus imglist_min_palette_pair(ImageList& a, ImageList& b)
{
    if (imglist_same_palette(a, b))
        return {};
    int32_t wa = 0, ha = 0, wb = 0, hb = 0;
    imglist_extent(a, &wa, nullptr, nullptr, &ha);
    imglist_extent(b, &wb, nullptr, nullptr, &hb);
    DibImage stack;
    if (ImgStatus s = dib_create(stack, std::max(wa, wb), ha + hb, 24, nullptr); !s)
        return s;
    if (ImgStatus s = imglist_stack(a, stack, 0); !s)
        return s;
    if (ImgStatus s = imglist_stack(b, stack, ha); !s)
        return s;
    const bool keyed = a.transparent || b.transparent;
    BgrTriple fresh_key;
    if (keyed) {
        if (ImgStatus s = dib_free_key_colour(stack, fresh_key); !s)
            return s;
        imglist_stack_key(a, stack, 0, fresh_key);
        imglist_stack_key(b, stack, ha, fresh_key);
    }
    if (dib_min_palette(stack) == 0)
        return ImgError::NO_MEMORY;
    std::array<DibImage, IMGLIST_SLOTS> fresh_a, fresh_b;
    if (ImgStatus s = imglist_unstack_build(a, stack, 0, fresh_a); !s)
        return s;
    if (ImgStatus s = imglist_unstack_build(b, stack, ha, fresh_b); !s)
        return s;
    take_images(a, fresh_a);
    take_images(b, fresh_b);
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
    const uint8_t fallback =
        old_count > 0 && next - 1 < IMGLIST_SLOTS ? dst.delay[size_t(next - 1)] : 0;
    for (int j = src.first; j < list_end(src); ++j) {
        DibImage& img = src.images[j];
        if (img.empty())
            continue;
        next = std::max(next, j);
        if (next < IMGLIST_SLOTS) {
            dst.images[next] = std::move(img);
            dib_free(img);
            dst.delay[size_t(next)] = src.delay[size_t(j)] ? src.delay[size_t(j)] : fallback;
        } else {
            dib_free(img);
        }
        ++next;
    }
    src.count = 0;
    const int first = dst.first;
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
