#include "imaging/picture/resize.h"

#include <algorithm>
#include <array>
#include <vector>

#include "geometry_internal.h"
#include "imaging/picture/depth.h"

namespace {

// Nearest-neighbour copy of src into the cleared dst of another size, same depth.
void resize_nearest(const DibImage& src, DibImage& dst)
{
    const int32_t w = src.width(), h = src.height(), nw = dst.width(), nh = dst.height();
    std::vector<int32_t> column(static_cast<size_t>(nw));
    for (int32_t t = 0; t < nw; ++t)
        column[size_t(t)] = int32_t(int64_t(t) * w / nw);
    const int bpp = src.bpp();
    for (int32_t l = 0; l < nh; ++l) {
        const int32_t sr = int32_t(int64_t(l) * h / nh);
        const uint8_t* in = src.storage_row(sr);
        uint8_t* out = dst.storage_row(l);
        switch (bpp) {
        case 8:
            for (int32_t t = 0; t < nw; ++t)
                out[t] = in[column[size_t(t)]];
            break;
        case 16:
            for (int32_t t = 0; t < nw; ++t)
                std::memcpy(out + 2 * size_t(t), in + 2 * size_t(column[size_t(t)]), 2);
            break;
        case 24:
            for (int32_t t = 0; t < nw; ++t) {
                const uint8_t* p = in + 3 * size_t(column[size_t(t)]);
                uint8_t* o = out + 3 * size_t(t);
                o[0] = p[0];
                o[1] = p[1];
                o[2] = p[2];
            }
            break;
        default:
            for (int32_t t = 0; t < nw; ++t)
                geom_copy_pixel(src, column[size_t(t)], sr, dst, t, l);
        }
    }
}

// The weights of one axis of the area-average scaler. Destination pixel i covers the source
// interval [i * n / m, (i + 1) * n / m); source pixel k weighs its overlap with that interval.
// The weights are kept in units of 1 / 2^14 of the whole and made to add up to exactly 2^14
// (the rounding rest goes to the largest weight), so a uniform colour stays exactly uniform.
constexpr int WEIGHT_BITS = 14;
constexpr uint32_t WEIGHT_ONE = 1u << WEIGHT_BITS;

struct AxisWeights {
    std::vector<int32_t> start;   // first source pixel of destination pixel i
    std::vector<int32_t> count;   // how many source pixels it covers
    std::vector<int32_t> offset;  // where its weights begin in `weight`
    std::vector<uint32_t> weight;
};

AxisWeights axis_weights(int32_t n, int32_t m)
{
    AxisWeights a;
    a.start.resize(size_t(m));
    a.count.resize(size_t(m));
    a.offset.resize(size_t(m));
    for (int32_t i = 0; i < m; ++i) {
        const int64_t lo = int64_t(i) * n, hi = lo + n;  // in units of 1/m of a source pixel
        const int32_t k0 = int32_t(lo / m), k1 = int32_t((hi - 1) / m);
        a.start[size_t(i)] = k0;
        a.count[size_t(i)] = k1 - k0 + 1;
        a.offset[size_t(i)] = int32_t(a.weight.size());
        uint32_t sum = 0, most = 0;
        size_t largest = a.weight.size();
        for (int32_t k = k0; k <= k1; ++k) {
            const int64_t s = std::max<int64_t>(lo, int64_t(k) * m),
                          e = std::min<int64_t>(hi, int64_t(k + 1) * m);
            const uint32_t w = uint32_t((e - s) * WEIGHT_ONE / n);
            if (w > most) {
                most = w;
                largest = a.weight.size();
            }
            a.weight.push_back(w);
            sum += w;
        }
        a.weight[largest] += WEIGHT_ONE - sum;
    }
    return a;
}

// Area-average scaling of a 24-bit picture into the 24-bit dst (another size). The horizontal
// pass keeps 8 fraction bits; the vertical pass rounds to the nearest byte. Source rows are
// reduced horizontally once each, into a ring that holds only the rows one destination row
// needs (destination rows take ever later source rows), so the work memory stays a few rows.
void scale_area(const DibImage& src, DibImage& dst)
{
    const int32_t nw = dst.width(), nh = dst.height();
    const AxisWeights ax = axis_weights(src.width(), nw), ay = axis_weights(src.height(), nh);
    const size_t row_values = size_t(nw) * 3;
    const size_t ring = size_t(*std::max_element(ay.count.begin(), ay.count.end()));
    std::vector<uint16_t> rows(ring * row_values);
    constexpr int H_SHIFT = WEIGHT_BITS - 8;
    auto reduce_row = [&](int32_t r) {
        const uint8_t* in = src.storage_row(r);
        uint16_t* o = rows.data() + size_t(r) % ring * row_values;
        for (int32_t i = 0; i < nw; ++i, o += 3) {
            const uint8_t* p = in + 3 * size_t(ax.start[size_t(i)]);
            const uint32_t* wt = ax.weight.data() + ax.offset[size_t(i)];
            uint32_t s0 = 0, s1 = 0, s2 = 0;
            for (int32_t k = 0; k < ax.count[size_t(i)]; ++k, p += 3) {
                s0 += wt[k] * p[0];
                s1 += wt[k] * p[1];
                s2 += wt[k] * p[2];
            }
            o[0] = uint16_t((s0 + (1u << (H_SHIFT - 1))) >> H_SHIFT);
            o[1] = uint16_t((s1 + (1u << (H_SHIFT - 1))) >> H_SHIFT);
            o[2] = uint16_t((s2 + (1u << (H_SHIFT - 1))) >> H_SHIFT);
        }
    };
    constexpr int V_SHIFT = WEIGHT_BITS + 8;
    std::vector<uint32_t> acc(row_values);
    int32_t reduced = 0;  // source rows below this one are (or were) in the ring
    for (int32_t l = 0; l < nh; ++l) {
        const int32_t first = ay.start[size_t(l)], end = first + ay.count[size_t(l)];
        for (int32_t r = std::max(reduced, first); r < end; ++r)
            reduce_row(r);
        reduced = std::max(reduced, end);
        std::fill(acc.begin(), acc.end(), 0u);
        const uint32_t* wt = ay.weight.data() + ay.offset[size_t(l)];
        for (int32_t k = 0; k < ay.count[size_t(l)]; ++k) {
            const uint16_t* p = rows.data() + size_t(first + k) % ring * row_values;
            const uint32_t wk = wt[k];
            for (size_t q = 0; q < row_values; ++q)
                acc[q] += wk * p[q];
        }
        uint8_t* out = dst.storage_row(l);
        for (size_t q = 0; q < row_values; ++q)
            out[q] = uint8_t((acc[q] + (1u << (V_SHIFT - 1))) >> V_SHIFT);
    }
}

// src scaled into a new picture `out` of the target size: nearest neighbour (same depth), or
// area-averaged (24 bits; other depths through a 24-bit copy).
ImgStatus resize_into(const DibImage& src, int32_t a, int32_t b, int fit, DibImage& out)
{
    int32_t nw, nh;
    if (src.empty())
        return ImgError::NO_PICTURE;
    if (!geom_target_size(src.width(), src.height(), a, b, fit, nw, nh))
        return ImgError::WRONG_PICTURE;
    if (ImgStatus s = dib_alloc_like(src, nw, nh, out); !s)
        return s;
    resize_nearest(src, out);
    return {};
}

ImgStatus gdi_scale_into(const DibImage& src, int32_t a, int32_t b, int fit, DibImage& out)
{
    int32_t nw, nh;
    if (src.empty())
        return ImgError::NO_PICTURE;
    if (!geom_target_size(src.width(), src.height(), a, b, fit, nw, nh))
        return ImgError::WRONG_PICTURE;
    DibImage converted;
    const DibImage* from = &src;
    if (src.bpp() != 24) {
        if (ImgStatus s = dib_duplicate(src, converted); !s)
            return s;
        if (ImgStatus s = dib_to_24(converted); !s)
            return s;
        from = &converted;
    }
    if (ImgStatus s = dib_alloc_like(*from, nw, nh, out); !s)
        return s;
    scale_area(*from, out);
    return {};
}

}  // namespace

ImgStatus dib_resize(DibImage& dib, int32_t a, int32_t b, int fit)
{
    DibImage fresh;
    if (ImgStatus s = resize_into(dib, a, b, fit, fresh); !s)
        return s;
    dib = std::move(fresh);
    return {};
}

ImgStatus dib_gdi_scale(DibImage& dib, int32_t a, int32_t b, int fit)
{
    DibImage fresh;
    if (ImgStatus s = gdi_scale_into(dib, a, b, fit, fresh); !s)
        return s;
    dib = std::move(fresh);
    return {};
}

ImgStatus dib_scale(DibImage& dib, int32_t a, int32_t b, int fit, const BgrTriple* key)
{
    if (dib.empty())
        return ImgError::NO_PICTURE;
    if (dib.bpp() <= 8)
        return dib_resize(dib, a, b, fit);
    const bool was16 = dib.bpp() == 16;
    // Both scaled pictures are made from the picture itself (no full-size copy of it), and the
    // picture is replaced only at the end, so a failure leaves it as it was.
    DibImage work, mask;
    if (key) {
        if (ImgStatus s = resize_into(dib, a, b, fit, mask); !s)
            return s;
    }
    if (ImgStatus s = gdi_scale_into(dib, a, b, fit, work); !s)
        return s;
    if (key)
        (void)dib_apply_key(work, mask, colorref_of(*key), 3);
    if (was16) {
        if (ImgStatus s = dib_to_16(work, 1, key); !s)
            return s;
    }
    dib = std::move(work);
    return {};
}

ImgStatus imglist_shrink_to(ImageList& list, int32_t a, int32_t b, int fit)
{
    const int end = std::min<int>(int(list.first) + int(list.count), IMGLIST_SLOTS);
    // Every resized image is made before any is replaced, so a failure changes nothing.
    std::array<DibImage, IMGLIST_SLOTS> resized;
    for (int s = list.first; s < end; ++s) {
        const DibImage& d = list.images[s];
        if (d.empty() || (d.width() <= a && d.height() <= b))
            continue;
        if (ImgStatus r = dib_duplicate(d, resized[s]); !r)
            return r;
        if (ImgStatus r = dib_resize(resized[s], a, b, fit); !r)
            return r;
    }
    for (int s = list.first; s < end; ++s)
        if (!resized[s].empty())
            list.images[s] = std::move(resized[s]);
    return {};
}
