/*
 * Finds the palette entries in use by keeping a 256-bit set for each display row and joining the
 * sets of all rows. Only rows flagged as changed are read again from display memory, and if none
 * changed the last result is returned. lom450k_colours_show uses that result to tell whether a
 * palette change can be seen.
 */
#include "engine/display/lom450/lom450k_shown.h"

#include <array>

#include "engine/sim_module.h"
#include "engine/display/lom450/lom450k_state.h"

namespace {

using Words = std::array<uint64_t, PALETTE_ENTRIES / 64>;

// The values of one row's bytes, a bit each.
Words row_values(const uint8_t* p, size_t n)
{
    Words w{};
    // The top two bits choose the word and the rest the bit: 0x85 sets bit 5 of word 2.
    for (size_t i = 0; i < n; ++i)
        w[p[i] >> 6] |= uint64_t(1) << (p[i] & 63);
    return w;
}

}  // namespace

const PaletteEntries& lom450k_shown_entries(SimModule& m)
{
    Lom450kShown& s = lom450k_state(m).shown;
    const Display& d = m.display;
    const size_t height = size_t(d.geo.height), width = size_t(d.geo.row_bytes);
    // A new height drops the kept rows and flags every row to be counted.
    const bool first = s.rows.size() != height;
    if (first) {
        s.rows.assign(height, Words{});
        s.dirty.assign(height, 1);
    }
    if (!m.display_link.take_changed_rows(s.dirty) && !first)
        return s.entries;
    Words all{};
    for (size_t y = 0; y < height; ++y) {
        if (s.dirty[y]) {
            s.rows[y] = row_values(d.mem.data() + y * width, width);
            s.dirty[y] = 0;
        }
        // Unchanged rows join in with their kept sets, so an entry disappears only when no row
        // holds it.
        for (size_t k = 0; k < all.size(); ++k)
            all[k] |= s.rows[y][k];
    }
    s.entries.reset();
    for (size_t k = 0; k < all.size(); ++k)
        s.entries |= PaletteEntries(all[k]) << (64 * k);
    return s.entries;
}

bool lom450k_colours_show(SimModule& m, const PaletteTable& before)
{
    return m.display.display_on &&
           palette_shown_changed(before, lom450k_state(m).palette.shown, lom450k_shown_entries(m));
}
