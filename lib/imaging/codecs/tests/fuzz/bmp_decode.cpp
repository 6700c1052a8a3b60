// Feeds arbitrary bytes to the BMP header probe and the BMP reader, then round-trips and
// converts what the reader accepts.
#include <cstdlib>
#include <span>
#include <vector>

#include "imaging/codecs/bmp.h"
#include "imaging/codecs/bmp_probe.h"
#include "imaging/picture/depth.h"
#include "imaging/picture/palette.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> file(data, size);
    for (bool fixed_bgra : {false, true}) {
        BmpReadOptions options;
        options.alpha_step = true;
        options.fixed_bgra = fixed_bgra;
        // A few bytes of run-length codes may declare a picture of hundreds of megabytes: a
        // small size limit keeps inputs quick, and the reader refuses what passes it.
        options.limits.max_pixels = 1u << 22;
        // The probe with the reader's limits, and with the narrow ones of a module's import.
        BmpHeader header;
        const BmpProbeError probed =
            bmp_probe(file, header, BmpProbeLimits{.sides = options.limits});
        const BmpProbeLimits narrow{.max_file_bytes = 80000,
                                    .sides = {.max_width = 320, .max_height = 240},
                                    .depths = bmp_depth_bit(1) | bmp_depth_bit(4),
                                    .uncompressed_only = true,
                                    .max_palette = 16};
        BmpHeader narrow_header;
        if (bmp_probe(file, narrow_header, narrow) == BmpProbeError::NONE &&
            (narrow_header.pixel_offset + narrow_header.stride() * uint64_t(narrow_header.rows()) >
                 size ||
             narrow_header.pixel_offset < narrow_header.table_end()))
            std::abort();
        DibImage dib;
        BmpKeyResult key;
        if (!bmp_decode(file, dib, options, &key)) {
            if (!dib.empty())
                std::abort();
            continue;
        }
        // The reader takes nothing the probe refuses; only where the rows lie is its own rule.
        if (probed != BmpProbeError::NONE && probed != BmpProbeError::PIXEL_DATA)
            std::abort();
        // What was read is a sound picture that writes and reads back unchanged.
        std::vector<uint8_t> again;
        if (!bmp_encode(dib, again))
            std::abort();
        DibImage back;
        if (!bmp_decode(again, back, BmpReadOptions{}, nullptr) || back.packed != dib.packed)
            std::abort();
        if (uint64_t(dib.width()) * uint64_t(dib.height()) <= 4096) {
            (void)dib_pixel(dib, dib.width() - 1, 0);
            DibImage copy;
            if (!dib_duplicate(dib, copy))
                std::abort();
            (void)dib_min_palette(copy);
            const BgrTriple k{90, 251, 173};
            if (!dib_to_4gray(copy, 1, &k))
                std::abort();
            if (!dib_to_8(dib, 16, nullptr, &k))
                std::abort();
            // The same colours as a 32-bit picture, with alphas from the input, write as a
            // standard file and read back in those colours.
            DibImage wide;
            if (!dib_create(wide, dib.width(), dib.height(), 32, nullptr))
                std::abort();
            for (int32_t y = 0; y < dib.height(); ++y)
                for (int32_t x = 0; x < dib.width(); ++x) {
                    const BgrTriple c = bgr_of(dib_pixel(dib, x, y));
                    const uint8_t alpha = data[size_t(y * dib.width() + x) % size];
                    dib_put_index(wide, x, y,
                                  uint32_t(alpha) | uint32_t(c.b) << 8 | uint32_t(c.g) << 16 |
                                      uint32_t(c.r) << 24);
                }
            std::vector<uint8_t> file32;
            DibImage back32;
            if (!bmp_encode(wide, file32) || !bmp_decode(file32, back32, BmpReadOptions{}, nullptr))
                std::abort();
            for (int32_t y = 0; y < dib.height(); ++y)
                for (int32_t x = 0; x < dib.width(); ++x)
                    if (dib_pixel(back32, x, y) != dib_pixel(wide, x, y))
                        std::abort();
        }
    }
    return 0;
}
