// Text of the text tool.
#include "pixelforge/core/bme_text.h"

#include <algorithm>

namespace {

// Draws the text tool's string by way of a 1-bit scratch picture, copying its set pixels into the
// target in the wanted colour. The font is kept in the state and opened again only when face, size
// or bold changes; a failed opening is remembered too, so it is not retried on each drag step.
BmeTextCache* text_font(PixelForgeState& st)
{
    const PlaceTextFont& f = st.text_font;
    BmeTextCache* c = st.text_cache.get();
    if (!c || c->face != f.face || c->size != f.size || c->bold != f.bold) {
        st.text_cache = std::make_unique<BmeTextCache>();
        c = st.text_cache.get();
        c->face = f.face;
        c->size = f.size;
        c->bold = f.bold;
        c->ok = f.size >= 1 && f.size <= 1000 && c->font.open(f.face, f.size, {}, f.bold != 0);
    }
    return c->ok ? c : nullptr;
}

}  // namespace

bool bme_text_draw(PixelForgeState& st, Raster& r, int32_t x, int32_t y, ColorRef colour)
{
    const std::string& text = st.text_font.text;
    if (text.empty())
        return false;
    BmeTextCache* c = text_font(st);
    if (!c)
        return false;
    const int32_t cell = std::max(1, c->font.text_height());
    const int32_t width = std::max(1, c->font.text_width(text));
    // Room around the cell for glyphs that reach beyond it.
    const int32_t margin = cell;
    DibImage scratch;
    if (!dib_create(scratch, width + 2 * margin, cell + 2 * margin, 1, nullptr))
        return false;
    const int32_t cx = margin + width / 2;
    c->font.draw(scratch, cx, margin, text, 0, false);
    // Shifts the scratch so that its base line middle lands on (x, y). With margin 20 and ascent
    // 16, scratch row 36 falls on y.
    const int32_t dx = x - cx, dy = y - (margin + c->font.ascent());
    for (int32_t sy = 0; sy < scratch.height(); ++sy)
        for (int32_t sx = 0; sx < scratch.width(); ++sx)
            if (dib_get_index(scratch, sx, sy) == 1)
                raster_set(r, sx + dx, sy + dy, colour);
    return true;
}
