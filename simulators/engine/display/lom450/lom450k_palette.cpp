/*
 * Keeps three colour tables in step: A, B and the table shown. Setting or loading colours writes
 * A, derives B's banks from it and copies A to shown. palette_tick then counts the blink and
 * cycling periods down and brings the due colours of A or B into shown. The two due functions work
 * out, without altering the palette, how many ticks pass before a given set of entries changes its
 * shown colour.
 */
#include "engine/display/lom450/lom450k_palette.h"

#include <algorithm>

namespace {

constexpr PaletteRgb DEFAULT_COLOURS[16] = {
    {0, 0, 0},   {0, 0, 15},   {15, 0, 0}, {0, 15, 0},   {15, 0, 15}, {0, 15, 15},
    {15, 15, 0}, {15, 15, 15}, {6, 6, 6},  {15, 8, 0},   {8, 0, 15},  {15, 0, 8},
    {0, 15, 8},  {8, 15, 0},   {0, 8, 15}, {10, 10, 10},
};

constexpr int BANK = 16;
constexpr int PAGE = 64;

// Components have to be 0..15, or the subtraction would wrap in a byte. {15, 8, 0} gives {0, 7,
// 15}.
PaletteRgb inverted(const PaletteRgb& c)
{
    return {uint8_t(15 - c[0]), uint8_t(15 - c[1]), uint8_t(15 - c[2])};
}

// Banks 2 and 3 of every page shown from A (phase 0) or B (phase 1).
void show_blink_banks(Palette& p)
{
    const PaletteTable& from = p.phase ? p.b : p.a;
    for (int page = 0; page < 4; ++page)
        palette_copy(from, page * PAGE + 2 * BANK, p.shown, page * PAGE + 2 * BANK, 2 * BANK);
}

// Bank 0 of a page spread over its banks in A and B (bank 2 of B inverted, bank 3 of B the
// blink colour).
void spread_page(Palette& p, int page)
{
    // Bank 0 of A has to be filled beforehand. The loop must run before the copies to B, since the
    // inverted bank is read from A's bank 2.
    const int base = page * PAGE;
    for (int bank = 1; bank < 4; ++bank)
        palette_copy(p.a, base, p.a, base + bank * BANK, BANK);
    palette_copy(p.a, base, p.b, base, 2 * BANK);
    palette_copy_inverted(p.a, base + 2 * BANK, p.b, base + 2 * BANK, BANK);
    // The blink colour is an entry 0..15, so every page blinks to a colour of page 0, whichever
    // page is spread.
    palette_fill(p.a, p.blink_colour, p.b, base + 3 * BANK, BANK);
}

}  // namespace

void palette_copy(const PaletteTable& src, int first, PaletteTable& dst, int to, int count)
{
    // Entries are copied one by one upwards, so within one table the target must not begin inside
    // the source range, or copied entries would be read again.
    for (int i = 0; i < count; ++i)
        dst[size_t((to + i) & 0xFF)] = src[size_t((first + i) & 0xFF)];
}

void palette_copy_inverted(const PaletteTable& src, int first, PaletteTable& dst, int to, int count)
{
    for (int i = 0; i < count; ++i)
        dst[size_t((to + i) & 0xFF)] = inverted(src[size_t((first + i) & 0xFF)]);
}

void palette_fill(const PaletteTable& src, int entry, PaletteTable& dst, int to, int count)
{
    // Taken by value, so the fill stays right even when the target range covers the entry itself.
    const PaletteRgb c = src[size_t(entry & 0xFF)];
    for (int i = 0; i < count; ++i)
        dst[size_t((to + i) & 0xFF)] = c;
}

void palette_reset(Palette& p)
{
    p = Palette{};
    for (int i = 0; i < BANK; ++i)
        p.a[size_t(i)] = DEFAULT_COLOURS[i];
    spread_page(p, 0);
    p.shown = p.a;
}

void palette_set(Palette& p, int n, int r, int g, int b)
{
    n &= 15;
    const PaletteRgb c{uint8_t(r & 15), uint8_t(g & 15), uint8_t(b & 15)};
    for (int bank = 0; bank < 4; ++bank)
        p.a[size_t(n + bank * BANK)] = c;
    // B's bank 1 gets the colour at its unrotated place, also while that bank is being cycled.
    p.b[size_t(n)] = c;
    p.b[size_t(n + BANK)] = c;
    p.b[size_t(n + 2 * BANK)] = inverted(c);
    palette_copy(p.a, 0, p.shown, 0, PAGE);
}

void palette_blink_colour(Palette& p, int c)
{
    // Only B is written here; the new colour reaches the screen when the tick next flips to phase
    // 1.
    p.blink_colour = uint8_t(c & 15);
    for (int page = 0; page < 4; ++page)
        palette_fill(p.a, p.blink_colour, p.b, page * PAGE + 3 * BANK, BANK);
}

void palette_blink_map(Palette& p, int a, int b)
{
    // Only bank 2 of page 0 is mapped: a = 3, b = 5 puts A's entry 5 into B's entry 35. A later
    // palette_set of colour a overwrites it with the inverted colour.
    p.b[size_t(2 * BANK + (a & 15))] = p.a[size_t(b & 15)];
}

void palette_blink_period(Palette& p, int n)
{
    p.blink_period = uint8_t(n & 15);
    p.blink_countdown = p.blink_period;
    p.phase = 0;
    // With period 0 no flip will follow to bring A back, so it is shown at once.
    if (p.blink_period == 0)
        show_blink_banks(p);
}

void palette_cycle(Palette& p, int a, int b, int c, int d)
{
    a &= 15;
    b &= 15;
    const int base = (c & 3) * PAGE + BANK;
    // The old range is restored while the fields still describe it, so this comes before they are
    // overwritten. With a = b the colours stay where the last step left them.
    if (p.cycle_period != 0 && a != b) {
        palette_copy(p.a, p.cycle_first, p.b, p.cycle_first, p.cycle_count);
        palette_copy(p.a, p.cycle_first, p.shown, p.cycle_first, p.cycle_count);
    }
    p.cycle_start = base + a;
    p.cycle_end = base + b;
    p.cycle_first = base + (a < b ? a : b);
    // Both ends count: 2 to 5 is four entries. It is 16 at most, which the arrays in
    // palette_cycle_due rely on.
    p.cycle_count = (a < b ? b - a : a - b) + 1;
    p.cycle_period = a == b ? 0 : uint8_t(d);
    p.cycle_countdown = p.cycle_period;
    p.cycle_due = false;
}

void palette_cycle_step(Palette& p)
{
    const int s = p.cycle_start, e = p.cycle_end;
    if (s == e)
        return;
    // Goes from the end back to the start so that each colour is read before it is overwritten;
    // colours w x y z from start to end become z w x y.
    const int dir = s < e ? 1 : -1;
    const PaletteRgb last = p.b[size_t(e)];
    for (int i = e; i != s; i -= dir)
        p.b[size_t(i)] = p.b[size_t(i - dir)];
    p.b[size_t(s)] = last;
}

bool palette_tick(Palette& p)
{
    // A countdown of 0 is left alone, so a stopped blink neither wraps below zero nor flips. With
    // period 6 every sixth tick flips the phase.
    if (p.blink_countdown != 0 && --p.blink_countdown == 0 && p.blink_period != 0) {
        p.phase ^= 1;
        p.phase_changed = true;
        p.blink_countdown = p.blink_period;
    }
    if (p.cycle_countdown != 0 && --p.cycle_countdown == 0 && p.cycle_period != 0) {
        p.cycle_due = true;
        p.cycle_countdown = p.cycle_period;
    }
    bool changed = false;
    if (p.cycle_due) {
        p.cycle_due = false;
        palette_cycle_step(p);
        // The step rotates B only; A keeps the unrotated colours from which palette_cycle restores
        // the range.
        palette_copy(p.b, p.cycle_first, p.shown, p.cycle_first, p.cycle_count);
        changed = true;
    }
    if (p.phase_changed) {
        p.phase_changed = false;
        show_blink_banks(p);
        changed = true;
    }
    return changed;
}

void palette_load_page(Palette& p, int page, const uint8_t* rgb, int count)
{
    page &= 3;
    if (count > BANK)
        count = BANK;
    // Keeps the upper four bits, so 0xC8 becomes 12. Entries from count to 15 keep their earlier
    // colours and are spread along with the new ones.
    for (int i = 0; i < count; ++i)
        p.a[size_t(page * PAGE + i)] = {uint8_t(rgb[3 * i] >> 4), uint8_t(rgb[3 * i + 1] >> 4),
                                        uint8_t(rgb[3 * i + 2] >> 4)};
    spread_page(p, page);
    palette_copy(p.a, page * PAGE, p.shown, page * PAGE, PAGE);
}

int palette_blink_due(const Palette& p, const PaletteEntries& entries)
{
    if (p.blink_period == 0 || p.blink_countdown == 0)
        return 0;
    // The next flip shows the other phase's colours; the shown ones may be neither A's nor
    // B's (a blink colour or map changed since the last flip, a palette command showed A).
    const PaletteTable& next = p.phase ? p.a : p.b;
    // first: the coming flip changes a wanted entry. later: A and B differ there, so the flip
    // after it must change one even if the coming one does not.
    bool first = false, later = false;
    for (int page = 0; page < 4; ++page)
        for (int i = page * PAGE + 2 * BANK; i < (page + 1) * PAGE; ++i) {
            if (!entries[size_t(i)])
                continue;
            first = first || p.shown[size_t(i)] != next[size_t(i)];
            later = later || p.a[size_t(i)] != p.b[size_t(i)];
        }
    // With countdown 2 and period 6 this gives 2 for the coming flip and 8 for the one after.
    return first ? p.blink_countdown : later ? p.blink_countdown + p.blink_period : 0;
}

int palette_cycle_due(const Palette& p, const PaletteEntries& entries)
{
    if (p.cycle_period == 0 || p.cycle_countdown == 0 || p.cycle_start == p.cycle_end)
        return 0;
    // The range in the order the colours move (from the start entry towards the end), and
    // what each entry shows now and in B.
    const int dir = p.cycle_start < p.cycle_end ? 1 : -1;
    const int count = p.cycle_count;
    std::array<PaletteRgb, BANK> colours{}, before{};
    std::array<bool, BANK> seen{};
    bool any = false;
    for (int k = 0; k < count; ++k) {
        const size_t i = size_t((p.cycle_start + k * dir) & 0xFF);
        colours[size_t(k)] = p.b[i];
        before[size_t(k)] = p.shown[i];
        seen[size_t(k)] = entries[i];
        any = any || entries[i];
    }
    if (!any)
        return 0;
    // Step j shows the range moved j entries on. After count steps it repeats, so the first
    // step that changes a shown colour comes within count + 1 steps or never.
    for (int j = 1; j <= count + 1; ++j) {
        // Turns the first count colours one place on, the last becoming the first, just as
        // palette_cycle_step does in B.
        std::rotate(colours.begin(), colours.begin() + count - 1, colours.begin() + count);
        bool changes = false;
        for (int k = 0; k < count; ++k)
            changes = changes || (seen[size_t(k)] && colours[size_t(k)] != before[size_t(k)]);
        // The first step comes when the countdown ends and each further one a period later:
        // countdown 3, period 5 and j = 2 give 8 ticks.
        if (changes)
            return p.cycle_countdown + (j - 1) * p.cycle_period;
        before = colours;
    }
    return 0;
}

bool palette_shown_changed(const PaletteTable& before, const PaletteTable& shown,
                           const PaletteEntries& entries)
{
    for (size_t i = 0; i < shown.size(); ++i)
        if (entries[i] && before[i] != shown[i])
            return true;
    return false;
}

uint32_t palette_screen_rgb(const PaletteRgb& c, int level, bool display_on)
{
    if (!display_on)
        return 0;
    uint32_t out = 0;
    for (uint8_t v : c) {
        const uint32_t k = v & 15u;
        // Component 15 at level 7 gives 7 x 16 + 15 = 127. At level 0 the low nibble remains, so
        // 15 gives 15 and not black.
        out = (out << 8) | ((((k * uint32_t(level)) / 15) % 16) * 16 + k);
    }
    return out;
}
