/*
 * Turns BMP files into the library's packed DIB form and back. Decoding checks the file header,
 * copies the rest into a fresh image, settles row order and pixel position, and then converts by
 * depth and compression. The result is moved into the caller's image only at the end, so a failed
 * decode leaves that image empty. The load and read functions wrap this for paths, and loading
 * also records a key colour in the list; writing puts a new file header in front of the stored
 * block.
 */
#include "imaging/bmp.h"

#include "platform/file_io.h"
#include "imaging/modbmp_file.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "imaging/depth.h"
#include "imaging/dib_alloc.h"
#include "imaging/palette.h"

namespace {

constexpr uint32_t V4_ALPHA_MASK = 52;  // alpha mask of a version 4 or 5 info header
// 52 plus the four bytes of the mask: the shortest header that holds it whole.
constexpr uint32_t V4_HEADER_MIN = 56;

// The masks of a BI_BITFIELDS picture: behind a 40-byte header, inside a longer one.
uint32_t bitfield_mask(const DibImage& dib, int i) {
    const uint32_t bi_size = dib.header_u32(DIB_BI_SIZE);
    // i counts red, green and blue from 0, so in a longer header the blue mask (i = 2) lies at
    // byte 48 and needs a header of at least 52 bytes; a shorter one gives 0.
    const uint32_t at = bi_size == DIB_HEADER_SIZE ? dib.palette_offset : DIB_HEADER_SIZE;
    if (bi_size != DIB_HEADER_SIZE && bi_size < DIB_HEADER_SIZE + 4 * (i + 1)) return 0;
    return dib.header_u32(at + 4 * i);
}

// A mask of 0x000000FF selects the first byte of a little-endian pixel. The size is tested first,
// because in a shorter header byte 52 is not a mask.
bool alpha_mask_first(const DibImage& dib) {
    return dib.header_u32(DIB_BI_SIZE) >= V4_HEADER_MIN && dib.header_u32(V4_ALPHA_MASK) == 0x000000FF;
}

// 1-bit pictures end with entry 0 at least as bright as entry 1 (a set bit is dark).
void normalise_mono(DibImage& dib) {
    if (dib_table_entries(dib) < 2) return;
    const BgrTriple e0 = dib_palette_entry(dib, 0), e1 = dib_palette_entry(dib, 1);
    // Brightness is the plain sum of the three channels; equal entries count as being in order.
    if (e0.b + e0.g + e0.r >= e1.b + e1.g + e1.r) return;
    uint8_t* t = dib.palette();
    t[0] = t[1] = t[2] = 255;
    t[4] = t[5] = t[6] = 0;
    uint8_t* p = dib.bits();
    const std::size_t n = dib.size_image();
    // The palette has changed sides, so every index bit is inverted to keep dark pixels dark.
    // Padding bits flip too, which does not show.
    for (std::size_t i = 0; i < n; ++i) p[i] = uint8_t(~p[i]);
}

void flip_rows(DibImage& dib) {
    std::vector<uint8_t> tmp(std::size_t(dib.stride));
    // Swaps from the outside in; with an odd height the middle row stays where it is.
    for (int a = 0, b = dib.height() - 1; a < b; ++a, --b) {
        std::memcpy(tmp.data(), dib.storage_row(a), tmp.size());
        std::memcpy(dib.storage_row(a), dib.storage_row(b), tmp.size());
        std::memcpy(dib.storage_row(b), tmp.data(), tmp.size());
    }
}

// 32-bit pictures: bring every pixel to the library's layout (alpha in byte 0, blue, green,
// red in bytes 1-3), run the alpha step when asked, then go to 24 bits.
int finish_32(DibImage& dib, const BmpReadOptions& options, BmpKeyResult* key) {
    bool alpha_first = false, alpha_step = false;
    if (options.variant == BmpVariant::Hardcopy) {
        alpha_step = options.alpha_step;
    } else {
        // Alpha comes first if its mask says so, or if blue sits in byte 1, which leaves byte 0
        // over. The second sign settles only the byte order; the alpha step needs the explicit
        // mask.
        alpha_first = alpha_mask_first(dib) ||
                      (dib.compression() == DIB_BI_BITFIELDS && bitfield_mask(dib, 2) == 0x0000FF00);
        alpha_step = options.alpha_step && alpha_mask_first(dib);
    }
    if (!alpha_first) {
        for (int r = 0; r < dib.height(); ++r) {
            uint8_t* p = dib.storage_row(r);
            for (int32_t x = 0; x < dib.width(); ++x, p += 4) {
                // All four bytes are read before one is written, as the shift happens in place: 10
                // 20 30 255 becomes 255 10 20 30.
                const uint8_t b = p[0], g = p[1], red = p[2], a = p[3];
                p[0] = a;
                p[1] = b;
                p[2] = g;
                p[3] = red;
            }
        }
    }
    if (alpha_step) {
        BgrTriple colour;
        // Runs after the reordering, when alpha is in byte 0, and before the loop below overwrites
        // pixels.
        const int found = dib_free_key_colour(dib, colour);
        if (key) {
            key->transparent = found;
            key->key = colour;
        }
        if (found) {
            for (int r = 0; r < dib.height(); ++r) {
                uint8_t* p = dib.storage_row(r);
                for (int32_t x = 0; x < dib.width(); ++x, p += 4) {
                    // Strictly below: with a threshold of 128, alpha 127 takes the key colour and
                    // 128 keeps its own. The 24-bit result has no alpha, so transparency survives
                    // only as this colour.
                    if (p[0] < options.alpha_threshold) {
                        p[1] = colour.b;
                        p[2] = colour.g;
                        p[3] = colour.r;
                    }
                }
            }
        }
    }
    return dib_to_24(dib);
}

} // namespace

int bmp_rle_decode(DibImage& dib) {
    const uint32_t compression = dib.compression();
    if (dib.empty() || (compression != DIB_BI_RLE8 && compression != DIB_BI_RLE4)) return 0;
    const bool rle4 = compression == DIB_BI_RLE4;
    DibImage fresh;
    if (!dib_block_alloc(fresh.packed, uint64_t(dib.size))) return 0;
    std::memcpy(fresh.packed.data(), dib.packed.data(), dib.bits_offset);
    // The copied header must say uncompressed before dib_set_pointers works out the layout from
    // it.
    put_le32(fresh.packed.data() + DIB_BI_COMPRESSION, DIB_BI_RGB);
    if (!dib_set_pointers(fresh)) return 0;

    const uint8_t* code = dib.packed.data() + dib.bits_offset;
    const uint8_t* end = dib.packed.data() + dib.packed.size();
    const int64_t width = fresh.width(), height = fresh.height();
    int64_t row = 0, col = 0;
    // Stores one pixel if it lies inside the picture but advances col either way, so an overlong
    // run is clipped at the right edge and does not wrap. With 4 bits, even columns take the high
    // half of a byte and odd ones the low half.
    auto put = [&](uint8_t v) {
        if (col < width && row < height) {
            uint8_t* p = fresh.storage_row(int(row));
            if (!rle4) p[col] = v;
            else if (col & 1) p[col >> 1] = uint8_t((p[col >> 1] & 0xF0) | (v & 0x0F));
            else p[col >> 1] = uint8_t((p[col >> 1] & 0x0F) | v << 4);
        }
        ++col;
    };
    // Also ends when the data run out, so a stream without an end code still gives a picture.
    while (end - code >= 2 && row < height) {
        const uint8_t n = code[0], v = code[1];
        code += 2;
        if (n > 0) {
            // A 4-bit run alternates the two halves of its byte: count 5 with value 0x12 gives 1 2
            // 1 2 1.
            for (int k = 0; k < n; ++k) put(rle4 ? ((k & 1) ? (v & 0x0F) : (v >> 4)) : v);
        } else if (v == 0) {
            ++row;
            col = 0;
        } else if (v == 1) {
            break;
        } else if (v == 2) {
            // A jump: the next two bytes move the position by columns and rows, and the pixels
            // skipped are not written.
            if (end - code < 2) break;
            col += code[0];
            row += code[1];
            code += 2;
        } else {
            // A literal run of v pixels. In 4-bit data v = 5 takes 3 bytes, and since runs are
            // padded to an even length, one more byte is skipped.
            const int64_t bytes = rle4 ? (v + 1) / 2 : v;
            // A run cut short by the end of the data still delivers the pixels it has; then
            // decoding stops.
            const int64_t have = std::min<int64_t>(bytes, end - code);
            for (int k = 0; k < v; ++k) {
                const int64_t at = rle4 ? k / 2 : k;
                if (at >= have) break;
                put(rle4 ? ((k & 1) ? (code[at] & 0x0F) : (code[at] >> 4)) : code[at]);
            }
            if (have < bytes) break;
            code += bytes;
            if (bytes & 1) {
                if (code == end) break;
                ++code;
            }
        }
    }
    // Must come last, because code and end point into the old block.
    dib = std::move(fresh);
    return 1;
}

int bmp_decode(std::span<const uint8_t> file, DibImage& dib, const BmpReadOptions& options, BmpKeyResult* key) {
    dib_free(dib);
    if (key) *key = BmpKeyResult{};
    if (file.size() < BMP_FILE_HEADER_SIZE + DIB_HEADER_SIZE) return 0;
    if (file[0] != 'B' || file[1] != 'M') return 0;
    // The size field must equal the real length, so a file with surplus bytes at its end is
    // refused.
    if (get_le32(file.data() + 2) != file.size()) return 0;
    const uint32_t off_bits = get_le32(file.data() + 10);

    DibImage fresh;
    if (!dib_block_alloc(fresh.packed, file.size() - BMP_FILE_HEADER_SIZE)) return 0;
    std::memcpy(fresh.packed.data(), file.data() + BMP_FILE_HEADER_SIZE, fresh.packed.size());

    // Top-down pictures (negative height) are turned bottom-up; compressed ones cannot be.
    const int32_t height = fresh.height();
    const bool top_down = height < 0;
    if (top_down) {
        const uint32_t compression = fresh.compression();
        // INT32_MIN has no positive counterpart in 32 bits, so negating it would overflow.
        if (height == INT32_MIN || compression == DIB_BI_RLE8 || compression == DIB_BI_RLE4) return 0;
        // The height must be positive before the layout is computed; the rows themselves are
        // turned further down, once the pixels are in their final place.
        fresh.set_header_u32(DIB_BI_HEIGHT, uint32_t(-height));
    }
    if (!dib_set_pointers(fresh)) return 0;

    // Pixels placed further on than the table's end (bfOffBits beyond it) are moved up to it.
    if (off_bits > BMP_FILE_HEADER_SIZE) {
        const uint64_t at = uint64_t(off_bits) - BMP_FILE_HEADER_SIZE;
        const bool rle = fresh.compression() == DIB_BI_RLE8 || fresh.compression() == DIB_BI_RLE4;
        // An offset of 70 gives at = 56; with the table ending at 40, 16 bytes are removed.
        // Uncompressed pixels must fit completely behind the offset, otherwise it is ignored; the
        // length of RLE data is not known beforehand.
        if (at > fresh.bits_offset && at <= fresh.packed.size() &&
            (rle || fresh.packed.size() - at >= fresh.size_image())) {
            fresh.packed.erase(fresh.packed.begin() + fresh.bits_offset, fresh.packed.begin() + std::ptrdiff_t(at));
            if (!dib_set_pointers(fresh)) return 0;
        }
    }
    if (top_down) flip_rows(fresh);

    // Depths without a branch below, such as uncompressed 8 and 24 bits, pass through unchanged.
    const int bpp = fresh.bpp();
    const uint32_t compression = fresh.compression();
    if (bpp == 1) {
        normalise_mono(fresh);
    } else if (compression == DIB_BI_RLE8 || compression == DIB_BI_RLE4) {
        if (!bmp_rle_decode(fresh)) return 0;
    } else if (bpp == 16) {
        if (!dib_to_16(fresh, 0, nullptr)) return 0;
    } else if (bpp == 32) {
        if (!finish_32(fresh, options, key)) return 0;
    }
    // Drops bytes left behind the picture, so the block ends where the pixels do.
    if (fresh.packed.size() > std::size_t(fresh.size)) fresh.packed.resize(std::size_t(fresh.size));
    dib = std::move(fresh);
    return 1;
}

int bmp_load(ImageList& list, const std::string& path, int alpha_threshold, BmpVariant variant) {
    // Emptied first, so an unreadable file leaves no old picture in this slot.
    dib_free(list.images[1]);
    std::vector<uint8_t> file;
    if (!file_read_all(path, file, DIB_MAX_BLOCK + BMP_FILE_HEADER_SIZE)) return 0;
    BmpReadOptions options;
    options.alpha_step = true;
    options.alpha_threshold = alpha_threshold;
    options.variant = variant;
    BmpKeyResult key;
    if (!bmp_decode(file, list.images[1], options, &key)) return 0;
    // Without a key colour the list keeps the transparent flag and key it had before.
    if (key.transparent) {
        list.transparent = 1;
        list.key = key.key;
    }
    return 1;
}

int bmp_read(DibImage& dib, const std::string& path) {
    dib_free(dib);
    std::vector<uint8_t> file;
    if (!file_read_all(path, file, DIB_MAX_BLOCK + BMP_FILE_HEADER_SIZE)) return 0;
    return bmp_decode(file, dib, BmpReadOptions{}, nullptr);
}

int bmp_encode(const DibImage& dib, std::vector<uint8_t>& file) {
    if (dib.empty() || dib.size <= 0 || std::size_t(dib.size) > dib.packed.size()) return 0;
    const uint32_t c = dib.compression();
    // The pixel offset below is derived from size_image, which fits only when the pixels are
    // stored uncompressed.
    if (c == DIB_BI_RLE8 || c == DIB_BI_RLE4) return 0;
    try {
        file.assign(BMP_FILE_HEADER_SIZE + std::size_t(dib.size), 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    file[0] = 'B';
    file[1] = 'M';
    put_le32(file.data() + 2, uint32_t(dib.size) + BMP_FILE_HEADER_SIZE);
    // The pixels end the block, so their start is the total less their size: a 2 x 2 picture of 24
    // bits has 16 pixel bytes in a block of 56, giving 14 + 56 - 16 = 54.
    put_le32(file.data() + 10, BMP_FILE_HEADER_SIZE + uint32_t(dib.size) - dib.size_image());
    std::memcpy(file.data() + BMP_FILE_HEADER_SIZE, dib.packed.data(), std::size_t(dib.size));
    return 1;
}

int bmp_write(const DibImage& dib, const std::string& path) {
    std::vector<uint8_t> file;
    if (!bmp_encode(dib, file)) return 0;
    // Through a temporary file, so a failed write never leaves a cut picture in place.
    return modbmp_write_file(path, file);
}
