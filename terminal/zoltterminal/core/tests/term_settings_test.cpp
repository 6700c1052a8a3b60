/*
 * Checks how terminal settings travel between IniFile and TermSettings, and how command-line
 * arguments become a TermCommandLine. Most settings tests parse INI text, read it into a fresh
 * struct and compare fields; the round trip also writes back and compares the serialized text. The
 * command-line tests tell an option that was not given from one that was given as false.
 */
#include "zoltterminal/core/term_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

TEST(TermSettings, DefaultsWithoutAFile)
{
    IniFile ini;
    TermSettings s;
    settings_read(s, ini);
    EXPECT_EQ(s.width, 700);
    EXPECT_EQ(s.height, 650);
    EXPECT_FALSE(s.top || s.left);
    EXPECT_EQ(s.baud, 115200);
    EXPECT_TRUE(s.small_protocol);
    EXPECT_EQ(s.win, 7);
    // Exact comparison is fine here, as 0.5 has an exact float value.
    EXPECT_EQ(s.ratio_width, 0.5f);
    EXPECT_EQ(s.font_size, 14);
    EXPECT_EQ(s.character, TERM_CHAR_ASCII);
    EXPECT_EQ(s.custom[0], 0xE300);
}

TEST(TermSettings, RoundTripIsByteForByte)
{
    IniFile ini;
    TermSettings s;
    s.top = 20;
    s.left = 30;
    s.port = 5;
    s.baud = 9600;
    s.small_protocol = false;
    s.ratio_width = 0.4567f;
    s.custom[65] = 0xE100;
    settings_write(s, ini);
    const std::string first = ini_serialize(ini);
    IniFile again;
    ini_parse(again, first);
    TermSettings t;
    settings_read(t, again);
    EXPECT_EQ(t.port, 5);
    // The short decimal text must parse back to the very same float, not to a near one.
    EXPECT_EQ(t.ratio_width, 0.4567f);
    EXPECT_EQ(t.custom[65], 0xE100);
    // Written over the parsed file instead of an empty one: existing keys must be replaced in
    // place, since a doubled or moved key would change the text.
    settings_write(t, again);
    EXPECT_EQ(ini_serialize(again), first);
    // The spellings of section and key belong to the stored format. The tests below feed the same
    // ones to the reader, so changing them on one side only would lose stored values.
    EXPECT_THAT(first, ::testing::HasSubstr("[Postion]\r\nwidth=700\r\n"));
    EXPECT_THAT(first, ::testing::HasSubstr("pnl_widht_ver=0.4567\r\n"));
}

TEST(TermSettings, ABadValueCostsOnlyItsOwnKey)
{
    IniFile ini;
    // The unreadable width is followed by good keys, which must still take effect. 57600 is
    // 0xE100; key 66 is absent and keeps its default.
    ini_parse(ini, "[Postion]\r\npnl_widht_ver=wide\r\n[View]\r\nFontSize=18\r\ncharacter=1\r\n"
                   "[Font custom]\r\n65=57600\r\n");
    TermSettings s;
    settings_read(s, ini);
    EXPECT_EQ(s.ratio_width, 0.5f);
    EXPECT_EQ(s.font_size, 18);
    EXPECT_EQ(s.character, TERM_CHAR_CUSTOM);
    EXPECT_EQ(s.custom[65], 57600);
    EXPECT_EQ(s.custom[66], 0xE300);
}

TEST(TermSettings, CommandLine)
{
    TermCommandLine cl = cmdline_parse({"-c5", "-b9600", "-p64"});
    EXPECT_EQ(cl.port_text, "COM 5");
    EXPECT_EQ(cl.baud_text, "9600");
    EXPECT_EQ(cl.small_protocol, true);
    EXPECT_TRUE(cl.connect);
    TermCommandLine other = cmdline_parse({"whatever"});
    EXPECT_TRUE(other.connect);
    // Each optional is asked whether it holds a value, so even a stored false would count as
    // present here.
    EXPECT_FALSE(other.port_text || other.baud_text || other.small_protocol);
    EXPECT_FALSE(cmdline_parse({}).connect);

    EXPECT_EQ(port_number_from_text("COM 5"), 5);
    EXPECT_EQ(port_number_from_text("COM12"), 12);
    // 0 stands for no usable port, whether the text has no number or the number is 0 itself.
    EXPECT_EQ(port_number_from_text("---"), 0);
    EXPECT_EQ(port_number_from_text("COM0"), 0);
    EXPECT_EQ(baud_from_text("9600"), 9600);
    // The fraction is cut off, not rounded: 115201 would be wrong.
    EXPECT_EQ(baud_from_text("115200.9"), 115200);
    EXPECT_EQ(baud_from_text("fast"), 0);
    EXPECT_EQ(baud_from_text(""), 0);
}

// "-p" with a packet size (or none) asks for the small protocol, "-p0" for none: a terminal
// started for a raw module must not fall back to a stored small protocol.
TEST(TermSettings, CommandLineProtocol)
{
    const struct {
        std::vector<std::string> args;
        // Empty when no "-p" was given, which differs from false, the answer to "-p0".
        std::optional<bool> small;
    } cases[] = {
        {{"-c5", "-b9600"}, std::nullopt},  // the stored choice stands
        {{"-p"}, true},
        {{"-p64"}, true},
        {{"-p255"}, true},
        {{"-p0"}, false},
        {{"-p00"}, false},
        {{"-c5", "-b9600", "-p0"}, false},
        {{"-p0x"}, true},  // not a size: as any other "-p"
        {{"-p-0"}, true},
        {{"-p64", "-p0"}, false},  // in turn: the last one holds
        {{"-p0", "-p64"}, true},
        {{"-c5-p0"}, false},  // one argument may carry several options
    };
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& a : c.args)
            line += a + " ";
        EXPECT_EQ(cmdline_parse(c.args).small_protocol, c.small) << line;
    }
}

}  // namespace

namespace {

// Stored sizes and places at the extremes come within what a window system takes; a font size
// no terminal font has keeps the default.
TEST(TermSettings, SizesAndPlacesAtTheExtremesAreClamped)
{
    struct Case {
        const char* stored;
        int size, place, font;
    };
    // The second value is one more than a signed 64-bit integer can hold: it must stop at the
    // upper bound, as wrapping to a negative would give 1 and -32768. Sizes have a floor of 1,
    // while places may be negative.
    const Case cases[] = {
        {"2147483647", 32767, 32767, 14},
        {"9223372036854775808", 32767, 32767, 14},
        {"-2147483648", 1, -32768, 14},
        {"0", 1, 0, 14},
        {"72", 72, 72, 72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        IniFile ini;
        const std::string v = c.stored;
        // The same text goes to all five keys, so each row tests the rules for size, place and
        // font at once.
        ini_parse(ini, "[Postion]\r\nwidth=" + v + "\r\nheight=" + v + "\r\ntop=" + v +
                           "\r\nleft=" + v + "\r\n[View]\r\nFontSize=" + v + "\r\n");
        TermSettings s;
        settings_read(s, ini);
        EXPECT_EQ(s.width, c.size);
        EXPECT_EQ(s.height, c.size);
        EXPECT_EQ(s.top, c.place);
        EXPECT_EQ(s.left, c.place);
        EXPECT_EQ(s.font_size, c.font);
    }
}

}  // namespace
