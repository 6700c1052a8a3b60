// What the JPEG benchmarks share: photo-like pictures, files written by libjpeg-turbo, and
// libjpeg-turbo's own API doing our reader's job, the yardstick ours is held to.
#pragma once

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "imaging/picture/dib.h"

namespace jpeg_peer {

// A photo-like 24-bit picture: smooth shading with some grain.
inline DibImage photo(int w, int h)
{
    DibImage d;
    if (!dib_alloc(d, w, h, 24, 0))
        std::abort();
    std::mt19937 rng(1);
    std::normal_distribution<double> grain(0.0, 3.0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double u = x / double(w), v = y / double(h);
            const double sky = 0.5 + 0.5 * std::sin(6.0 * u + 2.0 * std::cos(5.0 * v));
            const double hill = 0.5 + 0.5 * std::cos(9.0 * u * v + 3.0 * v);
            const double c[3] = {230 - 150 * v * hill, 120 + 90 * hill * sky,
                                 200 * sky + 40 * hill};
            uint8_t* p = d.row(y) + 3 * x;
            for (int k = 0; k < 3; ++k)
                p[k] = uint8_t(std::clamp(c[k] + grain(rng), 0.0, 255.0));
        }
    return d;
}

// A picture written by libjpeg-turbo as colour (2 x 2 chroma) or grey, baseline or
// progressive, at quality 90 unless told: what cameras and other programs give. As a peer of
// our writer it also hands over the bytes in a vector of their own.
inline std::vector<uint8_t> file_of(const DibImage& dib, bool grey, bool progressive,
                                    int quality = 90)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(dib.width());
    cinfo.image_height = JDIMENSION(dib.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (grey)
        jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(dib.row(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// The sample files, by class: colour baseline (some large), progressive, grey, and many
// small ones. Each class mixes widths whose rows need no padding with widths whose rows do
// (1 to 3 bytes), as files from cameras and screenshots come.
struct Sample {
    std::string name;  // class/number_size: "1_baseline/00_1600x1200"
    int w, h;
    bool grey, progressive;
};

inline std::vector<Sample> samples()
{
    std::vector<Sample> out;
    auto add = [&out](const char* cls, int w, int h, bool grey, bool progressive) {
        const std::size_t n = out.size();
        const std::string number = {char('0' + n / 10 % 10), char('0' + n % 10)};
        out.push_back(
            {std::string(cls) + "/" + number + "_" + std::to_string(w) + "x" + std::to_string(h), w,
             h, grey, progressive});
    };
    for (auto [w, h] : {std::pair{1600, 1200}, {1597, 1199}, {1366, 768}})
        add("1_baseline", w, h, false, false);
    for (auto [w, h] : {std::pair{4000, 3000}, {4001, 2999}})
        add("2_large", w, h, false, false);
    for (auto [w, h] : {std::pair{1600, 1200}, {1597, 1199}})
        add("3_progressive", w, h, false, true);
    for (auto [w, h] : {std::pair{1600, 1200}, {1597, 1199}})
        add("4_grey", w, h, true, false);
    for (int i = 0; i < 32; ++i)
        add("5_small", 47 + 23 * (i % 6), 31 + 17 * (i % 5), i % 4 == 3, i % 3 == 2);
    return out;
}

// The class of a sample: its name up to the slash.
inline std::string class_of(const Sample& s)
{
    return s.name.substr(0, s.name.find('/'));
}

// A block freed with std::free.
struct FreeBlock {
    void operator()(uint8_t* p) const { std::free(p); }
};
using Block = std::unique_ptr<uint8_t, FreeBlock>;

// libjpeg-turbo decoding a file as a program using it directly would to get what our reader
// gives: blue, green, red rows, bottom-up and padded to 4 bytes behind a 40-byte header, in a
// fresh block it does not clear first (the padding is left as it comes). The library's
// defaults otherwise: the same DCT, upsampling and colour conversion our reader uses.
// `picture` false gives the ceiling instead: unpadded rows, top row first, no header.
inline Block decode(const std::vector<uint8_t>& file, bool picture = true)
{
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), file.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    const unsigned h = cinfo.output_height;
    const size_t row_bytes = size_t(cinfo.output_width) * 3;
    const size_t stride = picture ? (row_bytes + 3) & ~size_t(3) : row_bytes;
    const size_t header = picture ? 40 : 0;
    Block block(static_cast<uint8_t*>(std::malloc(stride * h + header)));
    if (!block)
        std::abort();
    uint8_t* out = block.get() + header;
    while (cinfo.output_scanline < h) {
        JSAMPROW rows[16];
        const unsigned n = std::min(16u, h - cinfo.output_scanline);
        for (unsigned i = 0; i < n; ++i) {
            const unsigned y = cinfo.output_scanline + i;
            rows[i] = out + (picture ? h - 1 - y : y) * stride;
        }
        jpeg_read_scanlines(&cinfo, rows, n);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return block;
}

}  // namespace jpeg_peer
