// What differs between the six members: identification, coordinate limits, drawing at the
// edge of their own display, hardcopy replies, the key grid reaching the host, the ports and
// the backlight switch, bar numbers and the groups and sub-letters a member lacks.
#include <gtest/gtest.h>

#include "lom436_harness.h"
#include "engine/sim_ports.h"

namespace {

struct MemberCase {
    SimModelId id;
    Bytes ident;
    int width, height;
    Bytes hardcopy;  // of the test's window, in the member's byte order
};

// Rows of 8 dots from the left edge (bit 7 leftmost, or bit 0 on the LOM422-C), or one band
// of the window's 4 rows: a byte a column, bit 0 on top.
const Bytes ROWS = {9, 4, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x80};
const Bytes ROWS_LSB = {9, 4, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x01};
const Bytes BAND = {9, 4, 6, 6, 6, 6, 6, 6, 6, 6, 8};

const MemberCase MEMBERS[] = {
    {SIM_LOM436_D, {0xF0, 0x80, 'H'}, 240, 128, ROWS},
    {SIM_LOM436_C, {0xF0, 0x40, 'H'}, 240, 64, ROWS},
    {SIM_LOM422_C, {0xA0, 0x50, 'h'}, 160, 80, ROWS_LSB},
    {SIM_LOM422_D, {0xA0, 0x80, 'H'}, 160, 128, ROWS},
    {SIM_LOM416_C, {0x80, 0x40, 'V'}, 128, 64, BAND},
    {SIM_LOM412_B, {0x78, 0x20, 'V'}, 120, 32, BAND},
};

class Lom436Member : public ::testing::TestWithParam<MemberCase> {};

TEST_P(Lom436Member, IdentifiesItselfAndClampsToItsDisplay)
{
    const MemberCase& c = GetParam();
    Lom436Harness h(c.id);
    h.run(esc("?"));
    EXPECT_EQ(h.replies(), c.ident);
    // A point beyond both edges lands on the last pixel.
    h.run(esc("P", {250, 250}));
    EXPECT_EQ(h.pixel(c.width - 1, c.height - 1), 1);
    EXPECT_EQ(h.ink(), 1);
    // An area reaching past the corner fills exactly up to it.
    h.run(cat({esc("DL"), esc("RS", {uint8_t(c.width - 8), uint8_t(c.height - 4), 255, 255})}));
    EXPECT_EQ(h.ink(), 32);
    EXPECT_EQ(h.ink({c.width - 8, c.height - 4, c.width - 1, c.height - 1}), 32);
}

TEST_P(Lom436Member, HardcopyOfADrawnAreaStartsAtItsLeftEdge)
{
    const MemberCase& c = GetParam();
    Lom436Harness h(c.id);
    h.run(cat({esc("RS", {3, 1, 10, 2}), esc("P", {11, 3}), esc("H", {3, 0, 11, 3})}));
    // Width 9, height 4; in rows two bytes a row (pixels 3..10 in the first byte, 11 in the
    // second), in a band 9 columns.
    EXPECT_EQ(h.replies(), c.hardcopy);
}

TEST_P(Lom436Member, APressedKeySendsItsCodeOnce)
{
    const MemberCase& c = GetParam();
    Lom436Harness h(c.id);
    const Lom436Grid& g = h.state().member->grid;
    // The last key (bottom right) has the last code after power-on.
    h.m().device.pointer(h.m(), true, c.width - 1, c.height - 1);
    h.idle();
    EXPECT_EQ(h.replies(), Bytes{uint8_t(g.keys())});
    h.m().device.pointer(h.m(), false, 0, 0);
    h.idle();
    EXPECT_TRUE(h.replies().empty());
    // 'TW' answers the key held now.
    h.m().device.pointer(h.m(), true, 0, 0);
    h.idle();
    h.run(esc("TW"));
    EXPECT_EQ(h.replies(), (Bytes{1, 1}));
}

TEST_P(Lom436Member, AnInputBitOfThePanelReachesTheHost)
{
    const MemberCase& c = GetParam();
    Lom436Harness h(c.id);
    sim_port_set_input(h.m(), 0x04);
    h.run(cat({esc("YR", {3}), esc("YR", {2}), esc("YR", {0})}));
    EXPECT_EQ(h.replies(), (Bytes{1, 0, 0x04}));
    h.run(esc("YW", {2, 1}));
    EXPECT_TRUE(sim_port_output(h.m()) & 0x02);
}

INSTANTIATE_TEST_SUITE_P(Members, Lom436Member, ::testing::ValuesIn(MEMBERS), [](const auto& info) {
    std::string s = model_row(info.param.id).name;
    s.erase(std::remove(s.begin(), s.end(), '-'), s.end());
    return s;
});

TEST(Lom436Members, CoordinateLimitsFollowTheDisplay)
{
    Lom436Harness c(SIM_LOM436_C);
    c.run(esc("P", {10, 100}));
    EXPECT_EQ(c.pixel(10, 63), 1);
    Lom436Harness d(SIM_LOM436_D);
    d.run(esc("P", {10, 100}));
    EXPECT_EQ(d.pixel(10, 100), 1);
    Lom436Harness v(SIM_LOM416_C);
    v.run(esc("P", {130, 70}));
    EXPECT_EQ(v.pixel(127, 63), 1);
}

TEST(Lom436Members, KeyGridsMapPointerPositions)
{
    struct Case {
        SimModelId id;
        int x, y, key;
    };
    const Case cases[] = {
        {SIM_LOM436_D, 0, 0, 1},      {SIM_LOM436_D, 0, 1, 1},     {SIM_LOM436_D, 239, 127, 60},
        {SIM_LOM436_D, 24, 22, 12},   {SIM_LOM436_D, 23, 21, 1},   {SIM_LOM416_C, 0, 0, 1},
        {SIM_LOM416_C, 3, 1, 1},      {SIM_LOM416_C, 28, 22, 7},   {SIM_LOM416_C, 127, 63, 15},
        {SIM_LOM422_D, 159, 127, 56}, {SIM_LOM412_B, 119, 16, 10}, {SIM_LOM436_C, 239, 63, 48},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lom436_key_at(lom436_member(c.id).grid, c.x, c.y), c.key)
            << model_row(c.id).name << " " << c.x << "," << c.y;
    // The cell of key 12 on the LOM436-D.
    EXPECT_EQ(lom436_key_rect(lom436_member(SIM_LOM436_D).grid, 11), (DispRect{24, 22, 47, 42}));
}

TEST(Lom436Members, PortsOfTheSmallMembers)
{
    Lom436Harness b(SIM_LOM412_B);
    b.run(esc("YW", {0, 0xFF}));
    EXPECT_EQ(sim_port_output(b.m()), 0x1F);
    sim_port_set_input(b.m(), 0xFF);
    b.run(esc("YR", {0}));
    EXPECT_EQ(b.replies(), Bytes{0x1F});

    Lom436Harness c(SIM_LOM416_C);
    EXPECT_EQ(sim_port_output(c.m()), 0xFF);
    c.run(cat({esc("YM", {2}), esc("YW", {0, 0})}));
    EXPECT_EQ(sim_port_output(c.m()), 0x3F);
    // Only the input lines are read: lines 7 and 8 are outputs now.
    sim_port_set_input(c.m(), 0xC1);
    c.run(esc("YR", {0}));
    EXPECT_EQ(c.replies(), Bytes{0x01});
    // The other members have no 'YM': its byte is read as new input.
    Lom436Harness d(SIM_LOM436_D);
    d.run(cat({esc("YM"), esc("S", {1, 'm'})}));
    EXPECT_EQ(d.replies(), Bytes{'m'});
}

TEST(Lom436Members, TheLom422CSwitchesItsBacklightWithOutputBit8)
{
    Lom436Harness h(SIM_LOM422_C);
    EXPECT_EQ(h.m().backlight.target, 100);
    h.run(esc("YL", {0}));
    EXPECT_TRUE(sim_port_output(h.m()) & 0x80);
    EXPECT_EQ(h.m().backlight.target, 0);
    h.run(esc("YW", {8, 0}));
    EXPECT_EQ(h.m().backlight.target, 100);
    // On for three ticks, then bit 8 is set again.
    h.run(cat({esc("YL", {0}), esc("YL", {3})}));
    EXPECT_FALSE(sim_port_output(h.m()) & 0x80);
    for (int i = 0; i < 3; ++i)
        sim_tick(h.m());
    EXPECT_TRUE(sim_port_output(h.m()) & 0x80);
    EXPECT_EQ(h.m().backlight.target, 0);

    // Elsewhere the backlight is a flag; the port stays as it is.
    Lom436Harness d(SIM_LOM436_D);
    d.run(esc("YL", {0}));
    EXPECT_EQ(d.m().backlight.target, 0);
    EXPECT_EQ(sim_port_output(d.m()), 0);
    d.run(esc("YL", {2}));
    EXPECT_EQ(d.m().backlight.target, 100);
}

TEST(Lom436Members, BarNumbersWrapAtTheMembersBarCount)
{
    // Bar 1 defined; the bar number that wraps onto it moves it.
    struct Case {
        SimModelId id;
        uint8_t alias;
    };
    for (const Case c : {Case{SIM_LOM412_B, 5}, Case{SIM_LOM416_C, 3}, Case{SIM_LOM436_D, 17}}) {
        Lom436Harness h(c.id);
        h.run(cat({esc("BR", {1, 0, 0, 9, 3, 0, 9, 255}), esc("B", {c.alias, 9})}));
        EXPECT_EQ(h.ink({0, 0, 9, 3}), 40) << model_row(c.id).name;
    }
}

TEST(Lom436Members, MissingGroupsAndSubLettersKeepTheInputInStep)
{
    // 'QM' reads its letter only where it exists; 'DC' exists on the larger members only;
    // 'I' is no group on the LOM422-C, so its bytes are plain characters.
    Lom436Harness d(SIM_LOM436_D);
    d.run(cat({esc("QM"), esc("S", {1, 'x'})}));
    EXPECT_TRUE(d.replies().empty());
    d.run(cat({esc("RS", {0, 0, 7, 7}), esc("CS", {0, 0, 7, 7}), esc("DL"), esc("DC")}));
    EXPECT_TRUE(d.m().display.show_clipboard);

    Lom436Harness b(SIM_LOM412_B);
    b.run(cat({esc("QM"), esc("S", {1, 'x'}), esc("DC")}));
    EXPECT_EQ(b.replies(), Bytes{'x'});
    EXPECT_FALSE(b.m().display.show_clipboard);

    Lom436Harness c(SIM_LOM422_C);
    c.run(cat({esc("I"), esc("S", {1, 'y'})}));
    EXPECT_EQ(c.replies(), Bytes{'y'});
}

}  // namespace
