// The frames of a playing animation.
#include "pixelforge/core/bme_play.h"

void bme_play_show(PixelForgeState& st, int slot)
{
    const DibImage& dib = st.pictures.images[size_t(slot)];
    Raster bitmap = std::move(st.work_bitmap);
    bme_dib_into_bitmap(st, dib, bitmap);
    bme_show_frame(st, dib, std::move(bitmap));
}
