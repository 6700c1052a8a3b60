// Touch keys and touch menus of the LOM450-E and the LOM450K-E: picture keys from the
// lineage's picture directory drawn and answering a touch, labels that keep every letter
// ("L", "Cat", "Open") in rotations 0..3, menu boxes in rotations 0..3 (the LOM450-E's at the
// key's anchor, the LOM450K-E's beside the key by its direction) with their items answering a
// touch, and the LOM450K-E's menu key keeping the menu style of its definition. Golden
// screens of both models.
#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "disp_golden.h"
#include "lom450_image.h"
#include "lom450k_golden.h"
#include "sim_pty.h"
#include "engine/devices/sim_devices.h"
#include "engine/sim_com_link.h"
#include "engine/sim_module.h"

namespace {

using lom450_test::pt;
using lom450_test::put24;
using lom450_test::put_bytes;
using lom450_test::rect;

Bytes str(const std::string& s)
{
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

// A running LOM450-E or LOM450K-E whose image a test fills before it starts.
struct Panel : SimHarness {
    explicit Panel(SimModelId id) : SimHarness(id, 0, false) {}
    void begin()
    {
        start();
        run(esc("TC", {0}));  // no terminal cursor blinking in the corner
        replies();
    }
    bool colour() { return m().display.geo.bits == 8; }
    // A pixel that is not the cleared display's.
    bool lit(int x, int y)
    {
        const Display& d = m().display;
        if (d.geo.bits == 8)
            return d.mem[size_t(y * 320 + x)] != 0;
        return (d.mem[size_t(y * d.geo.row_bytes + x / 8)] >> (7 - x % 8)) & 1;
    }
    uint8_t value(int x, int y)
    {
        const Display& d = m().display;
        return d.geo.bits == 8 ? d.mem[size_t(y * 320 + x)] : uint8_t(lit(x, y));
    }
    void touch(bool down, int x, int y)
    {
        m().device.pointer(m(), down, x, y);
        run(esc("="));
    }
    ::testing::AssertionResult matches(const std::string& name)
    {
        const std::string full = (colour() ? "lom450k_" : "lom450e_") + name;
        if (colour())
            return lom450k_matches_golden(m(), full);
        std::lock_guard lk(m().display.mem_lock);
        return disp_matches_golden(m().display, full);
    }
    // The bounding box of the lit pixels in r (empty when none).
    DispRect ink(const DispRect& r)
    {
        DispRect b{r.x2 + 1, r.y2 + 1, r.x1 - 1, r.y1 - 1};
        for (int y = r.y1; y <= r.y2; ++y)
            for (int x = r.x1; x <= r.x2; ++x)
                if (lit(x, y)) {
                    b.x1 = std::min(b.x1, x);
                    b.y1 = std::min(b.y1, y);
                    b.x2 = std::max(b.x2, x);
                    b.y2 = std::max(b.y2, y);
                }
        return b;
    }
};

class Lom450Touch : public ::testing::TestWithParam<SimModelId> {};

// Picture 1: a 16 x 8 picture whose rows alternate between full and a frame (1-bit), or in
// colour 4 with an edge of colour 2 (4-bit on the colour model).
Bytes picture_record(bool colour)
{
    if (colour) {
        Bytes b = {'B', 'H', '7', 16, 0, 8, 0, 4, 0};
        b.resize(b.size() + 3 * 256, 0);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; x += 2) {
                auto v = [&](int px) { return (px == 0 || y == 0 || px == 15 || y == 7) ? 2 : 4; };
                b.push_back(uint8_t(v(x) << 4 | v(x + 1)));
            }
        return b;
    }
    Bytes b = {'B', 'H', '7', 16, 0, 8, 0, 1, 0};
    for (int y = 0; y < 8; ++y) {
        const bool full = y == 0 || y == 7;
        b.push_back(full ? 0xFF : 0x80);
        b.push_back(full ? 0xFF : 0x01);
    }
    return b;
}

TEST_P(Lom450Touch, PictureKeyDrawsThePictureAndAnswersATouch)
{
    Panel h(GetParam());
    put24(h.m(), 48 + 3, 20000);
    put_bytes(h.m(), 20000, picture_record(h.colour()));
    h.begin();
    h.run(esc("UI", cat({pt(10, 10), {1}})));
    EXPECT_TRUE(h.lit(10, 10)) << "'UI' draws picture 1";
    // No colour touch-key image 2 on the LOM450K-E either: picture 1 itself is the key.
    h.run(esc("AU", cat({pt(100, 100), {1, 5, 6}, str("")})));
    EXPECT_TRUE(h.lit(100, 100));
    EXPECT_TRUE(h.lit(115, 107));
    EXPECT_FALSE(h.lit(116, 108));
    const uint8_t inside = h.value(105, 103);
    h.touch(true, 105, 103);
    EXPECT_NE(inside, h.value(105, 103)) << "pressed: shown inverted";
    h.touch(false, 105, 103);
    EXPECT_EQ(inside, h.value(105, 103));
    EXPECT_EQ((Bytes{27, 'A', 1, 5, 27, 'A', 1, 6}), h.replies());
    // 'AJ' with a picture the directory does not hold: nothing drawn, a key of no size.
    h.run(esc("AJ", cat({pt(200, 100), {7, 8, 9}, str("")})));
    h.touch(true, 201, 101);
    h.touch(false, 201, 101);
    EXPECT_EQ(Bytes{}, h.replies());
}

TEST_P(Lom450Touch, LabelsKeepTheirFirstLetterInEveryRotation)
{
    Panel h(GetParam());
    h.begin();
    // No key frames; "L" and "Cat" as keys, "Open" as a menu key's label (the LOM450K-E reads
    // a first 'O' as the box's direction, so its text starts with the direction 'U').
    const Bytes open = h.colour() ? str("UOpen|New|Save") : str("Open|New|Save");
    h.run(cat({esc("DL"), esc("AE", {0}), esc("AT", cat({rect(10, 10, 70, 40), {'l', 0}})),
               str("L"), esc("AT", cat({rect(80, 10, 140, 40), {'c', 0}})), str("Cat"),
               esc("AT", cat({rect(150, 10, 210, 40), {'a', 0}})), str("at"),
               esc("AM", cat({rect(220, 10, 300, 40), {'m', 0, 1}})), open}));
    const DispRect l = h.ink({11, 11, 69, 39}), cat_ = h.ink({81, 11, 139, 39}),
                   at = h.ink({151, 11, 209, 39}), o = h.ink({221, 11, 299, 39});
    EXPECT_FALSE(l.empty()) << "\"L\" is drawn";
    EXPECT_GT(cat_.x2 - cat_.x1, at.x2 - at.x1) << "\"Cat\" is wider than \"at\"";
    EXPECT_GT(o.x2 - o.x1, 3 * 7) << "all four letters of \"Open\"";
    // The same label turned 0, 1, 2 and 3 quarters: centred in square keys.
    for (int r = 0; r < 4; ++r) {
        const int x = 10 + 75 * r;
        h.run(cat({esc("AW", {uint8_t(r)}), esc("AT", cat({rect(x, 60, x + 69, 129), {0, 0}})),
                   str("Rot")}));
        const DispRect k{x + 1, 61, x + 68, 128};
        const DispRect b = h.ink(k);
        ASSERT_FALSE(b.empty()) << r;
        const bool along = r % 2 == 0;
        EXPECT_EQ(along, b.x2 - b.x1 > b.y2 - b.y1) << "rotation " << r;
        EXPECT_NEAR((b.x1 + b.x2) / 2, x + 35, 4) << "rotation " << r;
        EXPECT_NEAR((b.y1 + b.y2) / 2, 95, 4) << "rotation " << r;
    }
    EXPECT_TRUE(h.matches("labels"));
}

// The menu box of a key at (140, 100)-(180, 120) with the items One, Two, Three in font 5
// (7 x 12): W = 35, three items of 12 rows.
struct BoxCase {
    int rotation;
    DispRect anchored;  // LOM450-E: at the key's anchor, growing in the text direction
    DispRect beside;    // LOM450K-E: beside the key by the direction 'U'
};
constexpr BoxCase BOXES[] = {
    {0, {140, 121, 180, 160}, {140, 121, 180, 158}},
    {1, {181, 80, 220, 120}, {181, 80, 218, 120}},
    {2, {140, 60, 180, 99}, {140, 62, 180, 99}},
    {3, {100, 100, 139, 140}, {102, 100, 139, 140}},
};

TEST_P(Lom450Touch, MenusOpenInTheirRotationAndItemsAnswerATouch)
{
    for (const BoxCase& c : BOXES) {
        Panel h(GetParam());
        h.begin();
        h.run(cat({esc("DL"), esc("NW", {uint8_t(c.rotation)}),
                   esc("AM", cat({rect(140, 100, 180, 120), {0, 0, 20}})),
                   str("UMenu|One|Two|Three")}));
        h.touch(true, 160, 110);
        const MenuBox box = h.m().display.menu_box;
        ASSERT_EQ(3, box.count) << c.rotation;
        EXPECT_EQ(h.colour() ? c.beside : c.anchored, box.box) << "rotation " << c.rotation;
        EXPECT_TRUE(h.matches("menu_rot" + std::to_string(c.rotation)));
        // Item 1 lies where the text starts: the top, left, bottom or right of the box.
        const DispRect& in = box.inner;
        const int cx = (in.x1 + in.x2) / 2, cy = (in.y1 + in.y2) / 2;
        const int first[4][2] = {
            {cx, in.y1 + 2}, {in.x1 + 2, cy}, {cx, in.y2 - 2}, {in.x2 - 2, cy}};
        const int last[4][2] = {{cx, in.y2 - 2}, {in.x2 - 2, cy}, {cx, in.y1 + 2}, {in.x1 + 2, cy}};
        const int* p = first[c.rotation];
        h.touch(true, p[0], p[1]);
        EXPECT_EQ(1, h.m().display.menu_box.selected) << c.rotation;
        h.touch(false, p[0], p[1]);
        EXPECT_EQ((Bytes{27, 'N', 1, 20}), h.replies()) << c.rotation;
        h.touch(true, 160, 110);
        h.touch(false, 160, 110);
        p = last[c.rotation];
        h.touch(true, p[0], p[1]);
        h.touch(false, p[0], p[1]);
        EXPECT_EQ((Bytes{27, 'N', 1, 22}), h.replies()) << c.rotation;
    }
}

// The menu settings at definition and at opening: the LOM450K-E keeps font, zoom, spacing and
// rotation of the definition; the LOM450-E takes the rotation of the definition (its anchor)
// and the rest at opening.
TEST_P(Lom450Touch, MenuKeyStyleOfDefinitionOrOpening)
{
    Panel h(GetParam());
    h.begin();
    h.run(cat({esc("NF", {6}), esc("NZ", {2, 2}), esc("NY", {4}), esc("NW", {1}),
               esc("AM", cat({rect(20, 20, 60, 40), {0, 0, 1}})), str("UKey|A|B"), esc("NF", {3}),
               esc("NZ", {1, 1}), esc("NY", {0}), esc("NW", {0})}));
    h.touch(true, 40, 30);
    const MenuBox box = h.m().display.menu_box;
    ASSERT_EQ(2, box.count);
    EXPECT_EQ(1, box.rotation) << "the rotation of the definition";
    if (h.colour())
        EXPECT_EQ(16 * 2 + 4, box.item_height) << "font 6 (8 x 16) at zoom 2, spacing 4";
    else
        EXPECT_EQ(8, box.item_height) << "font 3 (6 x 8) at zoom 1, no spacing";
    EXPECT_TRUE(h.matches("menu_style"));
    h.touch(false, 40, 30);
    const Display& d = h.m().display;
    EXPECT_EQ(0, d.menu.rotation) << "the settings of the moment come back";
    EXPECT_EQ(1, d.menu.zoom_x);
    EXPECT_EQ(3, d.slots[FONT_SLOT_MENU].number);
}

// The host on the COM port hears the codes of a picture key and the item of a rotated menu.
TEST_P(Lom450Touch, TouchRepliesThroughTheComLink)
{
    SimPty pty;
    Panel h(GetParam());
    put24(h.m(), 48 + 3, 20000);
    put_bytes(h.m(), 20000, picture_record(h.colour()));
    h.begin();
    ComLinkPtr link = com_link_open(h.m(), 5, 9600, false);
    ASSERT_TRUE(link);
    auto serve = [&] { com_link_poll(*link); };
    pty.send(cat({esc("AU", cat({pt(100, 100), {1, 5, 6}, str("")})), esc("NW", {2}),
                  esc("AM", cat({rect(200, 100, 260, 120), {0, 0, 30}})), str("UMenu|A|B"),
                  esc("SB", {1, '.'})}));
    EXPECT_EQ(Bytes{'.'}, pty.receive(1, serve)) << "the definitions ran";
    h.touch(true, 105, 103);
    h.touch(false, 105, 103);
    EXPECT_EQ((Bytes{27, 'A', 1, 5, 27, 'A', 1, 6}), pty.receive(8, serve));
    // Rotation 2: item 1 is the lowest of the box.
    h.touch(true, 230, 110);
    const DispRect in = h.m().display.menu_box.inner;
    h.touch(true, (in.x1 + in.x2) / 2, in.y2 - 2);
    h.touch(false, (in.x1 + in.x2) / 2, in.y2 - 2);
    EXPECT_EQ((Bytes{27, 'N', 1, 30}), pty.receive(4, serve));
}

INSTANTIATE_TEST_SUITE_P(Models, Lom450Touch, ::testing::Values(SIM_LOM450_E, SIM_LOM450K_E),
                         [](const auto& info) {
                             return std::string(info.param == SIM_LOM450_E ? "E" : "KE");
                         });

TEST(Lom450eCommands, YsIsNotACommandOfTheLom450E)
{
    Panel h(SIM_LOM450_E);
    h.begin();
    // 'YS' ends at its letter: the version command after it runs whole.
    h.run(cat({esc("YS"), esc("SV")}));
    const std::string v = "QV LOM450 V1.4 Rev.D simulation";
    Bytes want(v.begin(), v.end());
    want.push_back(0);
    EXPECT_EQ(want, h.replies());
}

}  // namespace
