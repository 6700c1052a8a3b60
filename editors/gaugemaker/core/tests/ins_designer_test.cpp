#include <gtest/gtest.h>

#include "gaugemaker/core/ins_designer.h"
#include "gaugemaker/core/ins_save.h"
#include "ins_fixture.h"
#include "platform/file_io.h"
#include "platform/ini.h"

namespace {

TEST(InsDesigner, CommandLines)
{
    struct Case {
        std::vector<std::string> args;
        std::string file;
        int x, y;
    };
    const Case cases[] = {
        {{}, "", 100, 50},
        {{"gauge.I16"}, "gauge.I16", 100, 50},
        {{"my gauges/a b.I16", "300", "200"}, "my gauges/a b.I16", 305, 210},
        {{"\"C:\\my gauges\\a b.I16\" 300 200"}, "C:\\my gauges\\a b.I16", 305, 210},
        {{"\"unclosed name 300 200"}, "unclosed name 300 200", 100, 50},
        {{"g.I16", "-20", "7"}, "g.I16", -15, 17},
        {{"g.I16", "300"}, "g.I16", 100, 50},
        {{"g.I16", "3x", "200"}, "g.I16", 100, 50},
        {{"g.I16", "99999999999", "1"}, "g.I16", 100, 50},
    };
    for (const Case& c : cases) {
        const InsCommandLine cl = ins_parse_command_line(c.args);
        EXPECT_EQ(cl.file, c.file) << c.file;
        EXPECT_EQ(cl.x, c.x) << c.file;
        EXPECT_EQ(cl.y, c.y) << c.file;
    }
}

TEST(InsDesigner, FoldersAreKeptRelativeToTheProgram)
{
    IniFile ini;
    ini_parse(ini, "[Instrument Editor]\r\nBorderPath=..\\frames\\\r\nLastDataPath=/data/g/\r\n");
    InsFolders f = ins_folders_read(ini, "/opt/suite/bin/");
    EXPECT_EQ(f.background, "/opt/suite/bin/");
    EXPECT_EQ(f.border, "/opt/suite/frames/");
    EXPECT_EQ(f.last_data, "/data/g/");
    f.background = "/opt/suite/pictures/";
    ins_folders_write(ini, f, "/opt/suite/bin/");
    EXPECT_EQ(ini_get_string(ini, INS_SETTINGS_SECTION, "BackgroundPath", ""), "../pictures/");
    EXPECT_EQ(ini_get_string(ini, INS_SETTINGS_SECTION, "BorderPath", ""), "../frames/");
}

TEST(InsDesigner, SwatchRules)
{
    const uint32_t c = 0x112233;
    struct Case {
        InsSwatch kind;
        uint32_t field;
        std::optional<ColorRef> chosen;
        bool box;
        uint32_t result;
    };
    const Case cases[] = {
        {InsSwatch::PLAIN, c, 0x445566u, false, 0x445566},
        {InsSwatch::PLAIN, c, std::nullopt, false, c},
        {InsSwatch::TRANSPARENT, c, std::nullopt, false, c | INS_TRANSPARENT_USED},
        {InsSwatch::TRANSPARENT, c, 0x010203u, false, 0x010203 | INS_TRANSPARENT_USED},
        {InsSwatch::RING, c | INS_RING_OFF, 0x445566u, true, 0x445566},
        {InsSwatch::RING, c, 0x445566u, false, 0x445566 | INS_RING_OFF},
        {InsSwatch::RING, c | INS_RING_OFF, std::nullopt, false, c | INS_RING_OFF},
        {InsSwatch::CIRCLE, c | INS_PIE, 0x445566u, false, 0x445566},
        {InsSwatch::CIRCLE, c, std::nullopt, true, c | INS_PIE},
    };
    for (const Case& k : cases)
        EXPECT_EQ(ins_swatch_result(k.kind, k.field, k.chosen, k.box), k.result)
            << int(k.kind) << " " << std::hex << k.field;
    EXPECT_EQ(ins_swatch_start(c | INS_PIE | INS_RING_OFF), c);
}

TEST(InsDesigner, AnglesMoveInStepsOfFive)
{
    EXPECT_EQ(ins_angle_position(17), 3);
    EXPECT_EQ(ins_angle_position(-17), -3);
    EXPECT_EQ(ins_angle_position(-180), -36);
    EXPECT_EQ(ins_angle_of_position(3), 15);
    EXPECT_EQ(ins_anim_period_ms(INS_RES_MAIN_SCALE), 320);
    EXPECT_EQ(ins_anim_period_ms(INS_RES_SUB_SCALE), 160);
    EXPECT_EQ(ins_anim_period_ms(INS_RES_HIGH), 80);
    EXPECT_EQ(ins_anim_period_ms(INS_RES_HIGHEST), 40);
}

std::unique_ptr<InsDesigner> designer()
{
    auto d = std::make_unique<InsDesigner>();
    d->model.font_file = INS_TEST_FONT;
    return d;
}

TEST(InsDesigner, ConnectedCirclesFollowLengthBegin)
{
    auto d = designer();
    ins_designer_start(*d, {});
    InstrumentSettings& s = d->model.settings;
    d->snapshot = ins_settings_encode(s);
    ins_length_begin_moved(*d, 120);  // radii 0 and never set: nothing moves
    EXPECT_EQ(s.circle_size, (std::array<int32_t, 3>{0, 0, 0}));
    d->snapshot = ins_settings_encode(s);
    ins_circle_moved(*d, INS_CIRCLE_FRONT, 40);
    ins_length_begin_moved(*d, 70);
    EXPECT_EQ(s.circle_size[INS_CIRCLE_FRONT], -10);
    d->snapshot = ins_settings_encode(s);
    ins_length_begin_moved(*d, 90);  // linked: it follows back although not positive
    EXPECT_EQ(s.circle_size[INS_CIRCLE_FRONT], 10);
    s.connect = 0;
    d->snapshot = ins_settings_encode(s);
    ins_length_begin_moved(*d, 100);
    EXPECT_EQ(s.circle_size[INS_CIRCLE_FRONT], 10);
}

TEST(InsDesigner, StartWithoutAFileIsMarkedOnceTheDialogIsFilled)
{
    auto d = designer();
    const InsOpenResult r = ins_designer_start(*d, {});
    EXPECT_FALSE(r.loaded);
    EXPECT_TRUE(r.message.empty());
    EXPECT_EQ(d->model.settings, ins_settings_defaults());
    EXPECT_EQ(ins_title(*d), "Instrument Editor - Untitled");
    EXPECT_TRUE(ins_apply_changes(*d, 1, false));
    EXPECT_EQ(ins_title(*d), "Instrument Editor - Untitled *");
    EXPECT_FALSE(d->preview_picture.empty());
    EXPECT_FALSE(ins_apply_changes(*d, 1, false));  // nothing changed since
    EXPECT_EQ(ins_save_as_action(*d), InsSaveAction::SAVE);
}

TEST(InsDesigner, LoadTakesTheFileAndAFailedLoadChangesNothing)
{
    InsScratch dir;
    auto m = ins_test_model();
    m->settings.rp_size = 11;
    m->settings.resolution = INS_RES_MAIN_SCALE;
    const std::string path = dir.file("g.I16");
    ASSERT_EQ(ins_save(*m, path, {}), InsError::NONE);
    auto d = designer();
    d->program_dir = "/prog/";
    ASSERT_TRUE(ins_designer_load(*d, path).loaded);
    EXPECT_EQ(d->current_file, path);
    EXPECT_EQ(d->folders.last_data, dir.dir() + "/");
    EXPECT_EQ(d->model.settings.rp_size, 11);
    EXPECT_FALSE(d->modified);
    EXPECT_FALSE(ins_apply_changes(*d, 1, false));
    EXPECT_EQ(ins_save_as_action(*d), InsSaveAction::COPY);
    ASSERT_TRUE(file_write_replace(dir.file("bad.I16"), std::vector<uint8_t>(40, 7)));
    const InsOpenResult r = ins_designer_load(*d, dir.file("bad.I16"));
    EXPECT_FALSE(r.loaded);
    EXPECT_NE(r.message.find("bad.I16"), std::string::npos);
    EXPECT_EQ(d->current_file, path);
    EXPECT_EQ(d->model.settings.rp_size, 11);
}

TEST(InsDesigner, AnimationRendersEachFrameOnce)
{
    auto d = designer();
    ins_designer_start(*d, {});
    d->model.settings.resolution = INS_RES_MAIN_SCALE;  // 7 frames
    ins_apply_changes(*d, 1, false);
    d->shown_frame = 1;
    ASSERT_TRUE(ins_anim_start(*d));
    for (int i = 0; i < 14; ++i)
        ins_anim_tick(*d);
    EXPECT_EQ(d->shown_frame, 3);
    EXPECT_EQ(d->model.frame_list.count, 7);  // twice round, each frame rendered once
    ins_anim_stop(*d);
    EXPECT_EQ(d->anim_mode, InsAnimMode::IDLE);
    EXPECT_EQ(d->shown_frame, 1);
    // A single frame stays where it is.
    d->model.settings.main_segments = 0;
    d->model.settings.length_begin = 3;
    ins_apply_changes(*d, 1, false);
    d->shown_frame = 1;
    ASSERT_TRUE(ins_anim_start(*d));
    ins_anim_tick(*d);
    ins_anim_tick(*d);
    EXPECT_EQ(d->shown_frame, 1);
}

}  // namespace
