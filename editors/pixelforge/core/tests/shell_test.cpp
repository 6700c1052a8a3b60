// The shell without windows: settings, title, status texts and the commands' enabled states.
#include "bme_fixture.h"
#include "pixelforge/core/bme_commands.h"
#include "pixelforge/core/bme_shell.h"
#include "platform/ini.h"

#include <gtest/gtest.h>

#include <cstdint>

// These tests drive the editor's shell logic on plain values, with no window: an ini text becomes
// settings and goes back to an ini, and a state set up by hand is asked for texts, command states
// and tool changes. Settings pass from pf_settings_read through pf_settings_write, so what is
// written depends both on the values and on the text the target ini already holds. The later tests
// change one PixelForgeState step by step, so their expectations build on the lines before them.
// Numbers such as 354 or 439 are command ids.
TEST(BmeSettings, DefaultsPartialNumbersAndTheWriteOrder)
{
    IniFile ini;
    ini_parse(ini, "[PixelForge]\r\nWindowPos=3,0,0,800,600\r\nMaxSize=300\r\nFilterNr=10\r\n"
                   "File0=../data/a.bmp\r\nHelpPath=/opt/help/\r\n");
    RecentFiles recent = recent_make(PF_RECENT, PF_RECENT_FIRST_ID);
    int mirror = 0;
    // mirror starts at 0, so the 1 expected below can only have been set by this call.
    PixelForgeSettings s = pf_settings_read(ini, "/x/bin/", recent, &mirror);
    EXPECT_EQ(s.window_pos, (std::array<int, 5>{3, 0, 0, 800, 600}));
    EXPECT_EQ(s.max_size, (std::array<int, 2>{300, 800}));  // the height kept its default
    EXPECT_EQ(s.filter_nr, (std::array<int, 2>{10, 1}));
    EXPECT_EQ(mirror, 1);
    EXPECT_EQ(s.colorbox_pos, (std::array<int, 2>{100, 100}));
    EXPECT_EQ(s.alpha_threshold, 128);
    EXPECT_EQ(s.help_path, "/opt/help/");
    EXPECT_EQ(s.last_data_path, "/x/Data/");  // "..\Data\" against the program folder
    EXPECT_EQ(recent.paths[0], "../data/a.bmp");
    // Labels count from one, so index 1 is shown as "&2"; a slot without a path gets the
    // placeholder text.
    EXPECT_EQ(recent.labels[1], "&2 --- not used ---");

    // The target ini starts empty, so the key order checked below comes from the writer alone and
    // not from the order in the text that was read.
    IniFile out;
    s.last_data_path = "/x/pics/";
    pf_settings_write(out, s, "/x/bin/", recent);
    EXPECT_EQ(ini_key_names(out, "PixelForge"),
              (std::vector<std::string>{"WindowPos", "ColorboxPos", "MultidibboxPos", "MaxSize",
                                        "DoRLE", "DoGamma", "AlphaThreshold", "RemoveBorder",
                                        "LastDataPath", "HelpPath", "FilterNr", "File0", "File1",
                                        "File2", "File3", "File4", "File5", "File6", "File7"}));
    EXPECT_EQ(ini_get_string(out, "PixelForge", "WindowPos", ""), "3,0,0,800,600");
    // The path is stored relative to the program folder: /x/pics/ seen from /x/bin/ is ../pics/.
    EXPECT_EQ(ini_get_string(out, "PixelForge", "LastDataPath", ""), "../pics/");
    // The source held only "300", but this target has no MaxSize text to keep, so both numbers are
    // written.
    EXPECT_EQ(ini_get_string(out, "PixelForge", "MaxSize", ""), "300,800");
}

// A value the editor did not change goes back as the file held it, whatever it says: a dialog
// that never opened keeps its stored place; a changed one is written as numbers.
TEST(BmeSettings, ValuesNothingChangedAreWrittenBackAsStored)
{
    // Each stored text would change if it were parsed and printed again: numbers beyond 32 or 64
    // bits, leading zeros, a plus sign, trailing words, an extra number, or a path in another
    // form.
    struct Case {
        const char* key;
        const char* stored;
    } cases[] = {
        {"WindowPos", "1, 100,60,550,440"},
        {"ColorboxPos", "9223372036854775808,9223372036854775808"},
        {"MultidibboxPos", "2147483648,-9223372036854775809"},
        {"MultidibboxPos", "0100,+100 ; kept"},
        {"MaxSize", "99999999999"},
        {"DoRLE", "0002"},
        {"AlphaThreshold", "128 levels"},
        {"FilterNr", "11,1,7"},
        {"HelpPath", "..\\Help\\"},
        {"LastDataPath", "/x/bin/../Data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.stored);
        IniFile ini;
        ini_parse(ini, std::string("[PixelForge]\r\n") + c.key + "=" + c.stored + "\r\n");
        RecentFiles recent = recent_make(PF_RECENT, PF_RECENT_FIRST_ID);
        const PixelForgeSettings s = pf_settings_read(ini, "/x/bin/", recent, nullptr);
        // Writing goes into the same ini that was read, because the old text must still be there
        // to be kept.
        pf_settings_write(ini, s, "/x/bin/", recent);
        EXPECT_EQ(ini_get_string(ini, "PixelForge", c.key, ""), c.stored);
    }

    // Opened and moved, the dialog's place is the one it had; the others keep their text.
    IniFile ini;
    ini_parse(ini, "[PixelForge]\r\nColorboxPos=9223372036854775808,9223372036854775808\r\n"
                   "MultidibboxPos=2147483647,2147483647\r\n");
    RecentFiles recent = recent_make(PF_RECENT, PF_RECENT_FIRST_ID);
    PixelForgeSettings s = pf_settings_read(ini, "/x/bin/", recent, nullptr);
    // 9223372036854775808 is 2^63, one more than a signed 64-bit integer holds; reading limits it
    // to INT32_MAX instead of wrapping to a negative place.
    EXPECT_EQ(s.colorbox_pos, (std::array<int, 2>{INT32_MAX, INT32_MAX}));
    s.multidibbox_pos = {700, 500};
    pf_settings_write(ini, s, "/x/bin/", recent);
    // The value in the settings is the limited one, yet the longer text survives because the place
    // did not change. Printing the numbers would give 2147483647,2147483647.
    EXPECT_EQ(ini_get_string(ini, "PixelForge", "ColorboxPos", ""),
              "9223372036854775808,9223372036854775808");
    EXPECT_EQ(ini_get_string(ini, "PixelForge", "MultidibboxPos", ""), "700,500");
    EXPECT_EQ(ini_get_string(ini, "PixelForge", "DoRLE", ""), "2");  // a missing key is written
}

TEST(BmeSettings, WindowRectangleOfAnyNumbersStaysWithinWindowCoordinates)
{
    // pos holds a leading number, then left, top, right and bottom; rect holds a size instead of
    // the far edges. In the first case 550 - 100 gives the width 450 and 440 - 60 the height 380.
    struct Case {
        std::array<int, 5> pos;
        PfWindowRect rect;
    } cases[] = {
        {{1, 100, 60, 550, 440}, {true, 100, 60, 450, 380}},
        {{1, 10, 10, 20, 20}, {true, 10, 10, 220, 120}},  // the smallest window
        {{1, 0, 0, 0, 100}, {}},                          // no rectangle kept
        {{0, INT32_MIN, 0, INT32_MAX, 100}, {true, -32768, 0, 32767, 120}},
        {{1, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {true, -32768, -32768, 32767, 32767}},
        {{1, INT32_MAX, INT32_MAX, 1, 1}, {true, 32767, 32767, 220, 120}},
    };
    for (const Case& c : cases) {
        // INT32_MAX - INT32_MIN does not fit in 32 bits, so the extreme cases also check that the
        // size is limited without overflow. Edges in reverse order, as in the last case, still
        // give a valid rectangle of the smallest size.
        const PfWindowRect r = pf_window_rect(c.pos);
        EXPECT_EQ(r.valid, c.rect.valid) << c.pos[1] << "," << c.pos[2];
        // Without a valid rectangle the other fields carry no promise, so they are not compared.
        if (!c.rect.valid)
            continue;
        EXPECT_EQ((std::array<int, 4>{r.x, r.y, r.width, r.height}),
                  (std::array<int, 4>{c.rect.x, c.rect.y, c.rect.width, c.rect.height}))
            << c.pos[1] << "," << c.pos[2] << "," << c.pos[3] << "," << c.pos[4];
    }
}

TEST(BmeShellTexts, TitleSizeAndToolTexts)
{
    PixelForgeShell sh;
    PixelForgeState st;
    show_single(st, blank_dib(32, 32, 1));
    EXPECT_EQ(bme_title(sh, st), "PixelForge - Untitled");
    EXPECT_EQ(bme_status_size(st), "32 x 32, 1-bit");
    sh.current_path = "/data/pics/logo.bmp";
    // The star stands for a count other than zero, not for a positive one: undoing past the saved
    // state also leaves the file different from the picture.
    st.changes = -1;  // after an Undo following a save
    EXPECT_EQ(bme_title(sh, st), "PixelForge - logo.bmp *");

    st.cur_x = 4;
    st.cur_y = 7;
    EXPECT_EQ(bme_status_tool(st), "PosXY: 4,7  (right-click to pickup color)");
    // A nonzero drag_tool means a stroke is under way, and the text then describes that stroke
    // instead of the pickup hint.
    st.drag_tool = TOOL_RECTS;
    st.rect_solid = 1;
    st.start_x = 9;
    st.start_y = 2;
    // Both end points count: from 9 to 4 is 9 - 4 + 1 = 6 wide, and from 2 to 7 is 6 high,
    // whichever way the mouse was dragged.
    EXPECT_EQ(bme_status_tool(st),
              "draw a solid rectangle from  9,2  to  4,7   w:6 h:6  (right-click to abort)");
    st.drag_tool = TOOL_FILL;
    EXPECT_EQ(bme_status_tool(st), "fills at 4,7  (right-click to abort)");
}

TEST(BmeShellTexts, MenuHelpNamesTheKeysThatWork)
{
    PixelForgeShell sh;
    // Index 2 belongs to command 172, so 173 is the next slot, which has no path and gives an
    // empty text.
    sh.recent.paths[2] = "../x.bmp";
    EXPECT_EQ(bme_menu_help(sh, 353), "draw arcs 'ALT+S' (change arc)");
    EXPECT_EQ(bme_menu_help(sh, 346), "fills an area  'ALT+A'");
    EXPECT_EQ(bme_menu_help(sh, 426), "X-axis mirror  Ctrl+'H'");
    EXPECT_EQ(bme_menu_help(sh, 236), "Remove unused Border with same color Ctrl+'M'");
    EXPECT_EQ(bme_menu_help(sh, 322), "select white color  'ALT+W'");
    EXPECT_EQ(bme_menu_help(sh, 172), "Load File: '../x.bmp'");
    EXPECT_EQ(bme_menu_help(sh, 173), "");
    EXPECT_EQ(bme_menu_help(sh, 437), "");
    // Every key named in a status text is the command's own shortcut.
    for (const BmeCommand& c : bme_commands()) {
        if (!c.status || !*c.shortcut)
            continue;
        const std::string status = c.status;
        for (const char* key : {"'ALT+", "Ctrl+'"}) {
            const size_t at = status.find(key);
            if (at == std::string::npos)
                continue;
            // The letter follows the searched text, which is five characters long for 'ALT+ and
            // six for Ctrl+'. The leading quote tells the two apart.
            const char letter = key[0] == '\'' ? status[at + 5] : status[at + 6];
            const std::string shortcut = c.shortcut;
            // For 'ALT+S' the shortcut must contain "+S", so a changed key that is not carried
            // over to the status text fails here.
            EXPECT_NE(shortcut.find(std::string("+") + letter), std::string::npos)
                << c.id << " " << status;
        }
    }
}

TEST(BmeMenuStates, FollowTheDepthAndTheUndoState)
{
    // One row gives a depth and palette format, with the command ids that must be enabled and
    // those that must be disabled for it.
    struct Case {
        int bpp, palette_format;
        std::vector<int> enabled, disabled;
    };
    const Case cases[] = {
        {1, 0, {160, 321, 322, 323, 311, 421, 437, 443}, {431, 432, 433, 434, 435, 436, 444}},
        {4, 16, {431, 432, 438, 439, 443, 444}, {437, 436, 160, 421, 311}},
        {8, 24, {436, 437, 439, 441}, {440, 321}},
        {16, 0, {436, 440, 443}, {441, 442}},
        {24, 0, {441, 442, 444}, {443, 160}},
    };
    PixelForgeShell sh;
    for (const Case& c : cases) {
        PixelForgeState st;
        st.bpp = c.bpp;
        st.palette_format = c.palette_format;
        // 20 x 20 stays inside the size limit of Export, so here only depth and palette format
        // decide about command 160.
        st.width = st.height = 20;
        for (int id : c.enabled)
            EXPECT_TRUE(bme_command_enabled(sh, st, id)) << c.bpp << " bits, " << id;
        for (int id : c.disabled)
            EXPECT_FALSE(bme_command_enabled(sh, st, id)) << c.bpp << " bits, " << id;
    }
    PixelForgeState st;
    st.bpp = 1;
    // One more than the limit of 255, at the depth where Export was enabled above, so the width
    // alone disables it.
    st.width = 256;
    st.height = 10;
    EXPECT_FALSE(bme_command_enabled(sh, st, 160));  // Export: at most 255 x 255
    EXPECT_FALSE(bme_command_enabled(sh, st, 140));
    EXPECT_FALSE(bme_command_enabled(sh, st, 210));
    EXPECT_FALSE(bme_command_enabled(sh, st, 215));
    EXPECT_FALSE(bme_command_enabled(sh, st, 510));  // no help file
    st.changes = -1;
    EXPECT_FALSE(bme_command_enabled(sh, st, 140));  // Save waits for a new change
    // Index 1 with newest 2 leaves a stored state on either side, so both commands that were
    // disabled on the fresh state are now enabled.
    st.undo_index = 1;
    st.undo_newest = 2;
    EXPECT_TRUE(bme_command_enabled(sh, st, 210));
    EXPECT_TRUE(bme_command_enabled(sh, st, 215));
}

TEST(BmeCommandsCore, ChoosingTheCurrentToolAgainTogglesItsVariant)
{
    PixelForgeState st;
    show_single(st, blank_dib(8, 8, 1));
    EXPECT_EQ(bme_choose_tool(st, 354).toolbar_image, -1);  // first choice: no toggle
    EXPECT_EQ(st.tool, TOOL_RECTS);
    // 344 selects the same tool as 354, so it counts as choosing the current tool again. Image 9
    // goes with the solid rectangle and 8 with the outline.
    EXPECT_EQ(bme_choose_tool(st, 344).toolbar_image, 9);
    EXPECT_EQ(st.rect_solid, 1);
    EXPECT_EQ(bme_choose_tool(st, 344).toolbar_image, 8);
    EXPECT_EQ(st.rect_solid, 0);
    EXPECT_EQ(bme_choose_tool(st, TOOL_ARCS).toolbar_image, -1);
    EXPECT_EQ(bme_choose_tool(st, TOOL_ARCS).toolbar_image, 7);
    // Place Text opens its dialog every time, also when it is the current tool.
    EXPECT_TRUE(bme_choose_tool(st, 357).text_dialog);
    EXPECT_TRUE(bme_choose_tool(st, TOOL_TEXT).text_dialog);
    EXPECT_EQ(st.tool, TOOL_TEXT);
    // During a stroke the new tool takes the stroke over.
    st.tool = TOOL_LINES;
    st.colour_mode = COLOUR_BLACK;
    st.draw_colour = 0;
    st.drag_tool = st.last_drawn_tool = TOOL_LINES;
    st.start_x = st.start_y = 1;
    st.cur_x = st.cur_y = 6;
    bme_choose_tool(st, TOOL_RECTS);
    EXPECT_EQ(st.drag_tool, TOOL_RECTS);
    // The stroke from 1,1 to 6,6 is drawn again as an outline, since rect_solid went back to 0
    // above: row 3 shows only the two sides. The line would have left a single dot in column 3.
    EXPECT_EQ(raster_rows(st.work_bitmap)[3], ".#....#.");
}

TEST(BmeCommandsCore, SizeStepsStopAtOneAndAtMaxSize)
{
    PixelForgeSettings s;
    s.max_size = {3, 2};
    PixelForgeState st;
    show_single(st, blank_dib(1, 2, 1));
    // At 1 x 2 with a maximum of 3 x 2, the width cannot shrink below 1 and the height is already
    // at its limit.
    EXPECT_FALSE(bme_size_step(st, s, 241));
    EXPECT_FALSE(bme_size_step(st, s, 244));
    EXPECT_TRUE(bme_size_step(st, s, 242));
    EXPECT_TRUE(bme_size_step(st, s, 242));
    EXPECT_FALSE(bme_size_step(st, s, 242));
    EXPECT_EQ(st.width, 3);
    EXPECT_TRUE(bme_size_step(st, s, 243));
    EXPECT_FALSE(bme_size_step(st, s, 243));
    // Two steps in width and one in height were carried out and each stored a state; the refused
    // steps stored none.
    EXPECT_EQ(st.undo_index, 3);

    EXPECT_FALSE(bme_new_size_ok(s, 0, 1));
    EXPECT_FALSE(bme_new_size_ok(s, 4, 1));
    EXPECT_TRUE(bme_new_size_ok(s, 3, 2));
    EXPECT_TRUE(bme_resize_ok(s, 2, 0, true));  // a width alone with proportional
    EXPECT_FALSE(bme_resize_ok(s, 2, 0, false));
    EXPECT_FALSE(bme_resize_ok(s, 0, 0, true));
}

TEST(BmeCommandsCore, ProportionalResizeFillsTheOtherSideAsTheScalerDoes)
{
    // (typed, width typed, picture width, height) -> the other side.
    const std::tuple<int32_t, bool, int32_t, int32_t, int32_t> cases[] = {
        {90, true, 40, 20, 45}, {7, false, 40, 20, 14}, {1, true, 40, 20, 1},
        {10, true, 3, 1, 3},    {0, true, 40, 20, 0},   {5, true, 0, 20, 0},
    };
    // 90 of 40 gives 20 * 90 / 40 = 45. Half a pixel (1 of 40) becomes 1, and 10 of 3 gives 3.33,
    // so 3. An empty entry, or a picture side of zero that would be the divisor, gives 0.
    for (auto [typed, width, w, h, other] : cases)
        EXPECT_EQ(bme_resize_follow(typed, width, w, h), other) << typed << " " << w << "x" << h;
    // The dialog's proposal and the scaler agree.
    PixelForgeState st;
    show_single(st, blank_dib(40, 20, 24));
    ASSERT_TRUE(bme_resize(st, 90, bme_resize_follow(90, true, 40, 20), true));
    EXPECT_EQ(st.width, 90);
    EXPECT_EQ(st.height, 45);
}

TEST(BmeCommandsCore, DepthConversionCountsAsAChangeResizeDoesNot)
{
    PixelForgeState st;
    DibImage d = blank_dib(40, 20, 24);
    dib_set_pixel(d, 3, 3, rgb_colorref(200, 10, 10));
    show_single(st, d);
    ASSERT_TRUE(bme_convert_depth(st, 439));
    EXPECT_EQ(st.bpp, 8);
    EXPECT_EQ(st.changes, 1);
    // The conversion raises the change count but leaves no stored state to step back to.
    EXPECT_EQ(st.undo_index, 0);
    // With height 0 and proportional set, the height follows from the width: 20 * 20 / 40 = 10.
    ASSERT_TRUE(bme_resize(st, 20, 0, true));
    EXPECT_EQ(st.width, 20);
    EXPECT_EQ(st.height, 10);
    EXPECT_EQ(st.changes, 1);
}
