// The frames of a playing animation.
#include "pixelforge/core/bme_play.h"

namespace {

size_t bytes_of(const Raster& r)
{
    return r.px.size() * sizeof(ColorRef);
}

// Whether a frame held was made from the picture as it is now.
bool made_from(const BmePlayFrames::Held& h, const DibImage& dib)
{
    return h.block == dib.packed.data() && h.size == dib.packed.size();
}

// The frame leaving (unless it comes again): its conversion goes from the undo table to the
// frames held.
void hold_shown(PixelForgeState& st, int next)
{
    BmePlayFrames& p = st.play;
    const int slot = p.shown;
    p.shown = -1;
    if (slot < 0 || slot >= IMGLIST_SLOTS || slot == next || st.undo_newest != 0)
        return;
    Raster& bitmap = st.undo[0].bitmap;
    const size_t bytes = bytes_of(bitmap);
    BmePlayFrames::Held& h = p.held[size_t(slot)];
    if (bitmap.empty() || !h.bitmap.empty() || p.bytes + bytes > p.limit)
        return;
    const DibImage& dib = st.pictures.images[size_t(slot)];
    h = {std::move(bitmap), dib.packed.data(), dib.packed.size()};
    p.bytes += bytes;
}

}  // namespace

Raster bme_play_frame(PixelForgeState& st, int slot)
{
    BmePlayFrames& p = st.play;
    const DibImage& dib = st.pictures.images[size_t(slot)];
    BmePlayFrames::Held& h = p.held[size_t(slot)];
    Raster bitmap;
    if (!h.bitmap.empty()) {
        p.bytes -= bytes_of(h.bitmap);
        if (made_from(h, dib))
            bitmap = std::move(h.bitmap);
        h = {};
    }
    hold_shown(st, slot);
    if (bitmap.empty())
        bitmap = bme_dib_to_bitmap(st, dib);
    p.shown = slot;
    return bitmap;
}

void bme_play_forget(PixelForgeState& st)
{
    BmePlayFrames& p = st.play;
    p.shown = -1;
    if (p.bytes == 0)
        return;
    for (BmePlayFrames::Held& h : p.held)
        h = {};
    p.bytes = 0;
}
