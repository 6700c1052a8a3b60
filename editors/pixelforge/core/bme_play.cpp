// The frames of a playing animation.
#include "pixelforge/core/bme_play.h"

Raster bme_play_frame(PixelForgeState& st, int slot)
{
    Raster bitmap = std::move(st.undo[0].bitmap);
    bme_dib_into_bitmap(st, st.pictures.images[size_t(slot)], bitmap);
    return bitmap;
}
