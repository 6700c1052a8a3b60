// The LOM450K-E palette: power-on colours, the palette command's banks, blinking, cycling
// over ticks and the screen colours at a backlight level.
#include <gtest/gtest.h>

#include "engine/display/lom450/lom450k_palette.h"

namespace {

const PaletteRgb BLACK{0, 0, 0};
const PaletteRgb RED{15, 0, 0};
const PaletteRgb CYAN{0, 15, 15};

Palette fresh()
{
    Palette p;
    palette_reset(p);
    return p;
}

// Ticks until banks 2 and 3 show phase `phase`.
void tick_to_phase(Palette& p, int phase)
{
    for (int i = 0; i < 40 && p.phase != phase; ++i)
        palette_tick(p);
    ASSERT_EQ(phase, p.phase);
}

TEST(Palette, PowerOnBanksBlinkToInverseAndToTheBlinkColour)
{
    Palette p = fresh();
    // Colour 2 (red): attribute 2 blinks to cyan, attribute 3 to black; banks 0, 1 steady.
    EXPECT_EQ(RED, p.a[2 + 32]);
    EXPECT_EQ(CYAN, p.b[2 + 32]);
    EXPECT_EQ(RED, p.a[2 + 48]);
    EXPECT_EQ(BLACK, p.b[2 + 48]);
    EXPECT_EQ(p.a[2], p.b[2]);
    EXPECT_EQ(p.a[18], p.b[18]);
    EXPECT_EQ(p.a, p.shown);
    // Pages 1..3 are black in both palettes.
    for (int i = 64; i < 256; ++i) {
        EXPECT_EQ(BLACK, p.a[size_t(i)]) << i;
        EXPECT_EQ(BLACK, p.b[size_t(i)]) << i;
    }
    // The blink period 6 shows B from the sixth tick on, A again after the twelfth.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(palette_tick(p));
    EXPECT_TRUE(palette_tick(p));
    EXPECT_EQ(CYAN, p.shown[34]);
    EXPECT_EQ(BLACK, p.shown[50]);
    EXPECT_EQ(RED, p.shown[2]);
    for (int i = 0; i < 6; ++i)
        palette_tick(p);
    EXPECT_EQ(RED, p.shown[34]);
}

TEST(Palette, SettingAColourKeepsTheBlinkBankAndRebuildsPageZero)
{
    Palette p = fresh();
    tick_to_phase(p, 1);
    palette_set(p, 17, 5, 5, 5);  // taken modulo 16: colour 1
    const PaletteRgb grey{5, 5, 5};
    for (int i : {1, 17, 33, 49})
        EXPECT_EQ(grey, p.a[size_t(i)]) << i;
    EXPECT_EQ(grey, p.b[1]);
    EXPECT_EQ((PaletteRgb{10, 10, 10}), p.b[33]);
    EXPECT_EQ(BLACK, p.b[49]);        // the blink colour stays
    EXPECT_EQ(p.a[33], p.shown[33]);  // the screen shows A until the next phase change
}

TEST(Palette, BlinkColourMapAndPeriodZero)
{
    Palette p = fresh();
    palette_blink_colour(p, 0x13);  // colour 3 (green) in bank 3 of every page
    for (int i : {48, 63, 112, 191, 255})
        EXPECT_EQ((PaletteRgb{0, 15, 0}), p.b[size_t(i)]) << i;
    palette_blink_map(p, 4, 6);  // colour 4 with attribute 2 shows yellow in phase B
    EXPECT_EQ((PaletteRgb{15, 15, 0}), p.b[36]);
    tick_to_phase(p, 1);
    EXPECT_EQ((PaletteRgb{15, 15, 0}), p.shown[36]);
    // Period 0: banks 2 and 3 back in their normal colours, and they stay.
    palette_blink_period(p, 0);
    EXPECT_EQ(p.a[36], p.shown[36]);
    EXPECT_EQ(p.a[50], p.shown[50]);
    for (int i = 0; i < 30; ++i)
        EXPECT_FALSE(palette_tick(p));
}

TEST(Palette, CyclingMovesColoursFromStartToEndAndStopsWhereItIs)
{
    Palette p = fresh();
    palette_blink_period(p, 0);
    const Palette before = p;
    palette_cycle(p, 5, 2, 0, 2);  // entries 21 down to 18, every second tick
    EXPECT_FALSE(palette_tick(p));
    EXPECT_TRUE(palette_tick(p));
    EXPECT_EQ(before.b[21], p.b[20]);
    EXPECT_EQ(before.b[20], p.b[19]);
    EXPECT_EQ(before.b[19], p.b[18]);
    EXPECT_EQ(before.b[18], p.b[21]);
    EXPECT_EQ(p.b[20], p.shown[20]);
    EXPECT_EQ(before.a, p.a);
    // Upwards on page 1's bank 1 after loading its colours: the end wraps to the start.
    const uint8_t rgb[] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90};
    palette_load_page(p, 1, rgb, 3);
    palette_cycle(p, 0, 2, 1, 1);  // a new range: page 0's range comes back from A
    EXPECT_EQ(before.a[20], p.shown[20]);
    EXPECT_EQ(before.a[20], p.b[20]);
    const PaletteRgb c80{1, 2, 3}, c81{4, 5, 6}, c82{7, 8, 9};
    EXPECT_EQ(c80, p.b[80]);
    EXPECT_TRUE(palette_tick(p));
    EXPECT_EQ(c82, p.b[80]);
    EXPECT_EQ(c80, p.b[81]);
    EXPECT_EQ(c81, p.b[82]);
    // Equal start and end stop cycling; the range keeps the last step's colours.
    palette_cycle(p, 3, 3, 1, 1);
    EXPECT_EQ(0, p.cycle_period);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(palette_tick(p));
    EXPECT_EQ(c82, p.b[80]);
    EXPECT_EQ(c82, p.shown[80]);
}

// The blinking and the cycling need ticks only while an entry the display shows changes with
// them; a step tells whether it changed one.
TEST(Palette, BlinkAndCyclingShowOnlyThroughTheEntriesThatChange)
{
    Palette p = fresh();
    palette_cycle(p, 1, 3, 0, 2);  // entries 17 to 19
    // Ticks until the blink, and the cycling, change an entry shown (0: never).
    const struct {
        std::initializer_list<int> entries;
        int blink, cycle;
    } cases[] = {
        {{}, 0, 0},
        {{0, 7, 16, 20, 31}, 0, 0},  // banks 0 and 1 outside the range
        {{48}, 0, 0},                // colour 0 blinks to the blink colour 0
        {{98, 114, 240}, 0, 0},      // pages 1..3: black in both palettes
        {{34}, 6, 0},                // colour 2 to its inverse
        {{50}, 6, 0},                // colour 2 to black
        {{19}, 0, 2},                // in the cycled range
        {{17, 63}, 6, 2},
    };
    for (const auto& c : cases) {
        PaletteEntries shown;
        for (int e : c.entries)
            shown.set(size_t(e));
        SCOPED_TRACE(shown.to_string());
        EXPECT_EQ(c.blink, palette_blink_due(p, shown));
        EXPECT_EQ(c.cycle, palette_cycle_due(p, shown));
    }
    PaletteEntries all;
    all.set();
    // Stopped blinking, a cycle over one colour, a range of page 1's black: nothing to show.
    palette_blink_period(p, 0);
    EXPECT_EQ(0, palette_blink_due(p, all));
    palette_cycle(p, 4, 4, 0, 2);
    EXPECT_EQ(0, palette_cycle_due(p, all));
    palette_cycle(p, 0, 9, 1, 2);
    EXPECT_EQ(0, palette_cycle_due(p, all));
    // A change of the shown colours, seen only through the entries given.
    const PaletteTable before = p.shown;
    palette_set(p, 5, 1, 2, 3);
    PaletteEntries e;
    e.set(4).set(6).set(68);
    EXPECT_FALSE(palette_shown_changed(before, p.shown, e));
    e.set(21);  // colour 5 of bank 1
    EXPECT_TRUE(palette_shown_changed(before, p.shown, e));
}

// A flip or step that leaves every shown entry as it is needs no tick of its own, but the
// ticks keep counting for a later one that changes an entry: the colours never stay behind.
TEST(Palette, TheTicksRunUntilTheFirstFlipOrStepThatChangesAShownEntry)
{
    const auto one = [](int entry) {
        PaletteEntries e;
        e.set(size_t(entry));
        return e;
    };
    const auto ticks_until_changed = [](Palette& p, int entry) {
        const PaletteRgb was = p.shown[size_t(entry)];
        for (int n = 1; n <= 100; ++n) {
            palette_tick(p);
            if (p.shown[size_t(entry)] != was)
                return n;
        }
        return 0;
    };
    {
        // Colour 0 blinking to the blink colour 7 shows white in phase 1; blinking back to
        // black from then on, the next flip shows black, and nothing after it.
        Palette p = fresh();
        palette_blink_colour(p, 7);
        tick_to_phase(p, 1);
        ASSERT_EQ((PaletteRgb{15, 15, 15}), p.shown[48]);
        palette_blink_colour(p, 0);
        EXPECT_EQ(6, palette_blink_due(p, one(48)));
        EXPECT_EQ(6, ticks_until_changed(p, 48));
        EXPECT_EQ(BLACK, p.shown[48]);
        EXPECT_EQ(0, palette_blink_due(p, one(48)));
        // The same for a blink map that makes colour 2 blink to itself.
        palette_blink_period(p, 6);
        tick_to_phase(p, 1);
        ASSERT_EQ(CYAN, p.shown[34]);
        palette_blink_map(p, 2, 2);
        EXPECT_EQ(6, palette_blink_due(p, one(34)));
        EXPECT_EQ(6, ticks_until_changed(p, 34));
        EXPECT_EQ(RED, p.shown[34]);
        EXPECT_EQ(0, palette_blink_due(p, one(34)));
    }
    {
        // A palette command in phase 1 shows A: the next flip (to A) changes nothing, the one
        // after it does.
        Palette p = fresh();
        tick_to_phase(p, 1);
        palette_set(p, 2, 15, 0, 0);
        ASSERT_EQ(RED, p.shown[34]);
        EXPECT_EQ(12, palette_blink_due(p, one(34)));
        EXPECT_EQ(12, ticks_until_changed(p, 34));
    }
    {
        // Cycling blue, blue, green over entries 17..19: entry 18 keeps blue at the first step
        // and turns green at the second.
        Palette p = fresh();
        palette_set(p, 2, 0, 0, 15);
        palette_cycle(p, 1, 3, 0, 2);
        EXPECT_EQ(4, palette_cycle_due(p, one(18)));
        EXPECT_EQ(4, ticks_until_changed(p, 18));
        // A palette command shows A over the moved range: the step that brings B round to A
        // again changes nothing shown, the one after it does.
        Palette q = fresh();
        palette_cycle(q, 1, 3, 0, 2);
        for (int i = 0; i < 4; ++i)
            palette_tick(q);  // two steps: B is A moved two entries on
        palette_set(q, 9, 1, 1, 1);
        ASSERT_EQ(q.a[17], q.shown[17]);
        EXPECT_EQ(4, palette_cycle_due(q, one(17)));
        EXPECT_EQ(4, ticks_until_changed(q, 17));
    }
}

TEST(Palette, ScreenColoursFollowTheBacklightLevel)
{
    struct Case {
        PaletteRgb c;
        int level;
        bool on;
        uint32_t rgb;
    };
    const Case cases[] = {
        {{15, 8, 0}, 15, true, 0xFF8800},
        {{15, 8, 0}, 7, true, 0x7F3800},  // 15 shows 127, 8 shows 3 x 16 + 8
        {{15, 15, 15}, 0, true, 0x0F0F0F},
        {{15, 15, 15}, 15, false, 0x000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.rgb, palette_screen_rgb(c.c, c.level, c.on)) << c.level;
}

}  // namespace
