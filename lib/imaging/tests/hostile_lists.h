// Small files that name picture lists far larger than they hold, for the tests of the readers
// of lists and of the programs that import them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "bmp_test_file.h"
#include "imaging/picture/byteio.h"

namespace hostile_lists {

// A multi-picture block of `entries` pictures of side x side dots and 1 or 8 bits whose
// entries all name the same data: rows of one colour coded in runs of 128 bytes, so that the
// block holds about side x side x bpp / 512 bytes (1 MiB for 8192 at 8 bits) and names entries
// x side x side dots. side x bpp must be a multiple of 1024.
inline std::vector<uint8_t> shared_data_g16(int entries, int side, int bpp = 8)
{
    std::vector<uint8_t> b(22, 0);
    b[0] = 0x1B;
    b[1] = 'U';
    b[2] = 'L';
    b[7] = 'G';
    b[8] = '1';
    b[9] = '6';
    b[10] = uint8_t(bpp);
    b[13] = bpp == 8 ? 1 : 0;  // palette entries
    b[16] = 0;
    b[17] = uint8_t(entries - 1);
    put_le16(&b[18], uint32_t(side));
    put_le16(&b[20], uint32_t(side));
    if (bpp == 8) {
        b.push_back(0x1F);  // the one colour, RGB565
        b.push_back(0xF8);
    }
    const size_t data = b.size() + 8 * size_t(entries);
    for (int e = 0; e < entries; ++e) {
        uint8_t en[8] = {};
        put_le16(en, uint32_t(side));
        put_le16(en + 2, uint32_t(side));
        en[4] = uint8_t(data);
        en[5] = uint8_t(data >> 8);
        en[6] = uint8_t(data >> 16);
        en[7] = 0x80;  // coded rows
        b.insert(b.end(), en, en + 8);
    }
    for (int row = 0; row < side; ++row)
        for (int run = 0; run < side * bpp / 1024; ++run) {
            b.push_back(0xFF);  // 128 times the next byte
            b.push_back(0);
        }
    return b;
}

// An 8-bit run-length coded bitmap of side x side dots that ends at once (every dot index 0),
// with a table of one entry of its own: (n, 255 - n, 7) as blue, green, red. 62 bytes.
inline std::vector<uint8_t> empty_rle8_bmp(int side, int n)
{
    return bmp_file(side, side, 8, 1, {uint8_t(n), uint8_t(255 - n), 7, 0}, {0, 1}, 1);
}

// GIF blocks written into f.
struct GifWriter {
    std::vector<uint8_t>& f;

    void le16(int v)
    {
        f.push_back(uint8_t(v));
        f.push_back(uint8_t(v >> 8));
    }
    // The signature and a logical screen of w x h with flags byte `flags` (its global table
    // follows).
    void head(int w, int h, uint8_t flags)
    {
        f.insert(f.end(), {'G', 'I', 'F', '8', '9', 'a'});
        le16(w);
        le16(h);
        f.insert(f.end(), {flags, 0, 0});
    }
    // A graphic control extension (flags byte `control`, delay 10, transparent index 0) and the
    // descriptor of an image of w x h at (0, 0) with flags byte `flags` (its local table
    // follows).
    void image(int w, int h, uint8_t control, uint8_t flags)
    {
        f.insert(f.end(), {'!', 0xF9, 4, control, 10, 0, 0, 0});
        f.push_back(',');
        le16(0);
        le16(0);
        le16(w);
        le16(h);
        f.push_back(flags);
    }
    // An image's data of a few LZW codes at minimum code size m (codes of m + 1 bits that
    // stay so): the minimum code size byte, one sub-block with the codes packed least
    // significant bit first, the terminator.
    void data(int m, std::initializer_list<int> codes)
    {
        uint32_t acc = 0;
        int count = 0;
        std::vector<uint8_t> d;
        for (int c : codes) {
            acc |= uint32_t(c) << count;
            for (count += m + 1; count >= 8; count -= 8, acc >>= 8)
                d.push_back(uint8_t(acc));
        }
        if (count > 0)
            d.push_back(uint8_t(acc));
        f.push_back(uint8_t(m));
        f.push_back(uint8_t(d.size()));
        f.insert(f.end(), d.begin(), d.end());
        f.push_back(0);
    }
};

// A GIF of a w x h screen with a 16-colour global table and `frames` images, each declaring the
// whole screen and holding four dots of LZW data (the rest of it index 0): about 27 bytes a
// frame (5.5 KB for 200 frames of 1024 x 768 dots). The image at index `empty` (from 0), if
// any, declares 0 x 0 dots.
inline std::vector<uint8_t> gif_frames(int w, int h, int frames, int empty = -1)
{
    std::vector<uint8_t> f;
    GifWriter g{f};
    g.head(w, h, 0xF3);
    for (int i = 0; i < 16; ++i)
        f.insert(f.end(), {uint8_t(16 * i), uint8_t(255 - 16 * i), uint8_t(i)});
    for (int k = 0; k < frames; ++k) {
        g.image(k == empty ? 0 : w, k == empty ? 0 : h, uint8_t(k == 0 ? 8 : 0), 0);
        // Minimum code size 4: clear (16), dots 1, 2, 3, 4 (table entries 18..20 made on the
        // way, codes stay 5 bits), end (17).
        g.data(4, {16, 1, 2, 3, 4, 17});
    }
    f.push_back(';');
    return f;
}

// gif_frames(w, h, frames) cut inside the LZW data of image `image` (from 0), as a file whose
// copy was broken off: the images before it are whole, and the file must still be refused.
// (A file cut at a fraction of its bytes can end between two images, where it reads as a
// shorter animation without its trailer.)
inline std::vector<uint8_t> gif_frames_cut(int w, int h, int frames, int image)
{
    std::vector<uint8_t> f = gif_frames(w, h, frames);
    // 13 bytes of screen and 48 of table, then 25 an image: 8 of control extension, 10 of
    // descriptor, then its data (code size, sub-block length, 4 bytes, terminator).
    f.resize(61 + 25 * size_t(image) + 18 + 3);
    return f;
}

// A GIF of a w x h screen without a global table and `frames` images of fw x fh dots at
// (0, 0), each with a local table of `entries` colours of its own (2, 4, ..., 256; none of them
// black or shared with another image) and three dots of LZW data: a few hundred colours in
// a few kilobytes. The first image's entry 0 is transparent when `keyed`.
inline std::vector<uint8_t> gif_local_tables(int w, int h, int frames, int entries, int fw, int fh,
                                             bool keyed = false)
{
    std::vector<uint8_t> f;
    GifWriter g{f};
    g.head(w, h, 0);
    int bits = 1;
    while ((1 << bits) < entries)
        ++bits;
    for (int k = 0; k < frames; ++k) {
        g.image(fw, fh, uint8_t(k == 0 && keyed ? 1 : 0), uint8_t(0x80 | (bits - 1)));
        for (int i = 0; i < entries; ++i) {
            const int n = k * entries + i;
            f.insert(f.end(), {uint8_t(n), uint8_t(n >> 8), 200});
        }
        // Clear, dots 1, 0, 1, end.
        const int m = bits < 2 ? 2 : bits;
        g.data(m, {1 << m, 1, 0, 1, (1 << m) + 1});
    }
    f.push_back(';');
    return f;
}

}  // namespace hostile_lists
