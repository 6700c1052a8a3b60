// The shell's parts without a window: LCD colours, the module picture's marks, key codes
// and the small-protocol server.
#include <gtest/gtest.h>

#include <Qt>

#include <vector>

#include "lcd_colours.h"
#include "module_picture.h"
#include "sim_keys.h"
#include "simengine/fw_thread.h"
#include "simengine/sim_module.h"
#include "small_proto.h"

using Bytes = std::vector<uint8_t>;

TEST(LcdColours, RecordsVariantsAndMixing)
{
    const int fstn_pos_white = lcd_record_index(lcd_variant_type(1, LcdType{}));
    EXPECT_EQ(1, fstn_pos_white);
    EXPECT_EQ(0xD1D1D4u, lcd_mix(1, 1).clear);
    EXPECT_EQ(0x191945u, lcd_mix(1, 1).set);
    EXPECT_EQ(0xD1D1D4u, lcd_mix(1, 100).clear);
    EXPECT_EQ(0x888887u, lcd_mix(1, 0).clear);
    EXPECT_EQ(0x000031u, lcd_mix(1, 0).set);
    EXPECT_EQ(0xB7B7BCu, lcd_mix(1, 50).clear);
    // Between off and half: (136 * 25 + 183 * 25) / 50 = 159 red.
    EXPECT_EQ(159u, lcd_mix(1, 25).clear >> 16);
    // A value outside 0..3 acts as variant 0 (STN blue, negative, LED white); custom keeps.
    EXPECT_EQ(19, lcd_record_index(lcd_variant_type(9, LcdType{})));
    LcdType own{.type = 2, .polariser = 0, .backlight = 3};
    EXPECT_EQ(27, lcd_record_index(lcd_variant_type(LCD_VARIANT_CUSTOM, own)));
}

TEST(ModulePicture, MarksPlaceTheDisplayNormalAndTurned)
{
    ModulePicture p = module_picture_build();
    ASSERT_TRUE(module_picture_analyse(p, 128));
    EXPECT_EQ(2, p.scale);
    EXPECT_EQ(74, p.left);
    EXPECT_EQ(38, p.top);
    EXPECT_EQ(553, p.right);
    EXPECT_EQ(293, p.bottom);
    EXPECT_EQ(p.at(0, 0), p.transparent);
    EXPECT_EQ(p.transparent, p.at(1, 0));  // the marker pixel is not drawn
    EXPECT_NE(p.border_slot, p.at(p.width / 2, p.height / 2));
    // Window units: module 292 x 164 with the display at (37, 19); turned 164 x 292 at (17, 37).
    EXPECT_EQ(292, p.width / p.scale);
    EXPECT_EQ(37, p.left / p.scale);
    EXPECT_EQ(19, p.top / p.scale);
    ModulePicture t = module_picture_turn(p);
    EXPECT_EQ(164, t.width / t.scale);
    EXPECT_EQ(17, t.left / t.scale);
    EXPECT_EQ(37, t.top / t.scale);
    EXPECT_EQ(p.at(100, 40), t.at(p.height - 1 - 40, 100));
    // A picture without a border above the display area is refused.
    ModulePicture flat = p;
    std::fill(flat.pixels.begin(), flat.pixels.end(), uint8_t(3));
    EXPECT_FALSE(module_picture_analyse(flat, 128));
}

TEST(SimKeys, CodePageAndKeypad)
{
    const struct {
        uint8_t in, out;
    } map[] = {
        {0xC4, 0x8E}, {0xD6, 0x99}, {0xDC, 0x9A}, {0xDF, 0xE1}, {0xE4, 0x84},
        {0xF6, 0x94}, {0xFC, 0x81}, {'a', 'a'},   {0xE9, 0xE9},
    };
    for (auto c : map)
        EXPECT_EQ(c.out, sim_key_to_module(c.in)) << int(c.in);
    EXPECT_EQ(7, sim_keypad_digit(Qt::Key_7));
    EXPECT_EQ(7, sim_keypad_digit(Qt::Key_Home));
    EXPECT_EQ(0, sim_keypad_digit(Qt::Key_Insert));
    EXPECT_EQ(-1, sim_keypad_digit(Qt::Key_A));
}

namespace {

// Feeds bytes to the server and collects everything it sends.
Bytes exchange(SmallProtoServer& sp, SimModule& m, const Bytes& in, uint8_t own = 7)
{
    Bytes out;
    for (uint8_t b : in)
        if (smallproto_parse(sp, b, m.input.room())) {
            Bytes a = smallproto_answer(sp, m, own);
            out.insert(out.end(), a.begin(), a.end());
        }
    return out;
}

Bytes frame(uint8_t type, const Bytes& data)
{
    Bytes f = {type, uint8_t(data.size())};
    f.insert(f.end(), data.begin(), data.end());
    uint8_t sum = 0;
    for (uint8_t b : f)
        sum = uint8_t(sum + b);
    f.push_back(sum);
    return f;
}

Bytes cat_bytes(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST(SmallProto, RequestsAndReplies)
{
    auto m = sim_create(SIM_ZOLT436_D);
    SmallProtoServer sp = smallproto_new(7);
    // 'i' folds to 'I': output count 0, input room capped at 250.
    EXPECT_EQ((Bytes{0x06, 0x12, 2, 0, 250, uint8_t(0x12 + 2 + 250)}),
              exchange(sp, *m, {0x12, 0x01, 'i', 0x7C}));
    EXPECT_EQ((Bytes{0x06}), exchange(sp, *m, {0x12, 0x03, 'D', 100, 50, 0xEF}));
    EXPECT_EQ(64, sp.packet_size);
    EXPECT_EQ(50, sp.timeout);
    EXPECT_EQ((Bytes{0x06, 0x12, 3, 64, 64, 50, uint8_t(0x12 + 3 + 64 + 64 + 50)}),
              exchange(sp, *m, frame(0x12, {'P'})));
    // 'R' repeats the last reply.
    EXPECT_EQ((Bytes{0x06, 0x12, 3, 64, 64, 50, uint8_t(0x12 + 3 + 64 + 64 + 50)}),
              exchange(sp, *m, frame(0x12, {'R'})));
    EXPECT_EQ((Bytes{0x06, 0x11, 0x00, 0x11}), exchange(sp, *m, frame(0x12, {'S'})));
    m->output.write(Bytes{1, 2, 3});
    EXPECT_EQ((Bytes{0x06, 0x11, 3, 1, 2, 3, uint8_t(0x11 + 3 + 6)}),
              exchange(sp, *m, frame(0x12, {'S'})));
    // A wrong sum is refused; data frames go into the input ring.
    EXPECT_EQ((Bytes{0x15}), exchange(sp, *m, {0x11, 0x02, 'A', 'B', 0x00}));
    EXPECT_EQ((Bytes{0x06}), exchange(sp, *m, frame(0x11, {'A', 'B'})));
    EXPECT_EQ(2u, m->input.count());
    // Bytes before a frame are ignored.
    EXPECT_EQ((Bytes{0x06}), exchange(sp, *m, cat_bytes({0x55, 0xAA}, frame(0x12, {'X'}))));
}

TEST(SmallProto, DataWithoutRoomIsRefusedAndNothingStored)
{
    auto m = sim_create(SIM_ZOLT436_D);
    m->input.write(Bytes(RING_BYTES - 100, 0x20));
    SmallProtoServer sp = smallproto_new(7);
    EXPECT_EQ((Bytes{0x15}), exchange(sp, *m, frame(0x11, Bytes(200, 'x'))));
    EXPECT_EQ(RING_BYTES - 100, m->input.count());
}

TEST(SmallProto, AddressSelection)
{
    auto m = sim_create(SIM_ZOLT436_D);
    SmallProtoServer sp = smallproto_new(3);
    const Bytes info = frame(0x12, {'I'});
    EXPECT_EQ(Bytes{}, exchange(sp, *m, info, 3));  // deselected at the start
    EXPECT_EQ((Bytes{0x06}), exchange(sp, *m, frame(0x12, {'A', 'S', 3}), 3));
    EXPECT_EQ(6u, exchange(sp, *m, info, 3).size());
    EXPECT_EQ(Bytes{}, exchange(sp, *m, frame(0x12, {'A', 'S', 4}), 3));  // another module
    EXPECT_EQ(Bytes{}, exchange(sp, *m, info, 3));
    EXPECT_EQ((Bytes{0x06}), exchange(sp, *m, frame(0x12, {'A', 'D', 3}), 3));
    EXPECT_EQ(Bytes{}, exchange(sp, *m, info, 3));
    // Address 7 is selected from the start.
    SmallProtoServer seven = smallproto_new(7);
    EXPECT_EQ(6u, exchange(seven, *m, info, 7).size());
}
