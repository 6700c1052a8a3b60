/*
 * Drives the display's touch areas through a recording fixture. Areas are defined on the display
 * state, touches and lifts are fed in, and the packets the module would send are compared with the
 * expected ones. Some tests also check the display memory, the beeps or the area table directly.
 * The recorder keeps collecting until it is cleared, so later expectations in a test include the
 * earlier packets.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "disp_golden.h"
#include "disp_recorder.h"
#include "engine/display/bar_graph.h"
#include "engine/display/disp_draw.h"
#include "engine/display/touch_area.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The length stops before the terminating zero. The span points at the caller's characters, so
// they must outlive the call, as string literals do.
std::span<const uint8_t> text(const char* s)
{
    return {reinterpret_cast<const uint8_t*>(s), std::strlen(s)};
}

// Defines a key through the display's current window, because touch_define_rect takes its
// rectangle from there. The window stays changed afterwards.
void key(Display& d, DispRect r, uint8_t down, uint8_t up, const char* label = "",
         int kind = TOUCH_KEY)
{
    d.win = r;
    touch_define_rect(d, kind, down, up, text(label));
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes r;
    for (const Bytes& p : parts)
        r.insert(r.end(), p.begin(), p.end());
    return r;
}

TEST(Touch, BorderIsOutsideAndTheLaterAreaWins)
{
    DispFixture f;
    key(f.d, DispRect{10, 10, 50, 40}, 1, 2);
    key(f.d, DispRect{30, 20, 80, 60}, 3, 4);
    disp_touch(f, 10, 20);  // on the first key's left border: nothing
    disp_lift(f);
    EXPECT_TRUE(f.rec.sent.empty());
    disp_touch(f, 40, 30);  // inside both: the later one
    disp_lift(f);
    // Only the second key replies: code 3 for the press, code 4 for the lift.
    EXPECT_EQ(cat({disp_packet('A', {3}), disp_packet('A', {4})}), f.rec.sent);
    // 'AV' at a border point removes the area (edges count there).
    touch_delete_at(f.d, 10, 20, false);
    // Point (10, 20) lies on the first key's left edge and outside the second, which starts at x =
    // 30. The remaining area moves down to index 0.
    EXPECT_EQ(1, f.d.touch.count);
    EXPECT_EQ(3, f.d.touch.areas[0].down);
}

TEST(Touch, SlidingOntoAnotherKeyReleasesThenPresses)
{
    DispFixture f;
    key(f.d, DispRect{10, 10, 50, 40}, 1, 2);
    key(f.d, DispRect{60, 10, 100, 40}, 3, 4);
    // Taken after both keys are drawn, so it is the released look that the memory must return to.
    auto plain = f.d.mem;
    disp_touch(f, 20, 20);
    EXPECT_NE(plain, f.d.mem) << "pressed key inverted";
    disp_touch(f, 21, 21);  // less than 2 pixels: ignored
    disp_touch(f, 70, 20);
    disp_lift(f);
    EXPECT_EQ(cat({disp_packet('A', {1}), disp_packet('A', {2}), disp_packet('A', {3}),
                   disp_packet('A', {4})}),
              f.rec.sent);
    EXPECT_EQ(plain, f.d.mem) << "both keys shown released again";
    // Four packets but two beeps: one for each key pressed.
    EXPECT_EQ(2u, f.rec.beeps.size());
}

TEST(Touch, RadioGroupSwitches)
{
    DispFixture f;
    // The group must be set before the switches are defined for both to belong to group 3.
    f.d.touch.group = 3;
    key(f.d, DispRect{10, 10, 50, 40}, 11, 12, "", TOUCH_SWITCH);
    key(f.d, DispRect{60, 10, 100, 40}, 21, 22, "", TOUCH_SWITCH);
    disp_touch(f, 20, 20);
    disp_lift(f);
    disp_touch(f, 20, 20);  // already on: nothing
    disp_lift(f);
    // Still one packet after two touches, since touching the switch that is on sends nothing.
    EXPECT_EQ(disp_packet('A', {11}), f.rec.sent);
    disp_touch(f, 70, 20);  // the other: the first goes off without its up code
    disp_lift(f);
    EXPECT_EQ(cat({disp_packet('A', {11}), disp_packet('A', {21})}), f.rec.sent);
    EXPECT_EQ(0, touch_switch_state(f.d, 11));
    EXPECT_EQ(1, touch_switch_state(f.d, 21));
    EXPECT_EQ(21, touch_group_active(f.d, 3));
    // Setting a switch from the program keeps the group exclusive too: 21 goes off.
    touch_set_switch(f.d, 11, 1);
    EXPECT_EQ(11, touch_group_active(f.d, 3));
    EXPECT_EQ(0, touch_switch_state(f.d, 21));
}

TEST(Touch, RemovingAllWhilePressedWaitsForTheLift)
{
    DispFixture f;
    key(f.d, DispRect{10, 10, 50, 40}, 1, 2);
    auto plain = f.d.mem;
    disp_touch(f, 20, 20);
    // Code 0 matches no code of this key (1 and 2), yet it empties the table: it stands for all
    // areas.
    touch_delete_code(f.d, 0, false);
    EXPECT_EQ(0, f.d.touch.count);
    EXPECT_EQ(plain, f.d.mem);
    key(f.d, DispRect{10, 10, 50, 40}, 5, 6);
    // Drops the packet of the first press, so that what follows shows only replies of the new key.
    f.rec.clear();
    disp_touch(f, 30, 30);  // still the same finger: ignored
    disp_lift(f);
    EXPECT_TRUE(f.rec.sent.empty());
    disp_touch(f, 30, 30);
    EXPECT_EQ(disp_packet('A', {5}), f.rec.sent);
}

TEST(Touch, RemovingByCodeTakesAllMatches)
{
    DispFixture f;
    key(f.d, DispRect{0, 0, 20, 20}, 7, 0);
    key(f.d, DispRect{30, 0, 50, 20}, 8, 0);
    key(f.d, DispRect{60, 0, 80, 20}, 0, 7);
    // The code is compared with both codes of an area: 7 is the down code of the first and the up
    // code of the third. Only the area with 8 stays.
    touch_delete_code(f.d, 7, true);
    ASSERT_EQ(1, f.d.touch.count);
    EXPECT_EQ(8, f.d.touch.areas[0].down);
}

TEST(Touch, TouchMacroReplacesTheReply)
{
    DispFixture f;
    // Only code 5 has a macro, so the press runs it and sends nothing, while the lift still sends
    // code 6.
    f.rec.macros.insert({DispMacroKind::Touch, 5});
    key(f.d, DispRect{10, 10, 50, 40}, 5, 6);
    disp_touch(f, 20, 20);
    disp_lift(f);
    EXPECT_EQ(disp_packet('A', {6}), f.rec.sent);
    ASSERT_EQ(1u, f.rec.macros_run.size());
    EXPECT_EQ(5, f.rec.macros_run[0].second);
}

TEST(Touch, BarFreeAndDrawingAreas)
{
    DispFixture f;
    f.d.win = DispRect{10, 100, 110, 110};
    bar_define(f.d, 'R', 2, 0, 100, 1, 1);
    touch_define_bar(f.d, 2);
    f.d.win = DispRect{150, 0, 239, 60};
    touch_define_free(f.d);
    f.d.win = DispRect{0, 0, 100, 80};
    touch_define_draw(f.d, 2);
    disp_touch(f, 60, 105);
    disp_lift(f);
    // The reply numbers bars from 1, so index 2 is sent as 3. The touch at x = 60 is halfway along
    // 10 to 110, which gives about 50 of 100.
    EXPECT_EQ(disp_packet('B', {3, uint8_t(bar_value(f.d, 2))}), f.rec.sent);
    EXPECT_NEAR(50, bar_value(f.d, 2), 1);
    f.rec.clear();
    disp_touch(f, 160, 10);
    disp_touch(f, 170, 20);
    disp_lift(f);
    // The first byte tells the event: 1 press, 2 move, 0 lift. The lift repeats the last position.
    EXPECT_EQ(cat({disp_packet('H', {1, 160, 10}), disp_packet('H', {2, 170, 20}),
                   disp_packet('H', {0, 170, 20})}),
              f.rec.sent);
    disp_touch(f, 10, 10);
    disp_touch(f, 40, 40);
    disp_lift(f);
    // Drawing from (10, 10) to (40, 40) must also set the pixels between, here the point (25, 25).
    EXPECT_EQ(1, disp_pixel_test(f.d, f.d.mem.data(), 25, 25));
    // 'AB' on an undefined bar defines nothing.
    int n = f.d.touch.count;
    touch_define_bar(f.d, 9);
    EXPECT_EQ(n, f.d.touch.count);
}

TEST(Touch, TheTableHoldsEightyAreas)
{
    DispFixture f;
    for (int i = 0; i < 81; ++i) {
        f.d.win = DispRect{i, 0, i + 2, 2};
        touch_define_free(f.d);
    }
    EXPECT_EQ(int(f.d.touch.areas.size()), f.d.touch.count);
    // The loop defines areas with x1 from 0 to 80, one more than fit. The last slot holds x1 = 80,
    // so the newest area is kept and an earlier one gives way.
    EXPECT_EQ(80, f.d.touch.areas[79].x1);
}

TEST(Touch, KeysScreen)
{
    DispFixture f;
    key(f.d, DispRect{4, 4, 76, 36}, 1, 0, "Start");
    key(f.d, DispRect{84, 4, 156, 36}, 2, 0, "LLeft");
    // Frame style and label rotation apply to keys defined after they are set, so the order of
    // these lines decides the picture.
    f.d.touch.frame_style = 5;
    key(f.d, DispRect{164, 4, 236, 36}, 3, 0, "RRight");
    f.d.touch.frame_style = 13;
    key(f.d, DispRect{4, 44, 100, 84}, 4, 0, "Two|lines", TOUCH_SWITCH);
    f.d.touch.frame_style = 0;
    key(f.d, DispRect{110, 44, 130, 84}, 5, 0, "X");
    f.d.label.rotation = 1;
    f.d.touch.frame_style = 1;
    key(f.d, DispRect{140, 44, 170, 124}, 6, 0, "Up");
    disp_touch(f, 50, 60);  // switch on: shown pressed
    disp_lift(f);
    disp_touch(f, 30, 20);  // key held down
    EXPECT_TRUE(disp_matches_golden(f.d, "touch_keys"));
}

}  // namespace
