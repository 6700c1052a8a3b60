/*
 * Tests the designer's logic without a window, from the command line and stored folders to opening
 * files, importing pictures and playing the animation. Most tests build a designer, start it with
 * or without a file, change it and then call ins_apply_changes, whose result tells whether
 * anything had changed since the designer was last brought up to date. The files are real ones in
 * a scratch folder, written by ins_save and the picture writers or made broken on purpose. Where
 * an operation must change nothing, encoded settings, packed picture bytes, the current file or
 * the modified mark are compared with their state before it.
 */
#include <gtest/gtest.h>

#include "gaugemaker/core/ins_designer.h"
#include "gaugemaker/core/ins_save.h"
#include "hostile_lists.h"
#include "imaging/codecs/bmp.h"
#include "imaging/codecs/png_write.h"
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
    // A position is shifted by 5 and 10, so 300 200 becomes 305 210 and -20 7 becomes -15 17.
    // Unless both numbers are present, whole and in range, x and y together fall back to 100 and
    // 50. A single argument holding the entire line is split as well and loses its quotes; after
    // an unclosed quote the numbers count as part of the name.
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
    // BorderPath is relative and written with backslashes, LastDataPath is absolute, and
    // BackgroundPath is missing, which makes it fall back to the program's folder.
    ini_parse(ini, "[Instrument Editor]\r\nBorderPath=..\\frames\\\r\nLastDataPath=/data/g/\r\n");
    InsFolders f = ins_folders_read(ini, "/opt/suite/bin/");
    EXPECT_EQ(f.background, "/opt/suite/bin/");
    EXPECT_EQ(f.border, "/opt/suite/frames/");
    EXPECT_EQ(f.last_data, "/data/g/");
    f.background = "/opt/suite/pictures/";
    // Writing reverses the reading: /opt/suite/pictures/ seen from /opt/suite/bin/ becomes
    // ../pictures/. The border folder comes back with forward slashes although it was read with
    // backslashes.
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
        // Holds no value when no colour was picked; the field then keeps its colour, but the box
        // still counts.
        std::optional<ColorRef> chosen;
        bool box;
        uint32_t result;
    };
    // The box works in opposite directions: ticked, it clears INS_RING_OFF on a ring but sets
    // INS_PIE on a circle. A transparent swatch gets INS_TRANSPARENT_USED even when no new colour
    // was picked.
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
    // The flags share the field with the colour and must be stripped before the colour is offered
    // for a new choice.
    EXPECT_EQ(ins_swatch_start(c | INS_PIE | INS_RING_OFF), c);
}

TEST(InsDesigner, AnglesMoveInStepsOfFive)
{
    // Positions are cut towards zero, not rounded down: -17 / 5 gives -3, where rounding down
    // would give -4. The way back is therefore not exact, as 17 becomes position 3 and then 15.
    EXPECT_EQ(ins_angle_position(17), 3);
    EXPECT_EQ(ins_angle_position(-17), -3);
    EXPECT_EQ(ins_angle_position(-180), -36);
    EXPECT_EQ(ins_angle_of_position(3), 15);
    // The period halves from one resolution to the next finer one, from 320 ms down to 40 ms.
    EXPECT_EQ(ins_anim_period_ms(INS_RES_MAIN_SCALE), 320);
    EXPECT_EQ(ins_anim_period_ms(INS_RES_SUB_SCALE), 160);
    EXPECT_EQ(ins_anim_period_ms(INS_RES_HIGH), 80);
    EXPECT_EQ(ins_anim_period_ms(INS_RES_HIGHEST), 40);
}

// Sets the font file before anything is measured or drawn, so that label sizes come from the test
// font.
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
    // No ins_apply_changes runs in this test, so the snapshot is brought up to date by hand
    // between the moves of the begin length.
    d->snapshot = ins_settings_encode(s);
    ins_length_begin_moved(*d, 120);  // radii 0 and never set: nothing moves
    EXPECT_EQ(s.circle_size, (std::array<int32_t, 3>{0, 0, 0}));
    d->snapshot = ins_settings_encode(s);
    ins_circle_moved(*d, INS_CIRCLE_FRONT, 40);
    ins_length_begin_moved(*d, 70);
    // The begin length went from 120 to 70 and the radius follows by the same 50: 40 - 50 = -10.
    EXPECT_EQ(s.circle_size[INS_CIRCLE_FRONT], -10);
    d->snapshot = ins_settings_encode(s);
    ins_length_begin_moved(*d, 90);  // linked: it follows back although not positive
    // From 70 to 90 adds 20 to the -10 that was kept. Had the radius been cut to 0 on the way
    // down, it would now be 20.
    EXPECT_EQ(s.circle_size[INS_CIRCLE_FRONT], 10);
    // With connect off, the same kind of move leaves the radius at 10.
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
    // The first call after a start without a file reports a change, which sets the mark in the
    // title; the second finds nothing new.
    EXPECT_TRUE(ins_apply_changes(*d, 1, false));
    EXPECT_EQ(ins_title(*d), "Instrument Editor - Untitled *");
    EXPECT_FALSE(d->preview_picture.empty());
    EXPECT_FALSE(ins_apply_changes(*d, 1, false));  // nothing changed since
    // No file holds this instrument yet, so there is nothing to copy. The unmodified loaded one in
    // the next test gives COPY instead.
    EXPECT_EQ(ins_save_as_action(*d), InsSaveAction::SAVE);
}

TEST(InsDesigner, LoadTakesTheFileAndAFailedLoadChangesNothing)
{
    InsScratch dir;
    auto m = ins_test_model();
    // A value to recognise the saved instrument by, after the good load and again after the failed
    // one.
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
    // Unlike a start without a file, a load leaves nothing for the first call to report, so an
    // instrument just opened is not marked as modified.
    EXPECT_FALSE(ins_apply_changes(*d, 1, false));
    EXPECT_EQ(ins_save_as_action(*d), InsSaveAction::COPY);
    // Forty equal bytes do not form an instrument file, so the load has to fail before it touches
    // the model, the current file or the settings.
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
    // More ticks than there are frames, so some frames must be shown again. A count still at 7
    // afterwards means those came from the frame list.
    for (int i = 0; i < 14; ++i)
        ins_anim_tick(*d);
    EXPECT_EQ(d->shown_frame, 3);
    EXPECT_EQ(d->model.frame_list.count, 7);  // twice round, each frame rendered once
    ins_anim_stop(*d);
    EXPECT_EQ(d->anim_mode, InsAnimMode::IDLE);
    // Stopping goes back to frame 1, where the animation began, instead of staying on frame 3.
    EXPECT_EQ(d->shown_frame, 1);
    // A single frame stays where it is.
    d->model.settings.main_segments = 0;
    d->model.settings.length_begin = 3;
    ins_apply_changes(*d, 1, false);
    d->shown_frame = 1;
    ASSERT_TRUE(ins_anim_start(*d));
    // With N = 1 neither frame 0, the gauge without its indicator, nor a frame 2 may come up,
    // whichever way the animation steps.
    ins_anim_tick(*d);
    ins_anim_tick(*d);
    EXPECT_EQ(d->shown_frame, 1);
}

TEST(InsDesigner, ARefusedPictureLeavesTheOneInPlace)
{
    // Both slots hold a picture (the frame picture's key in use), the instrument is saved.
    InsScratch dir;
    ASSERT_TRUE(bmp_write(ins_test_picture(8, 6, 0x102030), dir.file("back.bmp")));
    const DibImage frame = ins_test_picture(9, 9, 0x00FF00);
    // The key equals the picture's only colour, so the import has to deal with transparency too.
    const BgrTriple key = bgr_of(0x00FF00);
    ASSERT_TRUE(png_write(frame, &key, 1, dir.file("frame.png")));
    auto d = designer();
    ins_designer_start(*d, {});
    std::string why;
    ASSERT_TRUE(ins_designer_import(*d, INS_PICTURE_BACKGROUND, dir.file("back.bmp"), &why));
    ASSERT_TRUE(ins_designer_import(*d, INS_PICTURE_FRAME, dir.file("frame.png"), &why));
    // The imports set the mark; it is cleared by hand so that a refused import setting it again
    // would be noticed.
    d->modified = false;
    const auto settings = ins_settings_encode(d->model.settings);
    const std::array<DibBlock, INS_PICTURES> pictures = {d->model.pictures[0].packed,
                                                         d->model.pictures[1].packed};
    const DibBlock preview = d->preview_picture.packed;

    // Files that cannot be taken, each with the reason it is refused.
    ASSERT_TRUE(file_write_replace(dir.file("long.gif"), hostile_lists::gif_frames(4, 4, 300)));
    // The last argument counts from 0 and the message from 1, so index 1 is reported as image 2.
    ASSERT_TRUE(file_write_replace(dir.file("empty.gif"), hostile_lists::gif_frames(4, 4, 3, 1)));
    ASSERT_TRUE(
        file_write_replace(dir.file("cut.gif"), hostile_lists::gif_frames_cut(64, 64, 16, 3)));
    // The signature is right but the file ends inside the header, so it is refused for its
    // contents and not for an unknown type.
    ASSERT_TRUE(file_write_replace(dir.file("junk.bmp"), std::vector<uint8_t>{'B', 'M', 1, 2}));
    const struct {
        const char* file;
        const char* reason;
    } refused[] = {
        {"long.gif", "300 images"},
        {"empty.gif", "image 2 is 0 x 0 dots"},
        {"cut.gif", "the file ends before the picture is complete"},
        {"junk.bmp", ""},
        {"missing.png", ""},
    };
    // Each slot already holds a picture, so a refused import could damage either the slot it aims
    // at or the other one; both are compared each time.
    for (int slot : {INS_PICTURE_BACKGROUND, INS_PICTURE_FRAME}) {
        for (const auto& c : refused) {
            // Emptied so that the reason left by the previous file cannot pass for this one's.
            why.clear();
            EXPECT_FALSE(ins_designer_import(*d, slot, dir.file(c.file), &why)) << c.file;
            EXPECT_FALSE(why.empty()) << c.file;
            EXPECT_NE(why.find(c.reason), std::string::npos) << c.file << ": " << why;
            EXPECT_EQ(ins_settings_encode(d->model.settings), settings) << c.file;
            EXPECT_EQ(d->model.pictures[0].packed, pictures[0]) << c.file;
            EXPECT_EQ(d->model.pictures[1].packed, pictures[1]) << c.file;
            EXPECT_EQ(d->preview_picture.packed, preview) << c.file;
            EXPECT_FALSE(d->modified) << c.file;
            // The successful imports left nothing pending, although this test has not called
            // ins_apply_changes before, so a true here could only come from the refused file.
            EXPECT_FALSE(ins_apply_changes(*d, 1, false)) << c.file;
        }
    }
    EXPECT_EQ(d->model.settings.picture[0].name, "back.bmp");
    EXPECT_EQ(d->model.settings.picture[1].name, "frame.png");
    // Clearing still empties a slot.
    ins_designer_clear_picture(*d, INS_PICTURE_FRAME);
    // The whole slot goes back to its initial state, name included, and not just the picture's
    // bytes.
    EXPECT_EQ(d->model.settings.picture[1], PictureSlot{});
    EXPECT_TRUE(d->model.pictures[1].empty());
}

TEST(InsDesigner, AFileThatDoesNotExistYetIsANewInstrumentAtStartAndWhenHandedOver)
{
    InsScratch dir;
    auto m = ins_test_model();
    m->settings.rp_size = 11;
    m->settings.resolution = INS_RES_MAIN_SCALE;
    const std::string path = dir.file("g.I16");
    ASSERT_EQ(ins_save(*m, path, {}), InsError::NONE);
    ASSERT_TRUE(bmp_write(ins_test_picture(8, 6, 0x102030), dir.file("back.bmp")));

    // At the start: the default instrument under the name, marked once the dialog is filled.
    auto first = designer();
    const InsOpenResult started = ins_designer_start(*first, dir.file("new.I16"));
    // A missing file counts as created, not as a failure, so there is no notice to show.
    EXPECT_TRUE(started.created);
    EXPECT_TRUE(ins_open_notice(started).empty());
    EXPECT_EQ(first->model.settings, ins_settings_defaults());
    EXPECT_TRUE(ins_apply_changes(*first, 1, false));
    EXPECT_EQ(ins_title(*first), "Instrument Editor - new.I16 *");

    // Handed to a designer that holds an instrument with a picture: the same.
    auto running = designer();
    ASSERT_TRUE(ins_designer_start(*running, path).loaded);
    // The picture is there to be left behind: opening the new name must empty the slot as well as
    // reset the settings.
    ASSERT_TRUE(
        ins_designer_import(*running, INS_PICTURE_BACKGROUND, dir.file("back.bmp"), nullptr));
    const InsOpenResult handed = ins_designer_open(*running, dir.file("other.I16"));
    EXPECT_TRUE(handed.created);
    EXPECT_FALSE(handed.loaded);
    EXPECT_TRUE(ins_open_notice(handed).empty());
    EXPECT_EQ(running->model.settings, ins_settings_defaults());
    EXPECT_TRUE(running->model.pictures[0].empty());
    EXPECT_EQ(running->current_file, dir.file("other.I16"));
    EXPECT_TRUE(ins_apply_changes(*running, 1, false));
    EXPECT_EQ(ins_title(*running), "Instrument Editor - other.I16 *");
    // The count has to belong to the default settings and not to the INS_RES_MAIN_SCALE instrument
    // held before.
    EXPECT_EQ(running->model.geo.frames, first->model.geo.frames);
    EXPECT_EQ(ins_save_as_action(*running), InsSaveAction::SAVE);

    // A file that is there but cannot be read is told and changes nothing.
    ASSERT_TRUE(ins_designer_open(*running, path).loaded);
    ASSERT_TRUE(file_write_replace(dir.file("bad.I16"), std::vector<uint8_t>(40, 7)));
    const InsOpenResult bad = ins_designer_open(*running, dir.file("bad.I16"));
    EXPECT_FALSE(bad.loaded || bad.created);
    EXPECT_NE(ins_open_notice(bad).find("bad.I16"), std::string::npos);
    EXPECT_EQ(running->current_file, path);
    EXPECT_EQ(running->model.settings.rp_size, 11);
}

TEST(InsDesigner, AnOlderLayoutTellsWhereItsPicturesCameFromAtStartAsWhenHandedOver)
{
    InsScratch dir;
    ASSERT_TRUE(file_write_replace(dir.file("empty.gif"), hostile_lists::gif_frames(4, 4, 3, 1)));
    ASSERT_TRUE(bmp_write(ins_test_picture(8, 6, 0x102030), dir.file("frame.bmp")));
    const std::string path = dir.file("old.I16");
    // This layout names its pictures, which are looked up beside the instrument; both therefore
    // lie in the same scratch folder.
    ASSERT_TRUE(file_write_replace(path, ins_old_layout_file("empty.gif", "frame.bmp")));
    auto started = designer();
    const std::string at_start = ins_open_notice(ins_designer_start(*started, path));
    auto running = designer();
    // Started empty so that the file arrives through ins_designer_open, the second of the two ways
    // in whose notices must agree.
    ins_designer_start(*running, {});
    const std::string handed = ins_open_notice(ins_designer_open(*running, path));
    EXPECT_EQ(at_start, handed);
    // Each picture is listed with its full path. The refused one adds its reason in brackets, and
    // it does not stop the other from being imported.
    EXPECT_EQ(at_start, "The pictures of this instrument were imported from:\n" +
                            dir.file("empty.gif") + " (" + "the header holds values the format " +
                            "does not allow: image 2 is 0 x 0 dots)\n" + dir.file("frame.bmp"));
    // The refused picture's name stays in its slot, without a picture.
    for (const auto& d : {started.get(), running.get()}) {
        EXPECT_EQ(d->model.settings.picture[INS_PICTURE_BACKGROUND].name, "empty.gif");
        EXPECT_TRUE(d->model.pictures[INS_PICTURE_BACKGROUND].empty());
        EXPECT_FALSE(d->model.pictures[INS_PICTURE_FRAME].empty());
    }
}

}  // namespace
