// The Wexo compiler's EEPROM image and upload file: the system area, offsets in 4-byte units,
// the directory's kinds, alignment, records, and what cannot be stored.
#include <gtest/gtest.h>

#include <string>

#include "wexo_support.h"

namespace {

// Values in the image are stored low byte first. The uint8_t casts keep a byte such as 0xFF from
// being sign-extended where char is signed. The caller has to make sure that at + 1 lies inside
// the string.
uint32_t le16(const std::string& b, size_t at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8;
}

// Built with push_back so that zero bytes stay in the string; one made from a plain literal would
// end at the first of them.
std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out.push_back(char(v));
    return out;
}

// "#AA 1" n times: 4 bytes each.
std::string commands(int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += "#AA 1\n";
    return out;
}

}  // namespace

TEST(WexoImage, OneLineSourceGivesTheKnownImage)
{
    TftRun run = wexo_compile("WEXO418-C 'T'\n", {}, {"-o"});
    ASSERT_EQ(run.exit, 0) << run.log;
    const std::string& eeo = run.files["main.EEO"];
    // 6144 bytes of system area and the 2 CRC bytes; the source has no data.
    ASSERT_EQ(eeo.size(), 6146u);
    // Word 0 counts the image without its CRC in units of 4 bytes: 6144 / 4 = 0x0600.
    EXPECT_EQ(le16(eeo, 0), 0x0600u);
    // Table entries that nothing uses, and the gap between the directory and the title, stay at
    // 0xFF.
    EXPECT_EQ(eeo.substr(2, 6110), std::string(6110, '\xFF'));
    EXPECT_EQ(eeo.substr(6112, 32), "T" + std::string(31, '\0'));
    EXPECT_EQ(eeo.substr(6144), bytes({0x6C, 0x92}));  // CRC 0x926C, low byte first

    const std::string& eep = run.files["main.EEP"];
    // The value behind the length is the finished image's check value, not the CRC stored at its
    // end. 127 is the module's width of 128 less 1, and 6 is 6146 / 1024 rounded down.
    const std::string head =
        "#MS0;#DO0;#DL#TE#TC0;\x12\x0Cprogram\r\nWexo418-C\r\n\r\n\x1BZTT#TP6146,$3E1F;"
        "#BR1,0,48,127,63,0,6,1,4;#BR2,0,48,127,63,0,6,1,4;";
    ASSERT_EQ(eep.substr(0, head.size()), head);
    size_t at = head.size();
    for (int n = 0; n < 6; ++n) {
        // The 13 bytes in front of the data hold the lead, the record number, the area letter, and
        // the address and length, both low byte first. In area 'O' the address counts bytes, so n
        // * 1024 is written as 0, n * 4.
        EXPECT_EQ(eep.substr(at, 13),
                  bytes({0x1B, 'B', 'A', 1, n, 0x1B, '&', 'O', 0, n * 4, 0, 4, 'W'}))
            << "record " << n;
        EXPECT_EQ(eep.substr(at + 13, 1024), eeo.substr(size_t(n) * 1024, 1024));
        at += 13 + 1024;
    }
    // The data area holds just the CRC, so record 6 carries 2 bytes. Comparing up to the end of
    // the file also shows that nothing follows the closing bytes.
    EXPECT_EQ(eep.substr(at), bytes({0x1B, 'B',  'A',  1,   6, 0x1B, '&', 'E', 0, 0, 2, 0, 'W',
                                     0x6C, 0x92, 0x1B, 'X', 2, 0x1B, '&', 'E', 0, 0, 0, 0, 'J'}));
    EXPECT_NE(run.console.find("          sumary:  6146 bytes\r\n"), std::string::npos);
}

TEST(WexoImage, DataRecordsAlignmentAndEntries)
{
    // 2044 data bytes: two 'E' records (1024 at 0, 1022 with the CRC at 256), block count 7.
    TftRun run = wexo_compile("WEXO418-C\nMACRO 0\n" + commands(511));
    ASSERT_EQ(run.exit, 0) << run.log;
    const std::string& eep = run.files["main.EEP"];
    // 6144 + 2044 + 2 bytes of CRC = 8190.
    EXPECT_NE(eep.find("#TP8190,"), std::string::npos);
    EXPECT_NE(eep.find(",0,7,1,4;"), std::string::npos);
    EXPECT_NE(eep.find(bytes({0x1B, 'B', 'A', 1, 6, 0x1B, '&', 'E', 0, 0, 0, 4, 'W'})),
              std::string::npos);
    // 1024 / 4 = 256 is written as 0, 1 and the length 1022 = 0x03FE as 0xFE, 3.
    EXPECT_NE(eep.find(bytes({0x1B, 'B', 'A', 1, 7, 0x1B, '&', 'E', 0, 1, 0xFE, 3, 'W'})),
              std::string::npos);

    // A 5-byte macro leaves the next at offset 8; the kinds' entries; 772..775 stay free.
    run = wexo_compile("WEXO406-C\nMACRO 1\n#SB 1\nTOUCHMAKRO 7\n#AA 1\nPORTMAKRO 0\n#AA 2\n"
                       "ANALOGMAKRO 19\n#AA 3\n",
                       {}, {"-o"});
    ASSERT_EQ(run.exit, 0) << run.log;
    const std::string& eeo = run.files["main.EEO"];
    // An entry holds the offset in 4-byte units and the length in bytes, 16 bits each. Its index
    // is the kind's first entry plus the macro number: touch macro 7 is 260 + 7 = 267, and its
    // byte offset 8 reads as 2.
    auto entry = [&](size_t e) { return eeo.substr(544 + 4 * e, 4); };
    EXPECT_EQ(entry(5), bytes({0, 0, 5, 0}));
    EXPECT_EQ(entry(267), bytes({2, 0, 4, 0}));
    EXPECT_EQ(entry(776), bytes({3, 0, 4, 0}));
    EXPECT_EQ(entry(1307), bytes({4, 0, 4, 0}));
    for (size_t e = 772; e < 776; ++e)
        EXPECT_EQ(entry(e), std::string(4, '\xFF'));
    EXPECT_EQ(eeo.substr(6144 + 5, 3), std::string(3, '\xFF'));
    // 8 + 4 + 4 + 4 = 20 data bytes, the 3 bytes of fill included and the CRC left out.
    EXPECT_EQ(le16(eeo, 0), (6144u + 20u) / 4u);
    EXPECT_NE(run.console.find("   1 Macros:           8 bytes\r\n"), std::string::npos);
}

// An empty message stands for a source without errors. A macro number is taken only once its macro
// has content: the repeated MACRO 3 is refused behind "#AA 1" but accepted behind an empty MACRO
// 3.
TEST(WexoImage, MacroErrors)
{
    struct Case {
        std::string source;
        const char* message;
    } cases[] = {
        {"WEXO418-C\nANALOGMAKRO 20\n", "Macronumber 20 is wrong, (allowed: 0..19) !"},
        {"WEXO418-C\nMACRO 3\n#AA 1\nMACRO 3\n", "Macronumber 3 already exists !"},
        {"WEXO999\nMACRO 1\n", "No Wexo defined !"},
        {"MACRO 1\n", "No Wexo defined !"},
        {"WEXO418-C\n", ""},
        {"WEXO418-C\nMACRO 3\nMACRO 3\n#AA 1\n", ""},
    };
    for (const Case& c : cases) {
        TftRun run = wexo_compile(c.source);
        EXPECT_EQ(golden_first_error(run.log), c.message) << c.source;
    }
}

TEST(WexoImage, WhatCannotBeStoredIsAnError)
{
    // A macro beyond 65535 bytes cannot give its entry its length; data past the room that
    // word 0 can count is an overflow. Neither writes an image.
    const std::string piece(60000, 'x');
    // The size in the message is the encoded one, 1888 bytes more than the two files' 120000. An
    // entry's length has 16 bits, hence the limit of 65535.
    TftRun run = wexo_compile("WEXO418-C\nMACRO 1\n#SB <a.bin>\n#SB <a.bin>\n", {{"a.bin", piece}});
    EXPECT_NE(run.log.find("Macro 1 is too long (121888 bytes, allowed 65535) !"),
              std::string::npos)
        << run.log;
    EXPECT_EQ(run.files.count("main.EEP"), 0u);

    // One file encodes to 121888 / 2 = 60944 bytes, so each macro fits its entry and only the
    // total is too large. Word 0 reaches 65535 * 4 = 262140 bytes: four macros would end at
    // 249920, the fifth at 310864.
    std::string source = "WEXO418-C\n";
    for (int m = 0; m < 5; ++m)
        source += "MACRO " + std::to_string(m) + "\n#SB <a.bin>\n";
    run = wexo_compile(source, {{"a.bin", piece}});
    EXPECT_EQ(golden_first_error(run.log), "EEPROM memory overflow !");
    EXPECT_EQ(run.exit, 1);
    EXPECT_EQ(run.files.count("main.EEP"), 0u);
}
