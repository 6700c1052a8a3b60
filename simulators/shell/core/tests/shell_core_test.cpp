// The shell's parts without a window: LCD colours and variants, the module picture's marks,
// the file a program is started with.
#include <gtest/gtest.h>

#include <vector>

#include "shell/core/lcd_colours.h"
#include "shell/core/module_picture.h"
#include "shell/core/sim_models.h"
#include "shell/core/sim_start_file.h"

TEST(LcdColours, RecordsVariantsAndMixing)
{
    const SimDescription& z = sim_desc_zolt436d();
    const int fstn_pos_white = lcd_record_index(shell_variant_type(z, 1, LcdType{}));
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
    EXPECT_EQ(19, lcd_record_index(shell_variant_type(z, 9, LcdType{})));
    LcdType own{.type = 2, .polariser = 0, .backlight = 3};
    EXPECT_EQ(27, lcd_record_index(shell_variant_type(z, LCD_VARIANT_CUSTOM, own)));
    // A model's own colours replace the table's where its description says.
    const LcdOverride off_clear[] = {{.record = 1, .slot = 5, .rgb = 0xA6A6AF}};
    EXPECT_EQ(0xA6A6AFu, lcd_mix(1, 0, off_clear).clear);
    EXPECT_EQ(0xD1D1D4u, lcd_mix(1, 1, off_clear).clear);
}

TEST(ModulePicture, MarksPlaceTheDisplayNormalAndTurned)
{
    ModulePicture p = module_picture_zolt436();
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

TEST(SimStartFile, ArgumentsMakeOneFullName)
{
    struct Case {
        std::vector<std::string> args;
        std::string want;
    } cases[] = {
        {{}, ""},
        {{"good.bmp"}, "/home/u/pics/good.bmp"},
        {{"../up.EEP"}, "/home/u/up.EEP"},
        {{"./a/./b.bin"}, "/home/u/pics/a/b.bin"},
        {{"/abs/x.EEP"}, "/abs/x.EEP"},
        {{"my", "file.bmp"}, "/home/u/pics/my file.bmp"},  // an unquoted name with a blank
        {{"\"quoted name.bmp\""}, "/home/u/pics/quoted name.bmp"},
        {{"\"/abs/q.bmp\""}, "/abs/q.bmp"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sim_start_file(c.args, "/home/u/pics"), c.want) << c.want;
}
