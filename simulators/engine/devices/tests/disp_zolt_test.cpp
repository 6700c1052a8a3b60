// The Zolt436-D end to end: the Zolt compiler compiles examples of ours, the engine runs the
// upload (its head draws the progress, the programmed image restarts the module, whose
// power-on macro draws with every display command group), and the screen is compared with
// a stored picture. Also the display commands' replies through the interpreter.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "disp_golden.h"
#include "platform/file_io.h"
#include "platform/process.h"
#include "sim_harness.h"
#include "engine/display/disp_draw.h"
#include "engine/display/pict_image.h"
#include "engine/display/touch_area.h"

namespace {

namespace fs = std::filesystem;

const fs::path EXAMPLES = fs::path(DMS_TEST_DATA_DIR) / "../../../examples/zolt";

// Compiles `source` (copied with the example's parts into a fresh directory) and returns
// the upload file's bytes.
Bytes compile(const std::string& source, const std::string& upload)
{
    fs::path dir =
        fs::path(::testing::TempDir()) / ("disp_zolt_" + std::to_string(getpid()) + "_" + source);
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(EXAMPLES, dir, fs::copy_options::recursive);
    ProcStart p = proc_start({std::string(DMS_BIN_DIR) + "/Zoltcompiler", source}, dir.string(),
                             ProcMode::Waitable);
    EXPECT_TRUE(p.ok()) << platform_failure_text(p.failure);
    if (!p.ok())
        return {};
    EXPECT_EQ(0, proc_wait(p.pid, 60000));
    Bytes bytes;
    EXPECT_TRUE(file_read_all((dir / upload).string(), bytes, 1 << 20)) << upload;
    fs::remove_all(dir);
    return bytes;
}

int ink(const Display& d)
{
    int n = 0;
    for (uint8_t b : d.mem)
        n += __builtin_popcount(b);
    return n;
}

TEST(DispZolt, CompiledExampleDrawsTheStoredScreen)
{
    Bytes upload = compile("screen436.zmc", "screen436.EEP");
    ASSERT_FALSE(upload.empty());
    SimHarness h(SIM_ZOLT436_D);
    h.run(upload);
    h.idle();
    EXPECT_TRUE(disp_matches_golden(h.m().display, "zolt_screen436"));
    // The switch and the menu key answer a touch.
    h.replies();
    touch_publish_sample(h.m().display.touch, true, 70, 114);
    sim_wake(h.m());
    h.idle();
    touch_publish_sample(h.m().display.touch, false, 0, 0);
    sim_wake(h.m());
    h.idle();
    EXPECT_EQ((Bytes{27, 'A', 1, 3}), h.replies());
}

TEST(DispZolt, DemoExampleRunsOnTheEngine)
{
    Bytes upload = compile("demo.lmc", "demo.EEP");
    ASSERT_FALSE(upload.empty());
    SimHarness h(SIM_ZOLT436_D);
    h.run(upload);
    h.idle();
    EXPECT_GT(ink(h.m().display), 0);
    // The double frame of parts/frame.lmi, and the "Again" key under its line.
    const uint8_t* pic = h.m().display.mem.data();
    for (int x : {4, 6, 233, 235})
        EXPECT_EQ(1, disp_pixel_test(h.m().display, pic, x, 64)) << x;
    EXPECT_EQ(1, touch_point_in_area(h.m().display, 120, 111));
    h.run(esc("?"));
    EXPECT_EQ(9u, h.replies().size());
}

TEST(DispZolt, UploadedFontsPicturesAndTouchMacrosDraw)
{
    SimHarness h(SIM_ZOLT436_D);
    const ModelRow& row = h.m().model;
    // Font 1 at 1000: codes 'A'..'B', 'A' 5 pixels wide and 'B' 3, 4 rows of ink.
    Bytes font = {'F', 'H', '7', 0, 'A', 'B', 5, 4, 22, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 3, 4, 0};
    for (int i = 0; i < 8; ++i)
        font.push_back(i < 4 ? 0xF8 : 0xE0);
    // Picture 5 at 1200: 8 x 2, a bar and a gap.
    Bytes picture = {8, 2, 0xFF, 0x81};
    // Touch macro 5 at 1300 sets a square.
    Bytes macro = {27, 'R', 'S', 200, 100, 209, 109};
    h.run(cat({program_record(row, 2, 2, 'W', {0xE8, 0x03}),
               program_record(row, 1000, uint32_t(font.size()), 'W', font),
               program_record(row, PICT_DIRECTORY + 10, 2, 'W', {0xB0, 0x04}),
               program_record(row, 1200, uint32_t(picture.size()), 'W', picture),
               program_record(row, 1584 + 5 * 4, 4, 'W', {0x14, 0x05, uint8_t(macro.size()), 0}),
               program_record(row, 1300, uint32_t(macro.size()), 'W', macro)}));
    h.run(cat({esc("ZF", {1}), esc("ZL", {10, 10}), text_bytes("AB"), Bytes{0},
               esc("UI", {50, 50, 5}), esc("AE", {0}), esc("AT", {100, 60, 140, 90, 5, 0}),
               Bytes{0}}));
    const uint8_t* pic = h.m().display.mem.data();
    EXPECT_EQ(1, disp_pixel_test(h.m().display, pic, 14, 13));  // 'A'
    EXPECT_EQ(1, disp_pixel_test(h.m().display, pic, 17, 13));  // 'B' right after it
    EXPECT_EQ(0, disp_pixel_test(h.m().display, pic, 18, 13));
    EXPECT_EQ(0, disp_pixel_test(h.m().display, pic, 14, 14));  // four rows only
    EXPECT_EQ(1, disp_pixel_test(h.m().display, pic, 55, 50));  // the picture
    EXPECT_EQ(0, disp_pixel_test(h.m().display, pic, 55, 51));
    EXPECT_EQ(1, disp_pixel_test(h.m().display, pic, 57, 51));
    h.replies();
    touch_publish_sample(h.m().display.touch, true, 120, 75);
    sim_wake(h.m());
    h.idle();
    EXPECT_EQ(1, disp_pixel_test(h.m().display, pic, 205, 105)) << "touch macro 5 ran";
    EXPECT_TRUE(h.replies().empty()) << "and no 'A' reply was sent";
}

TEST(DispZolt, RepliesOfDisplayCommands)
{
    SimHarness h(SIM_ZOLT436_D);
    // Bar 1 at 7 answers ESC 'B' 2 1 7; a switch's state ESC 'X' 2; a radio group ESC 'G' 2.
    h.run(cat({esc("BR", {1, 0, 0, 100, 9, 0, 10, 1, 1}), esc("BA", {1, 7}), esc("BS", {1})}));
    EXPECT_EQ((Bytes{27, 'B', 2, 1, 7}), h.replies());
    h.run(cat({esc("AR", {2}), esc("AK", {10, 20, 60, 40, 5, 6}), text_bytes("On"), Bytes{0},
               esc("AP", {5, 1}), esc("AX", {5}), esc("AG", {2})}));
    EXPECT_EQ((Bytes{27, 'X', 2, 5, 1, 27, 'G', 2, 2, 5}), h.replies());
    // Hardcopy of a window: a load-picture command of its rows.
    h.run(cat({esc("DL"), esc("RS", {8, 0, 15, 1}), esc("UH", {8, 0, 23, 1})}));
    EXPECT_EQ((Bytes{27, 'U', 'L', 8, 0, 16, 2, 0xFF, 0x00, 0xFF, 0x00}), h.replies());
    // '#' commands draw as ESC ones do.
    h.run("#DL#RS10,10,20,20;");
    EXPECT_EQ(1, disp_pixel_test(h.m().display, h.m().display.mem.data(), 15, 15));
}

}  // namespace
