#include "imaging/picture/list_merge.h"

#include <algorithm>
#include <unordered_set>

#include "imaging/picture/bgr_rows.h"
#include "imaging/picture/depth_rows.h"
#include "imaging/picture/dib_alloc.h"
#include "imaging/picture/imglist_ops.h"
#include "imaging/picture/list_rows.h"
#include "imaging/picture/palette_rows.h"

namespace {

// One colour more than a table holds: past it every picture of the list takes 24 bits.
constexpr size_t COLOURS_COUNTED = 257;

uint32_t key_of(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

BgrTriple triple_of(uint32_t k)
{
    return BgrTriple{uint8_t(k), uint8_t(k >> 8), uint8_t(k >> 16)};
}

// Colours in the order met, each once, up to COLOURS_COUNTED.
class Met {
public:
    explicit Met(std::vector<uint32_t>& out) : out_(out) {}
    // False once the count is reached.
    bool add(uint32_t k)
    {
        if (out_.size() < COLOURS_COUNTED && seen_.insert(k).second)
            out_.push_back(k);
        return out_.size() < COLOURS_COUNTED;
    }

private:
    std::vector<uint32_t>& out_;
    std::unordered_set<uint32_t> seen_;
};

bool same_colour(const uint8_t* p, BgrTriple c)
{
    return p[0] == c.b && p[1] == c.g && p[2] == c.r;
}

// The colours of d (its pixels of colour `key`, when given, as KEY), marking in `used` the
// RGB565 values of the others.
ListMerge::Colours colours_of(const DibImage& d, const BgrTriple* key, std::vector<uint8_t>& used)
{
    ListMerge::Colours c;
    c.width = d.width();
    c.has_key = key != nullptr;
    if (key)
        c.key = *key;
    const BgrTriple k = key_in_picture(d, c.key);
    std::vector<uint8_t> row(3 * size_t(d.width()));
    Met bottom(c.bottom), all(c.all);
    bool counting = true;
    for (int r = 0; r < d.height(); ++r) {
        dib_row_to_bgr(d, r, row.data(), false);
        uint32_t last = 0xFFFFFFFF;
        for (int32_t x = 0; x < d.width(); ++x) {
            const uint8_t* p = &row[3 * size_t(x)];
            uint32_t v = key_of(p);
            if (v == last)
                continue;
            last = v;
            if (key && same_colour(p, k)) {
                v = ListMerge::Colours::KEY;
                c.keyed = true;
            } else {
                used[rgb565_pack(p[2], p[1], p[0])] = 1;
            }
            if (r == 0)
                bottom.add(v);
            // The bottom row's colours are all's first ones: both are full together there.
            if (counting)
                counting = all.add(v);
        }
    }
    return c;
}

// The rows of a picture with its key-coloured pixels in another colour.
class KeyedRows final : public BgrRows {
public:
    KeyedRows(const DibImage& d, const ListMerge::Colours& c, BgrTriple to)
        : d_(d), replace_(c.has_key), from_(key_in_picture(d, c.key)), to_(to)
    {
        width_ = d.width();
        height_ = d.height();
    }
    const uint8_t* row(int r, uint8_t* scratch) const override
    {
        dib_row_to_bgr(d_, r, scratch, false);
        if (replace_)
            bgr_row_replace(scratch, width_, from_, to_);
        return scratch;
    }

private:
    const DibImage& d_;
    bool replace_;
    BgrTriple from_, to_;
};

int list_end(const ImageList& list)
{
    return std::min<int>(int(list.first) + int(list.count), IMGLIST_SLOTS);
}

}  // namespace

ListMerge::ListMerge(ImageList& list) : list_(list), used_(65536, 0) {}

bool ListMerge::same_palette(const ImageList& more) const
{
    if (!pending_)
        return imglist_same_palette(list_, more) != 0;
    // The list's first picture would have the depth and table below.
    const bool keys_agree = (!list_.transparent && !more.transparent) ||
                            (list_.transparent == more.transparent && list_.key == more.key);
    const DibImage& a = list_.images[list_.first];
    const DibImage& b = more.images[more.first];
    if (!keys_agree || a.empty() || b.empty() || b.bpp() != depth_)
        return false;
    if (depth_ != 4 && depth_ != 8)
        return true;
    if (b.colours != table_.size())
        return false;
    for (uint32_t i = 0; i < b.colours; ++i)
        if (!(dib_palette_entry(b, i) == table_[i]))
            return false;
    return true;
}

void ListMerge::merge(const std::vector<const Colours*>& pictures, uint32_t key)
{
    // The pictures laid one above the other as wide as the widest: beside a narrower one the
    // rows are black, met after its bottom row.
    int32_t width = 0;
    for (const Colours* p : pictures)
        width = std::max(width, p->width);
    std::vector<uint32_t> met;
    Met table(met);
    auto take = [&table, key](const std::vector<uint32_t>& colours) {
        return std::all_of(colours.begin(), colours.end(), [&table, key](uint32_t k) {
            return table.add(k == Colours::KEY ? key : k);
        });
    };
    for (const Colours* p : pictures) {
        if (p->width < width && !(take(p->bottom) && table.add(0)))
            break;
        if (!take(p->all))
            break;
    }
    const size_t n = met.size();
    depth_ = n > 256 ? 24 : n <= 2 ? 1 : n <= 16 ? 4 : 8;
    table_.clear();
    if (depth_ != 24)
        std::transform(met.begin(), met.end(), std::back_inserter(table_), triple_of);
}

int ListMerge::append(ImageList& more)
{
    if (same_palette(more) || !ListRows(list_, more).status())
        return imglist_append(list_, more);
    // The pictures so far (each read once, with the list's key: those that came without a
    // step of their own came with it) and the new ones, in list order.
    std::vector<const Colours*> pictures;
    bool keyed_before = false;
    for (int s = list_.first; s < list_end(list_); ++s) {
        if (list_.images[s].empty())
            continue;
        if (!known_[s]) {
            colours_[s] =
                colours_of(list_.images[s], list_.transparent ? &list_.key : nullptr, used_);
            known_[s] = true;
        }
        keyed_before = keyed_before || colours_[s].keyed;
        pictures.push_back(&colours_[s]);
    }
    std::vector<uint8_t> used = used_;
    std::vector<Colours> fresh;
    bool keyed_more = false;
    for (int j = more.first; j < list_end(more); ++j)
        if (!more.images[j].empty()) {
            fresh.push_back(
                colours_of(more.images[j], more.transparent ? &more.key : nullptr, used));
            keyed_more = keyed_more || fresh.back().keyed;
        }
    for (const Colours& c : fresh)
        pictures.push_back(&c);
    const bool keyed = list_.transparent || more.transparent;
    BgrTriple key;
    if (keyed) {
        // A key that no pixel uses: the key-coloured ones in their keys as they are now, the
        // black beside narrower pictures included.
        std::vector<uint8_t> now = used;
        int32_t width = 0;
        for (const Colours* p : pictures)
            width = std::max(width, p->width);
        if (std::any_of(pictures.begin(), pictures.end(),
                        [width](const Colours* p) { return p->width < width; }))
            now[0] = 1;
        if (keyed_before)
            now[rgb565_pack(list_.key)] = 1;
        if (keyed_more)
            now[rgb565_pack(more.key)] = 1;
        if (!used_free_key_colour(now, key, KeySearch::Standard))
            return imglist_append(list_, more);
    }
    merge(pictures, uint32_t(key.b) | uint32_t(key.g) << 8 | uint32_t(key.r) << 16);
    if (keyed) {
        list_.key = more.key = key;
        list_.transparent = more.transparent = 1;
    }
    // The slots imglist_append gives the new pictures.
    int next = int(list_.first) + int(list_.count);
    size_t i = 0;
    for (int j = more.first; j < list_end(more); ++j) {
        if (more.images[j].empty())
            continue;
        next = std::max(next, j);
        if (next < IMGLIST_SLOTS) {
            colours_[size_t(next)] = std::move(fresh[i]);
            known_[size_t(next)] = true;
        }
        ++i;
        ++next;
    }
    used_ = std::move(used);
    const int end = imglist_append(list_, more);
    pending_ = true;
    pending_end_ = std::min(end, IMGLIST_SLOTS);
    return end;
}

ImgStatus ListMerge::finish()
{
    if (!pending_)
        return {};
    pending_ = false;
    DibImage form;
    const uint32_t n = uint32_t(table_.size());
    if (ImgStatus s = dib_alloc(form, 1, 1, depth_, n); !s)
        return s;
    for (uint32_t i = 0; i < n; ++i)
        dib_set_palette_entry(form, i, table_[i]);
    // One picture at a time: only one is held twice. Key-coloured pixels take the list's key.
    for (int s = list_.first; s < pending_end_; ++s) {
        DibImage& d = list_.images[s];
        if (d.empty())
            continue;
        DibImage made;
        if (ImgStatus st = dib_create(made, d.width(), d.height(), 0, &form); !st)
            return st;
        made.set_x_ppm(d.x_ppm());
        made.set_y_ppm(d.y_ppm());
        const KeyedRows rows(d, colours_[s], list_.key);
        DibRowsOut out(made);
        if (depth_ == 24) {
            if (ImgStatus st = depth_map(DepthJob{.rows = rows, .bpp = 24}, form, out); !st)
                return st;
        } else {
            rows_index_colours(rows, form, out);
        }
        d = std::move(made);
    }
    return {};
}

ImgListRoom ListMerge::room() const
{
    ImgListRoom r = imglist_room(list_);
    if (!pending_)
        return r;
    r.bytes = 0;
    for (int s = list_.first; s < list_end(list_); ++s) {
        const DibImage& d = list_.images[s];
        if (d.empty())
            continue;
        uint64_t held = d.packed.size();
        if (s < pending_end_)
            held = std::max<uint64_t>(
                held, dib_block_bytes(d.width(), d.height(), depth_, uint32_t(table_.size())));
        r.bytes += held;
    }
    return r;
}
