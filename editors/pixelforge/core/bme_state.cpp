// The editor state: pictures in and out of the working bitmap, the view bitmap and undo.
#include "pixelforge/core/bme_state.h"

#include "pixelforge/core/bme_text.h"
#include "imaging/picture/palette.h"

#include <algorithm>
#include <cstring>
#include <utility>

// Moves pictures between packed DIBs and the editor's rasters, and keeps the undo table in step
// with the working bitmap. Showing a picture runs make_raster and then show, which sets size,
// palette and transparency, restarts undo at state 0 and refreshes view bitmap and zoom. Drawing
// changes work_bitmap alone; bme_undo_push then records or reverts it, and bme_store_current packs
// it back into the list. State 0 may be left unmade for animation frames, so code that reads the
// table or overwrites the picture calls bme_undo_make first. The constructor fills new_palette
// from the default palette.
PixelForgeState::PixelForgeState()
{
    for (size_t i = 0; i < new_palette.size(); ++i) {
        const auto& c = default_palette()[i];
        new_palette[i] = rgb_colorref(c[0], c[1], c[2]);
    }
}

PixelForgeState::~PixelForgeState() = default;

DibImage* bme_current_dib(PixelForgeState& st)
{
    const size_t slot = size_t(st.pictures.first) + st.pictures.current;
    return slot < st.pictures.images.size() ? &st.pictures.images[slot] : nullptr;
}

bool bme_transparent(const PixelForgeState& st)
{
    return st.pictures.transparent != 0;
}

namespace {

// Entries past the picture's own count keep their earlier values, and a picture deeper than 8 bits
// leaves the whole palette alone, so readers must stop at `colours`.
void take_palette(PixelForgeState& st, const DibImage& dib)
{
    if (dib.bpp() <= 8)
        for (uint32_t i = 0; i < std::min<uint32_t>(dib.colours, 256); ++i)
            st.palette[i] = colorref_of(dib_palette_entry(dib, i));
    st.colour_mask = 0xFFFFFF;
}

// The colour of a pixel of a row of 16, 24 or 32 bits, as dib_pixel gives it.
ColorRef deep_colour(const uint8_t* row, int bpp, int32_t x)
{
    switch (bpp) {
    case 16: return colorref_of(rgb565_expand(uint16_t(row[2 * x] | row[2 * x + 1] << 8)));
    case 24: return rgb_colorref(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    case 32: return rgb_colorref(row[4 * x + 3], row[4 * x + 2], row[4 * x + 1]);
    default: return 0;
    }
}

// The colours of a palette picture's rows, each byte's dots looked up at once (eight of 1 bit,
// four of 2, two of 4, one of 8), so that a large picture is made in about the time of writing it.
class PaletteRows {
public:
    PaletteRows(const std::array<ColorRef, 256>& table, int bpp) : dots_(8 / bpp)
    {
        const uint32_t mask = (1u << bpp) - 1;
        // Every byte value gets its dots in order from the high bits down. At 4 bits, byte 0x3A
        // has two dots: k = 0 shifts by 4 and gives table[3], k = 1 shifts by 0 and gives
        // table[10].
        for (uint32_t b = 0; b < 256; ++b)
            for (int k = 0; k < dots_; ++k)
                colours_[b * uint32_t(dots_) + uint32_t(k)] =
                    table[(b >> (8 - bpp * (k + 1))) & mask];
    }

    void expand(const uint8_t* row, ColorRef* out, int32_t width) const
    {
        switch (dots_) {
        case 8: expand_by<8>(row, out, width); break;
        case 4: expand_by<4>(row, out, width); break;
        case 2: expand_by<2>(row, out, width); break;
        default: expand_by<1>(row, out, width); break;
        }
    }

private:
    template <int DOTS> void expand_by(const uint8_t* row, ColorRef* out, int32_t width) const
    {
        const int32_t whole = width / DOTS;
        for (int32_t i = 0; i < whole; ++i)
            std::memcpy(out + size_t(i) * DOTS, &colours_[size_t(row[i]) * DOTS],
                        DOTS * sizeof(ColorRef));
        // The dots of a last, partly used byte. A 1-bit row 13 wide copies 8 dots from row[0] and
        // takes 8 to 12 from row[1]; when the width divides evenly the loop does not run and
        // row[whole] is not read.
        for (int32_t x = whole * DOTS; x < width; ++x)
            out[x] = colours_[size_t(row[whole]) * DOTS + size_t(x - whole * DOTS)];
    }

    int dots_;
    std::array<ColorRef, 256 * 8> colours_{};
};

// The picture's colours into r, which keeps its block where they fit in it.
void make_raster(const DibImage& dib, Raster& r)
{
    if (dib.empty() || dib.width() < 1 || dib.height() < 1) {
        r.width = r.height = 0;
        r.px.clear();
        return;
    }
    const int bpp = dib.bpp();
    r.width = dib.width();
    r.height = dib.height();
    // Set before any colour goes through raster_ink, which is handed r itself.
    r.mono = bpp == 1;
    r.px.resize(size_t(r.width) * size_t(r.height));
    // Row by row; palette pictures through their table (values beyond it are black).
    if (bpp <= 8) {
        std::array<ColorRef, 256> table{};
        for (uint32_t i = 0; i < (1u << bpp); ++i)
            table[i] = raster_ink(r, colorref_of(dib_palette_entry(dib, i)));
        const PaletteRows rows(table, bpp);
        for (int32_t y = 0; y < r.height; ++y)
            rows.expand(dib.row(y), &r.px[size_t(y) * size_t(r.width)], r.width);
        return;
    }
    for (int32_t y = 0; y < r.height; ++y) {
        const uint8_t* row = dib.row(y);
        ColorRef* out = &r.px[size_t(y) * size_t(r.width)];
        for (int32_t x = 0; x < r.width; ++x)
            out[x] = raster_ink(r, deep_colour(row, bpp, x));
    }
}

}  // namespace

// Besides filling r this replaces the palette entries and colour mask in st, so it is not a pure
// conversion. An empty dib leaves those alone and only empties r.
void bme_dib_into_bitmap(PixelForgeState& st, const DibImage& dib, Raster& r)
{
    if (!dib.empty())
        take_palette(st, dib);
    make_raster(dib, r);
}

Raster bme_dib_to_bitmap(PixelForgeState& st, const DibImage& dib)
{
    Raster r;
    bme_dib_into_bitmap(st, dib, r);
    return r;
}

void bme_show_picture(PixelForgeState& st, const DibImage& dib)
{
    // The old undo states and bitmaps are dropped before the new raster is built, so that the two
    // sets are not held together.
    bme_bitmaps_free(st);
    Raster bitmap = bme_dib_to_bitmap(st, dib);
    bme_show_bitmap(st, dib, std::move(bitmap));
}

namespace {

// Takes the picture's size, colours and transparency, and restarts the undo table with the
// raster as the working bitmap and state 0 (made now, or when first wanted).
void show(PixelForgeState& st, const DibImage& dib, Raster bitmap, bool made)
{
    st.width = dib.width();
    st.height = dib.height();
    st.colours = int32_t(dib.colours);
    st.bpp = dib.bpp();
    st.palette_format = dib_palette_format(dib);
    take_palette(st, dib);
    // Stays -1 when the list is not transparent, when the depth is neither 4 nor 8 bits, or when
    // no entry equals the key. With duplicate entries the lowest index wins.
    st.transparent_index = -1;
    if (bme_transparent(st)) {
        st.transparent_colour = colorref_of(st.pictures.key);
        if (st.bpp == 4 || st.bpp == 8)
            for (int32_t i = 0; i < st.colours && i < 256; ++i)
                if (colorref_of(dib_palette_entry(dib, uint32_t(i))) == st.transparent_colour) {
                    st.transparent_index = i;
                    break;
                }
    }
    for (UndoEntry& e : st.undo)
        e = UndoEntry{};
    st.undo_newest = st.undo_index = 0;
    st.undo_unmade = false;
    if (bitmap.empty()) {
        st.work_bitmap = {};
        st.view_bitmap = {};
        return;
    }
    // The size is recorded even when the raster is still to be made, because bme_undo_step takes
    // width and height from the entry.
    st.undo[0] = {Raster{}, st.width, st.height};
    if (made) {
        st.undo[0].bitmap = std::move(bitmap);
        // A real copy: drawing changes the working bitmap in place and must not reach the stored
        // state.
        st.work_bitmap = st.undo[0].bitmap;
    } else {
        st.work_bitmap = std::move(bitmap);
        st.undo_unmade = true;
    }
    // Needs the transparent colour and working bitmap set above; the zoom after it needs the new
    // width and height. Both come before the view is told to repaint.
    bme_view_update(st);
    bme_zoom_fit(st);
    if (st.view) {
        st.view->repaint_canvas();
        st.view->size_changed();
        st.view->sim_send(SIM_SEND_PREPARE | SIM_SEND_PICTURE);
    }
}

}  // namespace

void bme_show_bitmap(PixelForgeState& st, const DibImage& dib, Raster bitmap)
{
    show(st, dib, std::move(bitmap), true);
}

void bme_show_frame(PixelForgeState& st, const DibImage& dib, Raster bitmap)
{
    show(st, dib, std::move(bitmap), false);
}

namespace {

int depth_for_colours(int32_t colours)
{
    // The limits are inclusive: 16 colours give 4 bits, 17 give 8, 256 still give 8 and 257 give
    // 16.
    return colours > 65536 ? 24 : colours > 256 ? 16 : colours > 16 ? 8 : colours > 2 ? 4 : 1;
}

int32_t squared_distance(ColorRef a, ColorRef b)
{
    // At most 3 * 255 * 255 = 195075, far inside the range of int32_t.
    int32_t sum = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int32_t d = int32_t((a >> shift) & 0xFF) - int32_t((b >> shift) & 0xFF);
        sum += d * d;
    }
    return sum;
}

// The palette index of a pixel: the first entry equal to it under the mask, or the nearest
// entry when none is equal (a colour from outside the palette, such as an inverse colour).
class PaletteIndex {
public:
    PaletteIndex(const PixelForgeState& st, int32_t entries) : st_(st), entries_(entries) {}
    uint32_t operator()(ColorRef c)
    {
        // Runs of one colour skip the search. have_last_ is needed because last_ starts as 0,
        // which is also black, and would otherwise pass for a colour already looked up.
        if (c == last_ && have_last_)
            return last_index_;
        int32_t best = 0, best_distance = INT32_MAX;
        for (int32_t i = 0; i < entries_; ++i) {
            if ((st_.palette[size_t(i)] & st_.colour_mask) == (c & st_.colour_mask)) {
                best = i;
                break;
            }
            const int32_t d = squared_distance(st_.palette[size_t(i)], c);
            // The strict comparison keeps the lowest index among equally near entries.
            if (d < best_distance) {
                best_distance = d;
                best = i;
            }
        }
        last_ = c;
        have_last_ = true;
        last_index_ = uint32_t(best);
        return last_index_;
    }

private:
    const PixelForgeState& st_;
    int32_t entries_;
    ColorRef last_ = 0;
    bool have_last_ = false;
    uint32_t last_index_ = 0;
};

}  // namespace

int bme_bitmap_to_dib(const PixelForgeState& st, DibImage& dib)
{
    // Without a working bitmap, or when the new block cannot be made, the picture in dib
    // stays as it was: it is never lost on the way back.
    const Raster& work = st.work_bitmap;
    if (work.empty())
        return 0;
    int bits = depth_for_colours(st.colours);
    int32_t xppm = DIB_DEFAULT_PPM, yppm = DIB_DEFAULT_PPM;
    if (!dib.empty()) {
        const int old = dib.bpp();
        // A 32-bit picture is written back with 24 bits, as the switch below has no 32-bit form.
        bits = old == 32 ? 24 : old;
        // The resolution fields carry a glyph's code or a frame's place in some lists.
        xppm = dib.x_ppm();
        yppm = dib.y_ppm();
    }
    // Never more entries than the depth can index: 256 colours going into a 4-bit picture use 16,
    // while a short palette of 10 keeps 10. Deep pictures have none.
    const int32_t entries = bits == 1 ? 2 : bits <= 8 ? std::min(st.colours, 1 << bits) : 0;
    DibImage out;
    if (!dib_alloc(out, work.width, work.height, bits, uint32_t(std::max(entries, 0))))
        return 0;
    out.set_x_ppm(xppm);
    out.set_y_ppm(yppm);
    if (bits == 1) {
        dib_set_palette_entry(out, 0, bgr_of(RASTER_WHITE));
        dib_set_palette_entry(out, 1, bgr_of(RASTER_BLACK));
    } else if (bits <= 8) {
        for (int32_t i = 0; i < entries; ++i)
            dib_set_palette_entry(out, uint32_t(i), bgr_of(st.palette[size_t(i)]));
    }
    PaletteIndex index(st, entries);
    for (int32_t y = 0; y < work.height; ++y) {
        uint8_t* row = out.row(y);
        const ColorRef* px = &work.px[size_t(y) * size_t(work.width)];
        for (int32_t x = 0; x < work.width; ++x) {
            const ColorRef c = px[x];
            // The 1 and 4 bit cases only OR bits in, so they depend on dib_alloc giving zeroed
            // rows. At 1 bit, x = 10 sets 0x80 >> 2 = 0x20 in row[1]; at 4 bits, x = 4 goes to the
            // high nibble of row[2] and x = 5 to the low one.
            switch (bits) {
            case 1:
                if (c == RASTER_BLACK)
                    row[x / 8] |= uint8_t(0x80 >> (x % 8));
                break;
            case 4: row[x / 2] |= uint8_t(x % 2 ? index(c) : index(c) << 4); break;
            case 8: row[x] = uint8_t(index(c)); break;
            case 16: {
                const uint16_t v = rgb565_pack(uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16));
                row[2 * x] = uint8_t(v);
                row[2 * x + 1] = uint8_t(v >> 8);
                break;
            }
            default:
                // A ColorRef has red in its low byte, while the row stores blue first.
                row[3 * x] = uint8_t(c >> 16);
                row[3 * x + 1] = uint8_t(c >> 8);
                row[3 * x + 2] = uint8_t(c);
                break;
            }
        }
    }
    out.colours = uint32_t(bits == 1 ? 2 : bits <= 8 ? entries : st.colours);
    // The picture is replaced only here, after the last step that can fail.
    dib = std::move(out);
    return 1;
}

int bme_store_current(PixelForgeState& st)
{
    DibImage* dib = bme_current_dib(st);
    if (!dib)
        return 0;
    // Must come before the write: an unmade state 0 is built from this very picture, and would
    // otherwise be made from the edited one.
    bme_undo_make(st);
    return bme_bitmap_to_dib(st, *dib);
}

// The undo indices, picture size and zoom are not reset here; show sets the indices again for the
// next picture.
void bme_bitmaps_clear(PixelForgeState& st)
{
    for (UndoEntry& e : st.undo)
        e = UndoEntry{};
    st.undo_unmade = false;
    st.work_bitmap = {};
    st.view_bitmap = {};
}

void bme_bitmaps_free(PixelForgeState& st)
{
    bme_bitmaps_clear(st);
}

void bme_view_update(PixelForgeState& st)
{
    if (!bme_transparent(st)) {
        st.view_bitmap = {};
        return;
    }
    st.view_bitmap = st.work_bitmap;
    // The copy has to hold grey, which a monochrome raster has no place for.
    st.view_bitmap.mono = false;
    for (ColorRef& c : st.view_bitmap.px)
        if (c == st.transparent_colour)
            c = BME_GREY;
}

ColorRef bme_pixel(const PixelForgeState& st, int32_t x, int32_t y)
{
    return raster_get(st.work_bitmap, x, y);
}

// Only the palette side is masked, so colour must come already masked. A result of 0 can mean
// either that entry 0 matched or that nothing did.
int32_t bme_palette_find(const PixelForgeState& st, ColorRef colour)
{
    for (int32_t i = 0; i < st.colours && i < 256; ++i)
        if ((st.palette[size_t(i)] & st.colour_mask) == colour)
            return i;
    return 0;
}

void bme_undo_push(PixelForgeState& st, int mode)
{
    st.pictures.current_delay = 0;
    // Both modes need state 0 in place: a revert may copy from it, and a store must leave it
    // behind as the state before the edit.
    bme_undo_make(st);
    if (mode != UNDO_STORE) {
        st.work_bitmap = st.undo[size_t(st.undo_index)].bitmap;
        bme_view_update(st);
        return;
    }
    if (st.undo_index < UNDO_STATES - 1) {
        ++st.undo_index;
    } else {
        // At index 99 the table is full: every state moves down one place, the oldest comes round
        // to the end and is cleared, and the index stays 99.
        std::rotate(st.undo.begin(), st.undo.begin() + 1, st.undo.end());
        st.undo.back() = UndoEntry{};
    }
    // States that Redo could have reached are gone now.
    for (size_t i = size_t(st.undo_index); i < st.undo.size(); ++i)
        st.undo[i] = UndoEntry{};
    st.undo[size_t(st.undo_index)] = {st.work_bitmap, st.width, st.height};
    st.undo_newest = st.undo_index;
    // Undo lowers this counter and Redo raises it again, so two stores and one undo add 1 in
    // total.
    ++st.changes;
    bme_view_update(st);
    if (st.view) {
        st.view->title_changed();
        st.view->repaint_canvas();
        st.view->sim_send(SIM_SEND_PICTURE);
    }
}

void bme_undo_make(PixelForgeState& st)
{
    if (!st.undo_unmade)
        return;
    // make_raster is called directly, not through bme_dib_into_bitmap, so that making the state
    // late does not reload the palette.
    st.undo_unmade = false;
    // The picture is still as the frame was made from it: the working bitmap goes back into it
    // through bme_store_current only, which makes this state first.
    if (const DibImage* dib = bme_current_dib(st))
        make_raster(*dib, st.undo[0].bitmap);
}

// The index is not checked here. The reference points into the table, so a later push or clear
// changes what it shows.
const Raster& bme_undo_bitmap(PixelForgeState& st, int32_t index)
{
    bme_undo_make(st);
    return st.undo[size_t(index)].bitmap;
}

// Neither undo_index nor the change counter moves here; bme_undo and bme_redo adjust them around
// the call.
void bme_undo_step(PixelForgeState& st, int32_t index)
{
    bme_undo_make(st);
    const UndoEntry& e = st.undo[size_t(index)];
    st.work_bitmap = e.bitmap;
    bme_view_update(st);
    // Compared before the size is overwritten, so that size_changed is sent only for a real
    // change.
    const bool resized = st.width != e.width || st.height != e.height;
    st.width = e.width;
    st.height = e.height;
    bme_zoom_fit(st);
    if (st.view) {
        if (resized)
            st.view->size_changed();
        st.view->repaint_canvas();
        st.view->sim_send(SIM_SEND_PICTURE);
    }
}

bool bme_undo(PixelForgeState& st)
{
    if (st.undo_index <= 0)
        return false;
    --st.undo_index;
    bme_undo_step(st, st.undo_index);
    --st.changes;
    if (st.view)
        st.view->title_changed();
    return true;
}

bool bme_redo(PixelForgeState& st)
{
    // A store sets undo_newest to undo_index, so nothing can be redone straight after an edit.
    if (st.undo_index >= st.undo_newest)
        return false;
    ++st.undo_index;
    bme_undo_step(st, st.undo_index);
    ++st.changes;
    if (st.view)
        st.view->title_changed();
    return true;
}

void bme_zoom_fit(PixelForgeState& st)
{
    if (st.work_bitmap.empty() || st.width < 1 || st.height < 1) {
        st.zoom = st.zoomed_width = st.zoomed_height = 0;
        return;
    }
    // Whole-number division, the tighter side deciding: a 100 x 50 picture in a 640 x 480 canvas
    // gives min(6, 9) = 6, shown as 600 x 300. A picture larger than the canvas stays at 1.
    st.zoom = std::max(1, std::min(st.canvas_width / st.width, st.canvas_height / st.height));
    st.zoomed_width = st.zoom * st.width;
    st.zoomed_height = st.zoom * st.height;
}
