/*
 * Reduces frames and single colours to RGB565 precision.
 */
#include "ins_module.h"

#include "imaging/picture/depth.h"

bool ins_module_colours(DibImage& frame)
{
    return bool(dib_to_16(frame, 0, nullptr));
}

bool ins_module_view(DibImage& frame)
{
    // Both conversions run on a copy, so a failure in either leaves the caller's frame untouched.
    DibImage view;
    if (!dib_duplicate(frame, view) || !ins_module_colours(view) || !dib_to_24(view))
        return false;
    frame = std::move(view);
    return true;
}

ColorRef ins_module_colour(ColorRef colour)
{
    return colorref_of(rgb565_expand(rgb565_pack(bgr_of(colour))));
}
