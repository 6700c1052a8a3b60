#include "imaging/codecs/png_decode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/picture/dib.h"
#include "imaging/codecs/png_filter.h"
#include "imaging/codecs/png_inflate.h"

namespace {

void gamma_reset(PngState& st)
{
    for (int i = 0; i < 256; ++i)
        st.gamma[size_t(i)] = uint8_t(i);
    st.gamma_identity = true;
}

ImgStatus take_header(PngState& st, std::span<const uint8_t> d)
{
    // One header only, and a whole one: the fields below are read from it.
    if (st.have_header || d.size() < PNG_IHDR_LENGTH)
        return ImgError::HEADER;
    st.width = png_get_u32(d.data());
    st.height = png_get_u32(d.data() + 4);
    st.depth = d[8];
    st.colour_type = d[9];
    st.compression = d[10];
    st.filter = d[11];
    st.interlace = d[12];
    st.have_header = true;
    st.gamma_file = 0;
    if (st.compression != 0 || st.filter != 0 || st.interlace > 1)
        return ImgError::HEADER;
    if (!png_type_depth_allowed(st.colour_type, st.depth))
        return ImgError::HEADER;
    // The picture's bounds, checked before anything is allocated.
    // Held at 24 bits at the most (a palette picture at its depth).
    return img_limits_check(st.limits, st.width, st.height, st.colour_type == PNG_PALETTE ? 8 : 24);
}

ImgStatus take_transparency(PngState& st, std::span<const uint8_t> d)
{
    // Its meaning depends on the colour type, so it cannot come before the header.
    if (!st.have_header || d.size() > 256)
        return ImgError::HEADER;
    st.trns_length = uint32_t(d.size());
    switch (st.colour_type) {
    case PNG_GREY: {
        if (d.size() < 2)
            return ImgError::HEADER;
        unsigned level = unsigned(d[0]) << 8 | d[1];
        if (st.depth < 16 && level >= (1u << st.depth))
            return ImgError::HEADER;
        st.trns_grey = st.depth == 16 ? d[0] : d[1];
        break;
    }
    case PNG_RGB:
        if (d.size() < 6)
            return ImgError::HEADER;
        for (size_t c = 0; c < 3; ++c)
            st.trns_rgb[c] = st.depth == 16 ? d[2 * c] : d[2 * c + 1];
        break;
    case PNG_PALETTE:
        st.alpha.fill(255);
        std::copy(d.begin(), d.end(), st.alpha.begin());
        break;
    default:  // the alpha channel decides; only the length is kept
        break;
    }
    return {};
}

void take_gamma(PngState& st, std::span<const uint8_t> d)
{
    if (!st.gamma_switch || d.size() < 4)
        return;
    uint32_t g = png_get_u32(d.data());
    // 100000 is the identity; 0 describes no gamma at all and is ignored.
    if (g == 100000 || g == 0)
        return;
    st.gamma_file = g;
}

}  // namespace

void png_settle_gamma(PngState& st)
{
    gamma_reset(st);
    if (st.gamma_file == 0)
        return;
    double e = 1.0 / (double(st.gamma_file) / 100000.0);
    bool identity = true;
    for (int i = 0; i < 256; ++i) {
        double v = 255.0 * std::pow(double(i) / 255.0, e) + 0.5;
        st.gamma[size_t(i)] = uint8_t(int(v));
        identity = identity && st.gamma[size_t(i)] == i;
    }
    st.gamma_identity = identity;
}

ImgStatus png_take_chunk(PngState& st, const PngChunk& chunk)
{
    switch (chunk.type) {
    case PNG_IHDR: return take_header(st, chunk.data);
    case PNG_PLTE:
        if (chunk.data.size() > 3 * PNG_MAX_PALETTE)
            return ImgError::HEADER;
        std::copy(chunk.data.begin(), chunk.data.end(), st.palette.begin());
        st.palette_entries = uint32_t(chunk.data.size() / 3);
        return {};
    case PNG_TRNS: return take_transparency(st, chunk.data);
    case PNG_IDAT:
        if (st.have_header && !chunk.data.empty()) {
            st.idat.push_back(chunk.data);
        }
        return {};
    case PNG_GAMA: take_gamma(st, chunk.data); return {};
    default: return {};
    }
}

uint32_t png_adam7_count(uint32_t size, uint32_t start, uint32_t step)
{
    return start < size ? (size + step - start - 1) / step : 0;
}

namespace {

constexpr uint32_t ADAM7_X0[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr uint32_t ADAM7_Y0[7] = {0, 0, 4, 0, 2, 0, 1};
constexpr uint32_t ADAM7_DX[7] = {8, 8, 4, 4, 2, 2, 1};
constexpr uint32_t ADAM7_DY[7] = {8, 8, 8, 4, 4, 2, 2};

}  // namespace

uint64_t png_filtered_bytes(const PngState& st)
{
    if (!st.interlace)
        return uint64_t(st.height) * (st.row_bytes() + 1);
    uint64_t total = 0;
    for (int pass = 0; pass < 7; ++pass) {
        uint32_t cols = png_adam7_count(st.width, ADAM7_X0[pass], ADAM7_DX[pass]);
        uint32_t rows = png_adam7_count(st.height, ADAM7_Y0[pass], ADAM7_DY[pass]);
        if (cols > 0 && rows > 0)
            total += uint64_t(rows) * (png_row_bytes(st.colour_type, st.depth, cols) + 1);
    }
    return total;
}

uint64_t png_inflate_bound(uint64_t compressed)
{
    return 1032 * compressed + 258;
}

namespace {

// The room a decoder with one buffer of (R + 8) x (height + 1) bytes, minus a zero row,
// offers the inflated data; a stream longer than that is broken.
uint64_t inflate_capacity(const PngState& st)
{
    uint64_t r = st.row_bytes();
    return (r + 8) * (uint64_t(st.height) + 1) - r;
}

}  // namespace

PngDecoder::PngDecoder(const PngState& st, PngRowSink& sink)
    : st_(st), sink_(sink), inf_(st.idat, inflate_capacity(st)), unstaged_(png_filtered_bytes(st))
{
    constexpr uint64_t PIECE = uint64_t(64) << 10;
    staged_size_ = size_t(std::min(unstaged_, PIECE));
    const size_t row = size_t(st.row_bytes()) + 1;
    block_ = std::make_unique_for_overwrite<uint8_t[]>(staged_size_ + 2 * row);
    staged_ = block_.get();
    a_ = staged_ + staged_size_;
    b_ = a_ + row;
    prev_ = a_;
    cur_ = nullptr;
    rows_done_ = !next_pass();
}

// Moves to the next pass that holds pixels, with a row of zeros as the previous row.
bool PngDecoder::next_pass()
{
    // A plain image is one pass over the whole picture.
    for (++pass_; pass_ < (st_.interlace ? 7 : 1); ++pass_) {
        if (st_.interlace) {
            cols_ = png_adam7_count(st_.width, ADAM7_X0[pass_], ADAM7_DX[pass_]);
            rows_ = png_adam7_count(st_.height, ADAM7_Y0[pass_], ADAM7_DY[pass_]);
        } else {
            cols_ = st_.width;
            rows_ = st_.height;
        }
        if (cols_ > 0 && rows_ > 0) {
            rp_ = size_t(png_row_bytes(st_.colour_type, st_.depth, cols_));
            row_ = 0;
            // The row above the first is zeros.
            prev_ = a_;
            prev_staged_ = false;
            std::memset(prev_, 0, rp_ + 1);
            return true;
        }
    }
    pass_ = 7;
    return false;
}

// Makes the current row (its filter byte and rp_ bytes) ready at cur_. A row that lies whole
// in the staged bytes is used where it lies, unfiltered in place; one that spans two pieces
// is put together in a row buffer of its own. Before the next piece replaces the staged
// bytes, a previous row lying among them is moved to a row buffer.
PngInflate PngDecoder::fill_row()
{
    const size_t need = rp_ + 1;
    if (filled_ == 0) {
        if (staged_len_ - staged_pos_ >= need) {
            cur_ = staged_ + staged_pos_;
            cur_staged_ = true;
            staged_pos_ += need;
            filled_ = need;
            return PngInflate::Done;
        }
        cur_ = prev_ == a_ ? b_ : a_;
        cur_staged_ = false;
    }
    while (filled_ < need) {
        if (staged_pos_ == staged_len_) {
            if (staged_len_ == staged_want_) {
                if (prev_staged_) {
                    uint8_t* keep = cur_ == a_ ? b_ : a_;
                    std::memcpy(keep, prev_, need);
                    prev_ = keep;
                    prev_staged_ = false;
                }
                staged_pos_ = staged_len_ = 0;
                staged_want_ = size_t(std::min<uint64_t>(staged_size_, unstaged_));
                unstaged_ -= staged_want_;
            }
            PngInflate s = inf_.read(staged_, staged_want_, staged_len_);
            if (staged_pos_ == staged_len_)
                return s == PngInflate::Done ? PngInflate::Broken : s;
        }
        size_t take = std::min(need - filled_, staged_len_ - staged_pos_);
        std::memcpy(cur_ + filled_, staged_ + staged_pos_, take);
        filled_ += take;
        staged_pos_ += take;
    }
    return PngInflate::Done;
}

PngInflate PngDecoder::run()
{
    const int p = st_.pixel_bytes();
    while (!rows_done_) {
        PngInflate s = fill_row();
        if (s != PngInflate::Done)
            return s;
        filled_ = 0;
        // Two Paeth rows that follow each other in the staged bytes are undone together.
        const size_t need = rp_ + 1;
        uint8_t* next = nullptr;
        if (cur_[0] == PNG_FILTER_PAETH && row_ + 1 < rows_ && staged_len_ - staged_pos_ >= need &&
            staged_[staged_pos_] == PNG_FILTER_PAETH &&
            png_unfilter_paeth_pair(PngFilterCode::Fastest, prev_ + 1, cur_ + 1,
                                    staged_ + staged_pos_ + 1, rp_, p)) {
            next = staged_ + staged_pos_;
            staged_pos_ += need;
        } else {
            png_unfilter_row(prev_ + 1, cur_ + 1, rp_, p, cur_[0]);
        }
        if (!started_) {
            if (!sink_.start())
                return PngInflate::Broken;
            started_ = true;
        }
        deliver();
        if (next) {
            cur_ = next;
            cur_staged_ = true;
            deliver();
        }
    }
    return inf_.finish();
}

// Hands the unfiltered row at cur_ to the sink and moves on to the next row.
void PngDecoder::deliver()
{
    if (st_.interlace)
        sink_.pixels(ADAM7_Y0[pass_] + row_ * ADAM7_DY[pass_], ADAM7_X0[pass_], ADAM7_DX[pass_],
                     cols_, cur_ + 1);
    else
        sink_.pixels(row_, 0, 1, cols_, cur_ + 1);
    prev_ = cur_;
    prev_staged_ = cur_staged_;
    if (++row_ == rows_)
        rows_done_ = !next_pass();
}
