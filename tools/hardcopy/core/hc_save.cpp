/*
 * Picks a writer by the path's extension and reports success, an unknown extension or a failure.
 * Only a PNG with a keyed frame takes a detour, through a 24-bit copy in which the outside of the
 * frame is repainted; the composed picture itself is not changed.
 */
#include "hardcopy/core/hc_save.h"

#include "imaging/codecs/bmp.h"
#include "imaging/picture/depth.h"
#include "imaging/codecs/jpeg.h"
#include "imaging/picture/palette.h"
#include "imaging/codecs/png_write.h"
#include "platform/path.h"

namespace {

bool same_extension(const std::string& path, const char* ext)
{
    return path_iequal(path_extension(path), ext);
}

// The outside of the frame in a colour the picture does not use, written as transparent.
ImgStatus save_keyed_png(const Composed& c, BgrTriple key, const std::string& path)
{
    DibImage copy;
    if (ImgStatus s = dib_duplicate(c.picture, copy); !s)
        return s;
    // At 24 bits any colour can be stored in a pixel, so the free colour needs no palette entry.
    if (ImgStatus s = dib_to_24(copy); !s)
        return s;
    BgrTriple free_colour;
    // Has to come before the repainting, while the copy still holds just the picture's own
    // colours.
    if (ImgStatus s = dib_free_key_colour(copy, free_colour, KeySearch::Standard); !s)
        return s;
    const ColorRef k = colorref_of(key);
    // The frame canvas decides, not the picture, so a picture pixel that happens to have the key
    // colour inside the frame stays. The loops end at the smaller of the two sizes.
    for (int y = 0; y < copy.height() && y < c.frame_canvas.height(); ++y)
        for (int x = 0; x < copy.width() && x < c.frame_canvas.width(); ++x)
            if (dib_pixel(c.frame_canvas, x, y) == k)
                dib_set_pixel(copy, x, y, colorref_of(free_colour));
    return png_write(copy, &free_colour, 1, path);
}

}  // namespace

// An unknown extension returns before anything is written and leaves why as it was; why is filled
// only on FAILED.
HcSaveResult hc_save(const Composed& c, const std::optional<BgrTriple>& frame_key,
                     const std::string& path, int jpeg_quality, std::string* why)
{
    ImgStatus s;
    if (same_extension(path, ".bmp"))
        s = bmp_write(c.picture, path);
    else if (same_extension(path, ".jpg"))
        s = jpeg_save(c.picture, path, jpeg_quality);  // a monochrome picture too
    else if (same_extension(path, ".png"))
        s = c.framed && frame_key && !c.frame_canvas.empty()
                ? save_keyed_png(c, *frame_key, path)
                : png_write(c.picture, nullptr, 0, path);
    else
        return HcSaveResult::UNKNOWN_EXTENSION;
    if (!s && why)
        *why = s.message();
    return s ? HcSaveResult::SAVED : HcSaveResult::FAILED;
}
