/*
 * Collects PNG chunks into a PngState and then turns the compressed data into unfiltered image
 * rows. The caller feeds chunks one by one through png_take_chunk, header first, and then calls
 * png_decode_rows, which inflates the data and hands rows to a sink from top to bottom. Interlaced
 * pictures are assembled whole in memory before the first row goes out. Rows keep the sample
 * format of the PNG: palette, transparency and gamma are stored in the state and not applied here.
 */
#include "imaging/png_decode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/dib.h"
#include "imaging/png_filter.h"
#include "imaging/png_inflate.h"

namespace {

void gamma_reset(PngState& st)
{
    for (int i = 0; i < 256; ++i)
        st.gamma[size_t(i)] = uint8_t(i);
    st.gamma_identity = true;
}

PngStep take_header(PngState& st, std::span<const uint8_t> d)
{
    // One header only, and a whole one: the fields below are read from it.
    if (st.have_header || d.size() < PNG_IHDR_LENGTH)
        return PngStep::Refused;
    st.width = png_get_u32(d.data());
    st.height = png_get_u32(d.data() + 4);
    st.depth = d[8];
    st.colour_type = d[9];
    st.compression = d[10];
    st.filter = d[11];
    st.interlace = d[12];
    // Set before the checks below, so it says that the fields were read, not that they were
    // accepted. A caller has to stop at Refused.
    st.have_header = true;
    // Any gamma taken before the header is dropped here.
    gamma_reset(st);
    if (st.compression != 0 || st.filter != 0 || st.interlace > 1)
        return PngStep::Refused;
    if (!png_type_depth_allowed(st.colour_type, st.depth))
        return PngStep::Refused;
    // The picture's bounds, checked before anything is allocated.
    if (st.width == 0 || st.height == 0 || st.width > uint32_t(DIB_MAX_DIMENSION) ||
        st.height > uint32_t(DIB_MAX_DIMENSION) || uint64_t(st.width) * st.height > DIB_MAX_PIXELS)
        return PngStep::Refused;
    return PngStep::More;
}

PngStep take_transparency(PngState& st, std::span<const uint8_t> d)
{
    // Its meaning depends on the colour type, so it cannot come before the header.
    if (!st.have_header || d.size() > 256)
        return PngStep::Refused;
    st.trns_length = uint32_t(d.size());
    switch (st.colour_type) {
    case PNG_GREY: {
        if (d.size() < 2)
            return PngStep::Refused;
        unsigned level = unsigned(d[0]) << 8 | d[1];
        // The level must be one the depth can express: at depth 4 the largest is 15, and 16 is
        // refused.
        if (st.depth < 16 && level >= (1u << st.depth))
            return PngStep::Refused;
        // Transparent levels are kept as one byte: the high byte at depth 16, so 0x1234 becomes
        // 0x12, otherwise the low byte, which holds the sample.
        st.trns_grey = st.depth == 16 ? d[0] : d[1];
        break;
    }
    case PNG_RGB:
        if (d.size() < 6)
            return PngStep::Refused;
        for (size_t c = 0; c < 3; ++c)
            st.trns_rgb[c] = st.depth == 16 ? d[2 * c] : d[2 * c + 1];
        break;
    case PNG_PALETTE:
        // The chunk may list fewer entries than the palette has, and those it leaves out are
        // opaque. The filling must therefore come before the copy.
        st.alpha.fill(255);
        std::copy(d.begin(), d.end(), st.alpha.begin());
        break;
    default: // the alpha channel decides; only the length is kept
        break;
    }
    return PngStep::More;
}

void take_gamma(PngState& st, std::span<const uint8_t> d)
{
    if (!st.gamma_switch || d.size() < 4)
        return;
    uint32_t g = png_get_u32(d.data());
    // 100000 is the identity; 0 describes no gamma at all and is ignored.
    if (g == 100000 || g == 0)
        return;
    // A stored 50000 means 0.5 and gives the exponent 2: level 128 becomes 64.25 and rounds to 64.
    // A gamma close to 1 can leave every level unchanged, which the flag then records.
    double e = 1.0 / (double(g) / 100000.0);
    bool identity = true;
    for (int i = 0; i < 256; ++i) {
        double v = 255.0 * std::pow(double(i) / 255.0, e) + 0.5;
        st.gamma[size_t(i)] = uint8_t(int(v));
        identity = identity && st.gamma[size_t(i)] == i;
    }
    st.gamma_identity = identity;
}

} // namespace

PngStep png_take_chunk(PngState& st, const PngChunk& chunk)
{
    switch (chunk.type) {
    case PNG_IHDR:
        return take_header(st, chunk.data);
    case PNG_PLTE:
        if (chunk.data.size() > 3 * PNG_MAX_PALETTE)
            return PngStep::Refused;
        std::copy(chunk.data.begin(), chunk.data.end(), st.palette.begin());
        // A remainder is not counted: 10 bytes make 3 entries.
        st.palette_entries = uint32_t(chunk.data.size() / 3);
        return PngStep::More;
    case PNG_TRNS:
        return take_transparency(st, chunk.data);
    case PNG_IDAT:
        // Image data ahead of the header is skipped, not refused.
        if (st.have_header) {
            st.idat.push_back(chunk.data);
            st.idat_length += chunk.data.size();
        }
        return PngStep::More;
    case PNG_GAMA:
        take_gamma(st, chunk.data);
        return PngStep::More;
    default:
        return PngStep::More;
    }
}

uint32_t png_adam7_count(uint32_t size, uint32_t start, uint32_t step)
{
    // Rounds (size - start) / step up. For width 13, start 4 and step 8 that is 2, columns 4 and
    // 12. The test in front keeps the unsigned subtraction from wrapping.
    return start < size ? (size + step - start - 1) / step : 0;
}

namespace {

constexpr uint32_t ADAM7_X0[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr uint32_t ADAM7_Y0[7] = {0, 0, 4, 0, 2, 0, 1};
constexpr uint32_t ADAM7_DX[7] = {8, 8, 4, 4, 2, 2, 1};
constexpr uint32_t ADAM7_DY[7] = {8, 8, 8, 4, 4, 2, 2};

bool decode_plain(const PngState& st, PngInflater& inf, PngRowSink& sink)
{
    size_t r = size_t(st.row_bytes());
    // Each row is led by its filter byte, hence r + 1. The zeroed buffer serves as the row above
    // the first one.
    std::vector<uint8_t> a(r + 1, 0), b(r + 1, 0);
    uint8_t* prev = a.data();
    uint8_t* cur = b.data();
    for (uint32_t y = 0; y < st.height; ++y) {
        if (!inf.read(cur, r + 1))
            return false;
        png_unfilter_row(prev + 1, cur + 1, r, st.pixel_bytes(), cur[0]);
        sink.row(y, cur + 1);
        std::swap(prev, cur);
    }
    // The sink has had every row by now, so a false result can follow complete output.
    return inf.finish();
}

// Places the pixels of one unfiltered pass row into the image row.
void scatter(const PngState& st, const uint8_t* src, uint32_t cols, uint32_t x0, uint32_t dx, uint8_t* dst)
{
    if (st.depth >= 8) {
        size_t p = size_t(st.pixel_bytes());
        for (uint32_t k = 0; k < cols; ++k)
            std::memcpy(dst + size_t(x0 + k * dx) * p, src + size_t(k) * p, p);
        return;
    }
    // Depths 1, 2 and 4: one sample per pixel, most significant bits first.
    unsigned d = unsigned(st.depth);
    unsigned mask = (1u << d) - 1;
    for (uint32_t k = 0; k < cols; ++k) {
        size_t sbit = size_t(k) * d;
        unsigned v = (src[sbit >> 3] >> (8 - d - (sbit & 7))) & mask;
        size_t dbit = size_t(x0 + k * dx) * d;
        // The OR needs a destination that starts at zero and gets each pixel once. At depth 2,
        // pixel 11 begins at bit 22: byte 2, shift 0.
        dst[dbit >> 3] = uint8_t(dst[dbit >> 3] | v << (8 - d - (dbit & 7)));
    }
}

bool decode_adam7(const PngState& st, PngInflater& inf, PngRowSink& sink)
{
    size_t r = size_t(st.row_bytes());
    std::vector<uint8_t> image(r * st.height, 0);
    std::vector<uint8_t> a, b;
    for (int pass = 0; pass < 7; ++pass) {
        uint32_t cols = png_adam7_count(st.width, ADAM7_X0[pass], ADAM7_DX[pass]);
        uint32_t rows = png_adam7_count(st.height, ADAM7_Y0[pass], ADAM7_DY[pass]);
        // An empty pass has no bytes in the stream, not even filter bytes, so reading for it would
        // misplace all that follows. Pictures up to 4 wide have no second pass.
        if (cols == 0 || rows == 0)
            continue;
        size_t rp = size_t(png_row_bytes(st.colour_type, st.depth, cols));
        // Each pass is filtered like a picture of its own, so its first row needs a zero row above
        // it.
        a.assign(rp + 1, 0);
        b.assign(rp + 1, 0);
        uint8_t* prev = a.data();
        uint8_t* cur = b.data();
        for (uint32_t j = 0; j < rows; ++j) {
            if (!inf.read(cur, rp + 1))
                return false;
            png_unfilter_row(prev + 1, cur + 1, rp, st.pixel_bytes(), cur[0]);
            uint32_t y = ADAM7_Y0[pass] + j * ADAM7_DY[pass];
            scatter(st, cur + 1, cols, ADAM7_X0[pass], ADAM7_DX[pass], image.data() + size_t(y) * r);
            std::swap(prev, cur);
        }
    }
    // Unlike the plain path, the sink sees nothing until the whole stream has proved good.
    if (!inf.finish())
        return false;
    for (uint32_t y = 0; y < st.height; ++y)
        sink.row(y, image.data() + size_t(y) * r);
    return true;
}

} // namespace

bool png_decode_rows(const PngState& st, PngRowSink& sink)
{
    if (!st.have_header || st.idat.empty())
        return false;
    uint64_t r = st.row_bytes();
    // The room a decoder with one buffer of (R + 8) x (height + 1) bytes, minus a zero row,
    // offers the inflated data; a stream longer than that is broken.
    uint64_t capacity = (r + 8) * (uint64_t(st.height) + 1) - r;
    PngInflater inf(st.idat, capacity);
    return st.interlace ? decode_adam7(st, inf, sink) : decode_plain(st, inf, sink);
}
