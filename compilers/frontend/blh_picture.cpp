/*
 * Turns a 1-bit BMP into the packed one-colour picture the modules store, and recognises data
 * already in that layout; the recogniser and the converter both take the stored length from one
 * size function, so they can't disagree.
 */
#include "frontend/blh_picture.h"

#include "imaging/codecs/bmp.h"
#include "imaging/formats/modbmp_mono.h"

size_t blh_size(int32_t width, int32_t height)
{
    // A 10 x 4 picture needs 2 bytes a row, so 8 bytes of rows follow the header.
    return modbmp_row_bytes(width) * size_t(height) + MODBMP_SHORT_HEADER;
}

bool blh_is_ready(std::span<const uint8_t> file)
{
    // The length test comes first because the side bytes are read right after it.
    return file.size() >= MODBMP_SHORT_HEADER && file[0] != 0 && file[1] != 0 &&
           file.size() == blh_size(file[0], file[1]);
}

ImgStatus blh_from_bmp1(std::span<const uint8_t> file, std::vector<uint8_t>& target)
{
    // Emptied before the first check, so each failing return leaves no old picture behind.
    target.clear();
    DibImage dib;
    if (ImgStatus s = bmp_decode(file, dib, BmpReadOptions{}, nullptr); !s)
        return s;
    if (dib.bpp() != 1)
        return {ImgError::WRONG_PICTURE, "not a picture of 1 bit"};
    if (!modbmp_mono_fits(dib))
        return {ImgError::TOO_LARGE, "a side above 255 dots"};
    // The reader keeps entry 0 at least as bright as entry 1; of two equally bright entries
    // entry 0 is ink.
    auto brightness = [&dib](uint32_t i) {
        const BgrTriple c = dib_palette_entry(dib, i);
        return int(c.r) + int(c.g) + int(c.b);
    };
    // White at entry 0 sums to 765 and black at entry 1 to 0, which makes entry 1 ink.
    const int ink = brightness(1) < brightness(0) ? 1 : 0;
    const int32_t width = dib.width(), height = dib.height();
    target.assign(blh_size(width, height), 0);
    // The fit check above keeps both sides within a byte, so these casts lose nothing.
    target[0] = uint8_t(width);
    target[1] = uint8_t(height);
    modbmp_pack_rows_ink(dib, ink, false, target.data() + MODBMP_SHORT_HEADER);
    return {};
}
