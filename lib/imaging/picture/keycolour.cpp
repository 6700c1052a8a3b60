#include <algorithm>
#include <new>
#include <vector>

#include "imaging/picture/dib_alloc.h"
#include "imaging/picture/list_rows.h"
#include "imaging/picture/palette_rows.h"

namespace {

// The candidate key colours: a start and a step per channel (modulo 256). Both sequences
// repeat after 32 steps.
struct KeySequence {
    uint8_t r, g, b;
    int dr, dg, db;
};

constexpr KeySequence STANDARD_KEYS{168, 248, 88, -56, -24, 8};
constexpr KeySequence FROM_BLACK_KEYS{0, 0, 0, 56, 24, 8};
constexpr int KEY_SEQUENCE_LENGTH = 32;

const KeySequence& sequence_of(KeySearch search)
{
    return search == KeySearch::FromBlack ? FROM_BLACK_KEYS : STANDARD_KEYS;
}

// The first candidate of the sequence that `taken` does not claim, into out; false when all
// of them are taken.
template <typename Taken>
bool first_free_candidate(const KeySequence& seq, BgrTriple& out, Taken taken)
{
    uint8_t r = seq.r, g = seq.g, b = seq.b;
    for (int step = 0; step < KEY_SEQUENCE_LENGTH; ++step) {
        const uint16_t v = rgb565_pack(r, g, b);
        if (!taken(v)) {
            out = rgb565_expand(v);
            return true;
        }
        r = uint8_t(r + seq.dr);
        g = uint8_t(g + seq.dg);
        b = uint8_t(b + seq.db);
    }
    return false;
}

}  // namespace

void dib_replace_colour(DibImage& dib, BgrTriple from, BgrTriple to)
{
    if (dib.empty())
        return;
    const int bpp = dib.bpp();
    if (bpp <= 8) {
        const uint32_t n = dib_table_entries(dib);
        for (uint32_t i = 0; i < n; ++i) {
            if (dib_palette_entry(dib, i) == from)
                dib_set_palette_entry(dib, i, to);
        }
    } else if (bpp == 16) {
        const uint16_t f = rgb565_pack(from), t = rgb565_pack(to);
        for (int r = 0; r < dib.height(); ++r) {
            uint8_t* p = dib.storage_row(r);
            for (int32_t x = 0; x < dib.width(); ++x, p += 2) {
                if (get_le16(p) == f)
                    put_le16(p, t);
            }
        }
    } else if (bpp == 24) {
        for (int r = 0; r < dib.height(); ++r) {
            uint8_t* p = dib.storage_row(r);
            for (int32_t x = 0; x < dib.width(); ++x, p += 3) {
                if (p[0] == from.b && p[1] == from.g && p[2] == from.r) {
                    p[0] = to.b;
                    p[1] = to.g;
                    p[2] = to.r;
                }
            }
        }
    }
}

void dib_replace_colour_ref(DibImage& dib, ColorRef from, ColorRef to)
{
    dib_replace_colour(dib, bgr_of(from), bgr_of(to));
}

namespace {

// The first candidate of the search that no RGB565 value marked by `mark` claims, else the
// first free RGB565 colour.
template <typename Mark> ImgStatus key_among_unmarked(KeySearch search, BgrTriple& out, Mark mark)
{
    // One byte per RGB565 value: plain stores, no read-modify-write from pixel to pixel.
    std::vector<uint8_t> used;
    try {
        used.assign(65536, 0);
    } catch (const std::bad_alloc&) {
        return ImgError::NO_MEMORY;
    }
    if (ImgStatus s = mark(used.data()); !s)
        return s;
    const uint8_t* u = used.data();
    auto taken = [u](uint32_t v) { return u[v] != 0; };
    if (first_free_candidate(sequence_of(search), out, taken))
        return {};
    // Every candidate is taken: the first free RGB565 colour, if any.
    for (uint32_t v = 0; v < 65536; ++v) {
        if (!taken(v)) {
            out = rgb565_expand(uint16_t(v));
            return {};
        }
    }
    return ImgError::NO_KEY_COLOUR;
}

}  // namespace

ImgStatus rows_free_key_colour(const BgrRows& rows, BgrTriple& out, KeySearch search)
{
    return key_among_unmarked(search, out, [&rows](uint8_t* used) -> ImgStatus {
        std::vector<uint8_t> scratch;
        try {
            scratch.resize(3 * size_t(rows.width()));
        } catch (const std::bad_alloc&) {
            return ImgError::NO_MEMORY;
        }
        for (int r = 0; r < rows.height(); ++r) {
            const uint8_t* p = rows.row(r, scratch.data());
            for (int32_t x = 0; x < rows.width(); ++x, p += 3)
                used[rgb565_pack(p[2], p[1], p[0])] = 1;
        }
        return {};
    });
}

ImgStatus used_free_key_colour(const std::vector<uint8_t>& used, BgrTriple& out, KeySearch search)
{
    return key_among_unmarked(search, out, [&used](uint8_t* mark) -> ImgStatus {
        std::copy_n(used.begin(), std::min<size_t>(used.size(), 65536), mark);
        return {};
    });
}

ImgStatus dib_free_key_colour(const DibImage& dib, BgrTriple& out, KeySearch search)
{
    if (dib.empty())
        return ImgError::NO_PICTURE;
    const int bpp = dib.bpp();
    if (bpp == 1)
        return ImgError::WRONG_PICTURE;
    if (bpp == 16 || bpp == 24)
        return rows_free_key_colour(DibRows(dib, false), out, search);
    // A colour table holds at most 256 colours: the candidates are looked up in it, and only
    // when all of them are taken is the table of every RGB565 value made. A 32-bit picture
    // gives no values, so its result is the first candidate.
    const uint32_t n = bpp <= 8 ? dib_table_entries(dib) : 0;
    uint16_t table[256];
    for (uint32_t i = 0; i < n; ++i)
        table[i] = rgb565_pack(dib_palette_entry(dib, i));
    if (first_free_candidate(sequence_of(search), out, [&](uint16_t v) {
            return std::find(table, table + n, v) != table + n;
        }))
        return {};
    return key_among_unmarked(search, out, [&](uint8_t* used) -> ImgStatus {
        for (uint32_t i = 0; i < n; ++i)
            used[table[i]] = 1;
        return {};
    });
}

BgrTriple dib_first_key_candidate(KeySearch search)
{
    const KeySequence& seq = sequence_of(search);
    return rgb565_expand(rgb565_pack(seq.r, seq.g, seq.b));
}

ImgStatus imglist_free_key_colour(const ImageList& list, BgrTriple& out, KeySearch search)
{
    const ListRows rows(list);
    if (ImgStatus s = rows.status(); !s)
        return s;
    return rows_free_key_colour(rows, out, search);
}
