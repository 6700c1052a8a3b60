/*
 * Drives menu keys the way a user or host would: a key is defined from the current window, touches
 * and lifts are fed through the fixture, and the open box, the restored pixels and the packets in
 * the recorder are checked. A box can be opened by a touch or by a host command, and the two
 * differ in what they report. The recorder is cleared between steps so that a comparison covers
 * just the latest packets.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "disp_golden.h"
#include "disp_recorder.h"
#include "engine/display/disp_draw.h"
#include "engine/display/menu_touch.h"
#include "engine/display/touch_area.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Borrows the characters without their terminating zero, so s must outlive the use of the span.
std::span<const uint8_t> text(const char* s)
{
    return {reinterpret_cast<const uint8_t*>(s), std::strlen(s)};
}

// The key's rectangle is taken from d.win, so the window has to be set first. The key sends 1 when
// opened and 2 when closed by a second press. The leading letter of t is not shown: it picks the
// side the box opens to, U below and L to the left.
void menu_key(Display& d, DispRect r, const char* t, uint8_t first = 10)
{
    d.win = r;
    menu_define(d, 1, 2, first, text(t));
}

TEST(Menu, KeyOpensItsItemsBelowAndReleaseSendsTheItem)
{
    DispFixture f;
    menu_key(f.d, DispRect{10, 10, 60, 30}, "UFile|Open|Save|Exit");
    EXPECT_EQ(std::string("File"),
              std::string(reinterpret_cast<const char*>(f.d.menus[0].text.data())));
    disp_touch(f, 30, 20);
    disp_lift(f);
    const MenuBox& b = f.d.menu_box;
    ASSERT_EQ(3, b.count);
    // The key ends at row 30, so the box starts on row 31, flush with the key's left edge at 10.
    EXPECT_EQ(31, b.box.y1);
    EXPECT_EQ(10, b.box.x1);
    EXPECT_EQ(disp_packet('A', {1}), f.rec.sent);
    f.rec.clear();
    // Touch item 2 and lift: 'N' 10 + 2 - 1.
    int y2 = b.inner.y1 + b.item_height + 2;
    disp_touch(f, 20, y2);
    disp_lift(f);
    EXPECT_EQ(0, f.d.menu_box.count);
    EXPECT_EQ(disp_packet('N', {11}), f.rec.sent);
    // With menu macro 11 stored, the macro runs instead.
    f.rec.clear();
    f.rec.macros.insert({DispMacroKind::Menu, 11});
    disp_touch(f, 30, 20);
    disp_lift(f);
    disp_touch(f, 20, y2);
    disp_lift(f);
    ASSERT_EQ(1u, f.rec.macros_run.size());
    EXPECT_EQ(11, f.rec.macros_run[0].second);
    // Opening the box still sends 'A' 1, but the item's 'N' 11 is missing because the macro took
    // its place.
    EXPECT_EQ(disp_packet('A', {1}), f.rec.sent);
}

TEST(Menu, SecondPressClosesWithTheUpCodeAndRestoresTheScreen)
{
    DispFixture f;
    menu_key(f.d, DispRect{100, 10, 150, 30}, "LFile|Open|Save");
    auto before = f.d.mem;
    disp_touch(f, 120, 20);
    disp_lift(f);
    EXPECT_LT(f.d.menu_box.box.x2, 100) << "opened to the left";
    EXPECT_NE(before, f.d.mem);
    // While the box is open, other areas do not react.
    EXPECT_EQ(0, touch_point_in_area(f.d, 200, 100));
    disp_touch(f, 120, 20);
    disp_lift(f);
    EXPECT_EQ(0, f.d.menu_box.count);
    EXPECT_EQ(before, f.d.mem);
    EXPECT_EQ((Bytes{27, 'A', 1, 1, 27, 'A', 1, 2}), f.rec.sent);
    EXPECT_EQ(1, f.d.touch.count) << "the items area went with the box";
}

TEST(Menu, RequestBeforeOpeningAndCommands)
{
    DispFixture f;
    menu_key(f.d, DispRect{200, 10, 239, 30}, "UEdit|Cut|Copy|Paste|Delete");
    menu_touch_mode(f.d, 0);
    disp_touch(f, 220, 20);
    disp_lift(f);
    EXPECT_EQ(0, f.d.menu_box.count);
    // In touch mode 0 the press opens no box: the host gets a request, ESC 'T' 0, ahead of the
    // key's own code and can answer with menu_touch_mode 2.
    EXPECT_EQ((Bytes{27, 'T', 0, 27, 'A', 1, 1}), f.rec.sent);
    menu_touch_mode(f.d, 2);
    ASSERT_EQ(4, f.d.menu_box.count);
    EXPECT_FALSE(f.d.menu_box.auto_open);
    EXPECT_EQ(ZOLT_LAST_X, f.d.menu_box.box.x2) << "moved left to end at the last column";
    menu_previous(f.d);
    EXPECT_EQ(4, f.d.menu_box.selected);
    menu_previous(f.d);
    // Selection goes back from 4 to 3, forward to 4, and then stays there: menu_next does not wrap
    // to the first item.
    menu_next(f.d);
    menu_next(f.d);
    EXPECT_EQ(4, f.d.menu_box.selected);
    f.rec.clear();
    menu_send(f.d);
    // A box opened by command reports the plain item number 4. The key's first code of 10 is not
    // added, which would have given 10 + 4 - 1 = 13.
    EXPECT_EQ(disp_packet('N', {4}), f.rec.sent);
    f.rec.clear();
    menu_send(f.d);  // no box: 'N' 0
    EXPECT_EQ(disp_packet('N', {0}), f.rec.sent);
}

TEST(Menu, TextIsCutAtTheSlotBufferAndSlotsRunOut)
{
    DispFixture f;
    std::string t = "UL|" + std::string(600, 'x');
    for (int i = 0; i < int(f.d.menus.size()) + 1; ++i) {
        f.d.win = DispRect{i * 20, 0, i * 20 + 18, 18};
        menu_define(f.d, 1, 2, 1, text(t.c_str()));
    }
    EXPECT_EQ(int(f.d.menus.size()), f.d.touch.count);
    EXPECT_EQ(0, f.d.menus[0].text[MENU_TEXT_BYTES - 1]);
    // Removing a menu key frees its slot.
    touch_delete_code(f.d, 1, false);
    // All keys here share the down code 1, so the one deletion reaches slot 3 as well as the
    // first.
    EXPECT_FALSE(f.d.menus[3].used);
}

TEST(Menu, MenuScreen)
{
    DispFixture f;
    menu_key(f.d, DispRect{4, 4, 60, 24}, "UFile|Open|Save|Exit");
    disp_touch(f, 20, 14);
    disp_lift(f);
    disp_touch(f, 20, f.d.menu_box.inner.y1 + f.d.menu_box.item_height + 2);
    f.d.menu.rotation = 1;
    menu_open_at(f.d, 150, 120, 2, text("One|Two|Three"));
    EXPECT_TRUE(disp_matches_golden(f.d, "menu_box"));
}

}  // namespace
