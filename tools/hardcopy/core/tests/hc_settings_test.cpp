/*
 * Checks how the settings are read from and written to an ini file, each test working in a
 * temporary folder of its own. Most tests write raw ini text, read it with hc_settings_read and
 * compare the fields, which shows what becomes of values out of range. The round trip goes the
 * other way as well: it writes changed settings, looks at the text of the file and reads it back.
 * The last test makes reading and writing fail and checks the message and that the file is left
 * alone.
 */
#include "hardcopy/core/hc_settings.h"

#include <gtest/gtest.h>

#include "platform/file_io.h"
#include "platform/ini.h"

#include <unistd.h>

#include <filesystem>
#include "support/pty_module.h"

namespace {

TEST(HcSettings, DefaultsThenARoundTripWithFoldersKeptRelative)
{
    PtyTempDir dir;
    const std::string ini = dir / "Hardcopy.ini";
    // The ini file does not exist yet, so this read must succeed on defaults alone, with both
    // folders placed under the program folder that is passed in.
    HardcopySettings s = hc_settings_read(ini, dir.path());
    EXPECT_EQ(s.port_name, "manual");
    EXPECT_EQ(s.baud, 115200);
    EXPECT_EQ(s.fast_rate, 921600);
    EXPECT_EQ(s.save_path, dir.path() + "/");
    EXPECT_EQ(s.frame_path, dir.path() + "/Hardcopy_pic/");
    EXPECT_EQ(s.last_width, 240);

    s.preview_x = 700;
    s.port_name = "USB Serial Port (COM12)";
    s.baud = 9600;
    s.baud_enabled = false;
    s.fast_receive = false;
    s.frame_angle = 270;
    s.hardcopy_colour = 3;
    s.last_width = 320;
    s.last_height = 240;
    s.last_bits = 24;
    s.save_path = dir.path() + "/pics/";
    ASSERT_TRUE(hc_settings_write(s, ini, dir.path()));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(file_read_all(ini, bytes, 1 << 16));
    const std::string text(bytes.begin(), bytes.end());
    // A folder below the program folder is stored relative to it, so the settings still fit after
    // the whole folder has moved. Reading puts the full path back, as the check of save_path below
    // shows.
    EXPECT_NE(text.find("SavePath=./pics/"), std::string::npos) << text;
    EXPECT_NE(text.find("LastHardcopy=320,240,24"), std::string::npos) << text;
    // The rate and its enabled flag share one key: 9600 with baud_enabled false becomes "9600,0".
    EXPECT_NE(text.find("Baudrate=9600,0"), std::string::npos) << text;
    EXPECT_EQ(text.find("DoGamma"), std::string::npos) << "a read-only key was written";

    HardcopySettings back = hc_settings_read(ini, dir.path());
    EXPECT_EQ(back.preview_x, 700);
    EXPECT_EQ(back.port_name, s.port_name);
    EXPECT_EQ(back.baud, 9600);
    EXPECT_FALSE(back.baud_enabled);
    EXPECT_FALSE(back.fast_receive);
    EXPECT_EQ(back.frame_angle, 270);
    EXPECT_EQ(back.hardcopy_colour, 3);
    EXPECT_EQ(back.save_path, s.save_path);
    EXPECT_EQ(back.last_bits, 24);
}

TEST(HcSettings, UnusableValuesTakeTheirDefaults)
{
    PtyTempDir dir;
    const std::string ini = dir / "Hardcopy.ini";
    // Each value lies outside its range: 45 is no quarter turn, the picture has width 0 and 3
    // bits, the quality is above 100 and the port number is negative.
    const std::string text = "[Hardcopy]\r\nFrameAngle=45\r\nHardcopyColor=9\r\n"
                             "LastHardcopy=0,99999,3\r\nJPGquality=400\r\nmanualCOMnr=-4\r\n";
    ASSERT_TRUE(
        file_write_replace(ini, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}));
    HardcopySettings s = hc_settings_read(ini, dir.path());
    EXPECT_EQ(s.frame_angle, 0);
    EXPECT_EQ(s.hardcopy_colour, 0);
    EXPECT_EQ(s.last_width, 240);
    EXPECT_EQ(s.last_bits, 1);
    EXPECT_EQ(s.jpg_quality, 100);
    EXPECT_EQ(s.manual_com, 1);
    // These values are replaced without a message; the list of unusable values stays empty for
    // them, unlike for the rates in the next test.
    EXPECT_TRUE(s.unusable.empty());
}

// The rates must be rates of the list: another takes its default and is told; a listed one
// stands, whatever the flag beside it says.
TEST(HcSettings, RatesOutsideTheListAreToldAndTakeTheirDefaults)
{
    struct Case {
        const char* lines;
        int baud, fast_rate;
        std::vector<std::string> unusable;
    };
    // The first row has listed rates with their flags at 0, and both rates stand. The third has
    // two bad rates and expects two messages with Baudrate first, since the lists are compared in
    // order.
    const Case cases[] = {
        {"Baudrate=57600,0\r\nFastReceive=0,230400\r\n", 57600, 230400, {}},
        {"FastReceive=1,250000\r\n",
         115200,
         921600,
         {"FastReceive: 250000 is no baud rate of the list, 921600 is used"}},
        {"Baudrate=0,1\r\nFastReceive=1,-5\r\n",
         115200,
         921600,
         {"Baudrate: 0 is no baud rate of the list, 115200 is used",
          "FastReceive: -5 is no baud rate of the list, 921600 is used"}},
    };
    for (const Case& c : cases) {
        PtyTempDir dir;
        const std::string ini = dir / "Hardcopy.ini";
        const std::string text = std::string("[Hardcopy]\r\n") + c.lines;
        ASSERT_TRUE(
            file_write_replace(ini, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}));
        const HardcopySettings s = hc_settings_read(ini, dir.path());
        EXPECT_EQ(s.baud, c.baud) << c.lines;
        EXPECT_EQ(s.fast_rate, c.fast_rate) << c.lines;
        EXPECT_EQ(s.unusable, c.unusable) << c.lines;
    }
}

// Stored places at the extremes come within what a window system takes.
TEST(HcSettings, PlacesAtTheExtremesAreClamped)
{
    struct Case {
        const char* stored;
        int place;
    };
    // The limits are those of a signed 16-bit number. 9223372036854775808 is one more than a
    // signed 64-bit number holds, so it must end at 32767 and not wrap round to a negative place.
    const Case cases[] = {
        {"2147483647", 32767}, {"9223372036854775808", 32767}, {"-2147483648", -32768}, {"0", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        PtyTempDir dir;
        const std::string ini = dir / "Hardcopy.ini";
        const std::string v = c.stored;
        const std::string text =
            "[Hardcopy]\r\nDialogPos=" + v + "," + v + "\r\nPreviewPos=" + v + "," + v + "\r\n";
        ASSERT_TRUE(
            file_write_replace(ini, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}));
        const HardcopySettings s = hc_settings_read(ini, dir.path());
        EXPECT_EQ(s.dialog_x, c.place);
        EXPECT_EQ(s.dialog_y, c.place);
        EXPECT_EQ(s.preview_x, c.place);
        EXPECT_EQ(s.preview_y, c.place);
    }
}

// A write that fails says which file and why; a file that could not be read is not written.
TEST(HcSettings, AFailedWriteNamesTheFileAndTheReason)
{
    PtyTempDir dir;
    const std::string ini = dir / "Hardcopy.ini";
    const std::string text = "[Hardcopy]\r\n";
    ASSERT_TRUE(
        file_write_replace(ini, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}));
    // Truncating to a greater length extends the file, here to one byte over the limit, so the
    // reading step of the write refuses it by its size.
    ASSERT_EQ(::truncate(ini.c_str(), off_t(INI_MAX_BYTES) + 1), 0);
    PlatformFailure why;
    EXPECT_FALSE(hc_settings_write(HardcopySettings{}, ini, dir.path(), &why));
    EXPECT_EQ(platform_failure_text(why),
              "not saved: " + ini + " could not be read (too large for a settings file)");
    // An unchanged size shows that the defaults were not written over a file whose contents could
    // not be taken in.
    EXPECT_EQ(std::filesystem::file_size(ini), INI_MAX_BYTES + 1);

    // The same failure object is used again, so this also shows that a second failure replaces the
    // text of the first.
    EXPECT_FALSE(hc_settings_write(HardcopySettings{}, dir / "no-such-folder/Hardcopy.ini",
                                   dir.path(), &why));
    // The / of the temporary folder binds tighter than +, so the path is joined first and then
    // appended to "cannot write ".
    EXPECT_NE(platform_failure_text(why).find("cannot write " + dir / "no-such-folder/"),
              std::string::npos)
        << platform_failure_text(why);
}

}  // namespace
