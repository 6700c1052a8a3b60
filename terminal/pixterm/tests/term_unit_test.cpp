// Pixterm's start-up options, settings, menu keys, keys, display and module-command texts.
#include <gtest/gtest.h>

#include <fstream>

#include "support/pty_module.h"
#include "term_display.h"
#include "term_loop.h"
#include "term_send.h"
#include "term_start.h"

namespace {

// A terminal that keeps its files in dir.
void in_dir(Term& t, const PtyTempDir& dir)
{
    // The trailing slash is part of the value, so a file name can be appended to program_dir
    // directly.
    t.program_dir = dir.path() + "/";
}

TEST(TermStart, OptionsSetProtocolSizesAndSimulators)
{
    PtyTempDir dir;
    // The section headers are the simulator names and their order gives the index: LOM436-D is 0
    // and Zolt436-D is 1. The x=1 line between them must not count as a name.
    std::ofstream(dir / "simulator.ini") << "[LOM436-D]\r\nx=1\r\n[Zolt436-D]\r\n";
    struct Case {
        std::vector<std::string> args;
        int protocol, packet, handshake, block;
        bool code_table;
    };
    // Requests that are too large are cut: -p4000 ends at a packet size of 2042 and -s1000 at a
    // block size of 256. The -p forms also leave the handshake at 0, while -s1000 and a bare name
    // leave it at 1. Marvex43 is not in simulator.ini and turns the code table on.
    const Case cases[] = {
        {{"-p"}, PROTOCOL_RAW, 255, 0, 3, false},
        {{"-p64"}, PROTOCOL_SMALL, 64, 0, 3, false},
        {{"-p4000"}, PROTOCOL_SHORT, 2042, 0, 3, true},
        {{"-s1000"}, PROTOCOL_RAW, 255, 1, 256, false},
        {{"Marvex43"}, PROTOCOL_RAW, 255, 1, 3, true},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh Term, because options change only their own fields and would
        // otherwise carry over into the next case.
        Term t;
        in_dir(t, dir);
        term_parse_args(t, c.args);
        EXPECT_EQ(t.pc.protocol, c.protocol) << c.args[0];
        EXPECT_EQ(t.pc.packet_size, c.packet) << c.args[0];
        EXPECT_EQ(t.pc.handshake, c.handshake) << c.args[0];
        EXPECT_EQ(t.pc.block_size, c.block) << c.args[0];
        EXPECT_EQ(t.tl.code_table, c.code_table) << c.args[0];
    }
    // A simulator named on the command line is looked up in simulator.ini.
    Term t;
    in_dir(t, dir);
    // Unusable values are passed over: -cX leaves the port at -1, and -b1234 does not replace the
    // 115200 set before it. The two simulator indexes differ: sim_dest is 0, while sim_ini_index
    // is 1, the second section of simulator.ini.
    term_parse_args(t, {"Zolt436-D", "-b115200", "-cX", "-b1234"});
    EXPECT_EQ(t.tl.sim_dest, 0);
    EXPECT_EQ(t.tl.sim_ini_index, 1);
    EXPECT_EQ(t.tl.baud, 115200);
    EXPECT_EQ(t.tl.port, -1);
    // Only simulator.ini names with safe characters may become programs.
    EXPECT_TRUE(term_sim_name_launchable(t, "LOM436-D"));
    EXPECT_FALSE(term_sim_name_launchable(t, "Marvex43"));
    // Adding the name to the list first means that only the check of its characters can refuse it.
    t.tl.sim_ini.push_back("../evil");
    EXPECT_FALSE(term_sim_name_launchable(t, "../evil"));
}

TEST(TermStart, SettingsAndCodeTable)
{
    PtyTempDir dir;
    // Code table lines are decimal code = replacement. 065=66 maps 'A' to 'B'; the replacements 0,
    // 300 and -5 are not accepted, so 'B', 'C' and 'D' keep mapping to themselves.
    std::ofstream(dir / "pixterm.ini") << "[transfer]\ntimeout=120\n[Macro]\nMakeAsciiLine=1\n"
                                          "[CODETABLE]\n065=66\n066=0\n067=300\n068=-5\n";
    Term t;
    in_dir(t, dir);
    term_read_settings(t, dir / "pixterm.ini");
    EXPECT_EQ(t.pc.cts_limit, 120);
    EXPECT_EQ(t.settings.make_ascii_line, 1);
    EXPECT_EQ(t.settings.codes['A'], 'B');
    EXPECT_EQ(t.settings.codes['B'], 'B');
    EXPECT_EQ(t.settings.codes['C'], 'C');
    EXPECT_EQ(t.settings.codes['D'], 'D');
    // A second Term is needed because the first already holds 120; without a file the limit stays
    // at its default of 500.
    Term missing;
    in_dir(missing, dir);
    term_read_settings(missing, dir / "none.ini");
    EXPECT_EQ(missing.pc.cts_limit, 500);
}

TEST(TermStart, MenuKeysForProgrammerPortsAndSimulators)
{
    PtyTempDir dir;
    Term t;
    in_dir(t, dir);
    // COM12 stands before COM3 here on purpose: the menu orders ports by number, not by row.
    t.tl.ports.rows = {{PORT_KIND_PROGRAMMER, PORT_PROGRAMMER, 0, "QV 5512-xUSB", "", ""},
                       {PORT_KIND_SERIAL, 1, 1, "COM1", "", ""},
                       {PORT_KIND_SERIAL, 12, 1, "COM12", "", ""},
                       {PORT_KIND_SERIAL, 3, 1, "COM3", "", ""}};
    t.tl.sims = {"LOM436-D", "Zolt436-D"};
    std::vector<TermMenuEntry> e = term_menu_entries(t);
    std::string keys;
    for (const TermMenuEntry& m : e)
        keys += m.key;
    // The programmer gets 0, and COM1 and COM3 their own digits. COM12 has no single digit and
    // takes the first letter, A; the two simulators follow with B and C.
    EXPECT_EQ(keys, "013ABC");
    // port_row is an index into ports.rows, not a menu position: entry 3 (key A) leads back to row
    // 2, COM12.
    EXPECT_EQ(t.tl.ports.rows[size_t(e[3].port_row)].number, 12);
    EXPECT_EQ(e[4].sim, 0);
}

TEST(TermKeys, AltCodeFunctionKeysAndBaudKeys)
{
    PtyTempDir dir;
    Term t;
    in_dir(t, dir);
    // ALT+# 6 5 Enter types 0x41; ALT+# 3 0 0 Enter types 300 mod 256.
    for (auto [digits, want] : {std::pair{"65", 0x41}, std::pair{"300", 0x2C}}) {
        // ALT+# opens the number entry. The digits that follow are collected instead of being
        // sent, so pending_key stays -1 until Enter delivers the finished code.
        term_handle_key(t, ConKey{0, '#', CON_ALT});
        for (const char* d = digits; *d; ++d)
            term_handle_key(t, ConKey{uint16_t(*d), uint8_t(*d), 0});
        EXPECT_EQ(t.pending_key, -1);
        term_handle_key(t, ConKey{CON_VK_RETURN, '\r', 0});
        EXPECT_EQ(t.pending_key, want);
        // A code entered by number is not marked as typed, unlike the plain 'a' further down.
        EXPECT_FALSE(t.pending_typed);
        // Cleared so that the next round's check for -1 does not see this round's code.
        t.pending_key = -1;
    }
    // CON_VK_F1 + n is function key n + 1, so this is F10, which sends 0; F5 below sends 5.
    term_handle_key(t, ConKey{CON_VK_F1 + 9, 0, 0});
    EXPECT_EQ(t.pending_key, 0);
    term_handle_key(t, ConKey{CON_VK_F1 + 4, 0, 0});
    EXPECT_EQ(t.pending_key, 5);
    t.pending_key = -1;
    term_handle_key(t, ConKey{'A', 'a', 0});
    EXPECT_EQ(t.pending_key, 'a');
    EXPECT_TRUE(t.pending_typed);

    // A known rate that none of the keys below select, so an ignored key shows as an unchanged
    // 9600. ALT+3 and ALT+A stand for rates above 115200 and need high_rate; ALT+A must also
    // arrive as a capital letter.
    t.tl.baud = 9600;
    term_handle_key(t, ConKey{'3', '3', CON_ALT});  // no high rates: nothing
    EXPECT_EQ(t.tl.baud, 9600);
    term_handle_key(t, ConKey{'A', 'a', CON_ALT});  // lower-case a: nothing
    EXPECT_EQ(t.tl.baud, 9600);
    term_handle_key(t, ConKey{'5', '5', CON_ALT});
    EXPECT_EQ(t.tl.baud, 115200);
    t.tl.high_rate = true;
    term_handle_key(t, ConKey{'A', 'A', CON_ALT | CON_SHIFT});
    EXPECT_EQ(t.tl.baud, 921600);

    term_handle_key(t, ConKey{CON_VK_F1 + 2, 0, CON_SHIFT});
    EXPECT_EQ(t.tl.mode, TERM_HEX);
    term_handle_key(t, ConKey{CON_VK_F1 + 11, 0, 0});  // F12: the next help line
    EXPECT_EQ(t.help, HELP_SHIFT);
    term_handle_key(t, ConKey{CON_VK_F1 + 3, 0, CON_ALT});
    EXPECT_TRUE(t.quit);
}

TEST(TermDisplay, ModesTitlesAndHelp)
{
    // Control codes print as a blank, both here and in the last column of the MIX form, so that
    // they cannot disturb the screen.
    EXPECT_EQ(term_format_byte(TERM_ASCII, 7), " ");
    EXPECT_EQ(term_format_byte(TERM_DEZ, 65), " 65d ");
    EXPECT_EQ(term_format_byte(TERM_HEX, 10), "0Ah ");
    EXPECT_EQ(term_format_byte(TERM_MIX, 'A'), "[41h: 65d:A] ");
    EXPECT_EQ(term_format_byte(TERM_MIX, 13), "[0Dh: 13d: ] ");
    // A MIX item is 13 characters wide, so 6 of them take 78 of the 80 columns. A HEX item is 4
    // wide; 20 would fill the line to its last column, so 19 is the limit.
    EXPECT_EQ(term_items_per_line(TERM_MIX, 80), 6);
    EXPECT_EQ(term_items_per_line(TERM_HEX, 80), 19);

    PtyTempDir dir;
    Term t;
    in_dir(t, dir);
    t.tl.port = 3;
    t.tl.baud = 9600;
    t.tl.ports.rows = {{PORT_KIND_SERIAL, 3, 1, "COM3", "", ""}};
    t.tl.port_row = 0;
    EXPECT_EQ(term_title_text(t, TITLE_NORMAL),
              "REZ Uvorirar - COM3: 9600 baud  [ASCII]  [RTS/CTS]");
    // The handshake field is not touched here: choosing a packet protocol is enough to replace
    // [RTS/CTS] in the title.
    t.pc.protocol = PROTOCOL_SMALL;
    t.tl.code_table = true;
    t.tl.module_kind = 1;
    t.tl.module_name = "Zolt436-D V1.2";
    EXPECT_EQ(
        term_title_text(t, TITLE_NORMAL),
        "REZ Uvorirar - COM3: 9600 baud  [ASCII]  [CodeTable]  [smallprotocol] Zolt436-D V1.2");
    EXPECT_EQ(term_title_text(t, TITLE_CLOSED_HARDCOPY),
              "REZ Uvorirar - COM3: closed for Hardcopy");
    // For a CDC port the title leaves out the baud rate, although tl.baud is still 9600, and
    // without an allowed handshake [RTS/CTS] goes too.
    t.tl.ports.rows[0].kind = PORT_KIND_CDC;
    t.tl.ports.rows[0].handshake_allowed = 0;
    t.pc.protocol = PROTOCOL_RAW;
    t.tl.code_table = false;
    t.tl.module_kind = 0;
    EXPECT_EQ(term_title_text(t, TITLE_NORMAL), "REZ Uvorirar - COM3:  [ASCII]");
    // With no port chosen, sim_dest picks the name from sims for the title.
    t.tl.port = -1;
    t.tl.sims = {"LOM436-D"};
    t.tl.sim_dest = 0;
    t.tl.mode = TERM_MIX;
    EXPECT_EQ(term_title_text(t, TITLE_NORMAL), "REZ Uvorirar - QV LOM436-D simulator  [MIX]");
    // The rates are written in hundreds of baud: 5=1152 is 115200 and A=9216 is 921600.
    EXPECT_EQ(term_help_text(HELP_ALT, true),
              "ALT+ 1=12 2=24 4=48 9=96 0=192 8=384 7=576 5=1152 3=2304 6=4608 A=9216  F4=Exit");

    // The ring keeps the newest bytes.
    for (int i = 0; i < TERM_RING_SIZE + 5; ++i)
        term_ring_put(t, uint8_t(i));
    // The five surplus bytes push out the oldest values 0 to 4, so the count stays at the ring's
    // size and the next read gives 5.
    EXPECT_EQ(t.ring.count(), size_t(TERM_RING_SIZE));
    EXPECT_EQ(term_ring_get(t), 5);
}

TEST(TermSend, ClockPacketsCarryTheTimeInOrder)
{
    // std::tm counts months from 0 and years from 1900, so month 2 and year 124 must come out as 3
    // and 2024.
    std::tm tm{};
    tm.tm_hour = 13;
    tm.tm_min = 5;
    tm.tm_sec = 9;
    tm.tm_mday = 2;
    tm.tm_mon = 2;
    tm.tm_year = 124;
    std::vector<std::string> p = term_clock_packets(tm);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0], "#ODI0\n#YDO1\n#YPA12\nold: #YPD'%h:%m:%s  %D.%M:%Y'\n");
    EXPECT_EQ(p[1], "#WTD13,5,9,2,3,2024,1\n\r\nnew: #YPD'%h:%m:%s  %D.%M:%Y'\n");
}

std::vector<uint8_t> bytes_of(std::string_view s)
{
    return {s.begin(), s.end()};
}

// Writes each unit low byte first, so '#' becomes 23 00 and U+20AC becomes AC 20; bom puts the
// mark FF FE in front.
std::vector<uint8_t> utf16(std::u16string_view s, bool bom)
{
    std::vector<uint8_t> b;
    if (bom)
        b = {0xFF, 0xFE};
    for (char16_t c : s) {
        b.push_back(uint8_t(c));
        b.push_back(uint8_t(c >> 8));
    }
    return b;
}

TEST(TermSend, MacroFilterKeepsCommandParts)
{
    std::vector<uint8_t> ascii = bytes_of("/** header comment\r\n"
                                          "label #AB1,2\r\n"
                                          "no command here\r\n"
                                          "  #CD3 /** trailing comment\r\n"
                                          "#EF\n"
                                          "#unterminated");
    EXPECT_EQ(term_filter_macro(ascii, false), 19u);
    EXPECT_EQ(std::string(ascii.begin(), ascii.end()), "#AB1,2\r\n#CD3 \r\n#EF\n");

    // UTF-16 with the mark: pure-ASCII lines become bytes with MakeAsciiLine (an odd unit
    // count gains a blank before the line end); a line with another character stays 16-bit.
    std::vector<uint8_t> wide = utf16(u"x #AB\r\n#C\u20ac\r\n#XY\r\n", true);
    term_filter_macro(wide, true);
    // "#AB\r\n" has 5 units, so a blank makes it 6 bytes and the 16-bit line after it still starts
    // at an even offset. The mark itself is not carried into the result.
    std::vector<uint8_t> want = bytes_of("#AB \r\n");
    std::vector<uint8_t> mid = utf16(u"#C\u20ac\r\n", false);
    want.insert(want.end(), mid.begin(), mid.end());
    for (char c : std::string("#XY \r\n"))
        want.push_back(uint8_t(c));
    EXPECT_EQ(wide, want);

    // Without the mark ('#' 0 on an even position) and without MakeAsciiLine: all 16-bit.
    std::vector<uint8_t> plain = utf16(u"a #AB\r\n", false);
    term_filter_macro(plain, false);
    EXPECT_EQ(plain, utf16(u"#AB\r\n", false));
}

TEST(TermSend, NamesInsideAngleBracketsAreChecked)
{
    EXPECT_TRUE(term_name_ok("demo.qmc"));
    // A bracket or line end inside the name would break the bracketed form it is sent in; other
    // control characters and the empty name are refused as well.
    for (std::string bad :
         std::vector<std::string>{"a<b.qmc", "a>b.qmc", "a\rb", "a\nb", "a\x01", ""})
        EXPECT_FALSE(term_name_ok(bad)) << bad;
}

TEST(TermKeys, ProtocolKeysAndTheProtocolSwitch)
{
    PtyTempDir dir;
    Term t;
    in_dir(t, dir);
    t.tl.port = 3;
    t.tl.ports.rows = {{PORT_KIND_SERIAL, 3, 1, "COM3", "", ""}};
    t.tl.port_row = 0;
    // The key sets the whole group of values together, the same ones that -p64 gives at start-up.
    term_handle_key(t, ConKey{CON_VK_F1 + 7, 0, CON_SHIFT});  // SHIFT+F8: small protocol
    EXPECT_EQ(t.pc.protocol, PROTOCOL_SMALL);
    EXPECT_EQ(t.pc.packet_size, 64);
    EXPECT_EQ(t.pc.handshake, 0);
    EXPECT_FALSE(t.tl.code_table);
    term_handle_key(t, ConKey{CON_VK_F1 + 6, 0, CON_SHIFT});  // SHIFT+F7: short protocol
    EXPECT_EQ(t.pc.protocol, PROTOCOL_SHORT);
    EXPECT_EQ(t.pc.packet_size, 2042);
    EXPECT_TRUE(t.tl.code_table);
    term_handle_key(
        t, ConKey{CON_VK_F1 + 6, 0, CON_SHIFT});  // again: off, handshake as the port allows
    EXPECT_EQ(t.pc.protocol, PROTOCOL_RAW);
    EXPECT_EQ(t.pc.handshake, 1);
    term_handle_key(t, ConKey{CON_VK_F1 + 5, 0, CON_SHIFT});  // SHIFT+F6: RTS/CTS toggled
    EXPECT_EQ(t.pc.handshake, 0);

    // Without an open port the module's protocol switch goes nowhere: Pixterm's stays.
    t.pc.protocol = PROTOCOL_SHORT;
    // tl.port is 3, but that is only a number here: nothing was opened, so the switch must report
    // failure.
    EXPECT_FALSE(module_link_switch_protocol(term_module_link(t), 1));
    EXPECT_EQ(t.pc.protocol, PROTOCOL_SHORT);
}

}  // namespace
