/*
 * Copies fields of the settings into the option records of the picture loader and saver, keeping
 * no state between calls.
 */
#include "pixelforge/core/bme_picture_options.h"

#include <algorithm>

ImgfileEditOptions pixelforge_load_options(const PixelForgeSettings& s, PixelForgeNotice notice)
{
    ImgfileEditOptions o;
    o.read.alpha_threshold = s.alpha_threshold;
    o.read.gamma = s.do_gamma;
    // A MaxSize of 0 or below counts as 1, so both limits stay positive whatever the file held.
    o.max_width = std::max(s.max_size[0], 1);
    o.max_height = std::max(s.max_size[1], 1);
    o.remove_border = s.remove_border;
    if (notice)
        o.on_scale_down = [notice] { notice(PIXELFORGE_TOO_BIG_CAPTION, PIXELFORGE_TOO_BIG_TEXT); };
    return o;
}

ImgfileSaveOptions pixelforge_save_options(const PixelForgeSettings& s, int export_filter)
{
    return ImgfileSaveOptions{.c_layout = export_filter == 1 ? 'V' : 'H',
                              .basic_layout = export_filter == 3 ? 'V' : 'H',
                              .rle_mode = s.do_rle};
}
