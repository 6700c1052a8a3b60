// The ZoltTFT compiler's data-flash image and upload file: the system area, the two areas
// and their records, the object file with the gap, STRING resources, the size limit.
#include <gtest/gtest.h>

#include <string>

#include "platform/crc16.h"
#include "tft_support.h"

namespace {

uint32_t le(const std::string& b, size_t at, int width)
{
    uint32_t v = 0;
    for (int i = 0; i < width; ++i)
        v |= uint32_t(uint8_t(b[at + size_t(i)])) << (8 * i);
    return v;
}

std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out.push_back(char(v));
    return out;
}

const std::string TRAILER = bytes({0x1B, 'X', 2, 0x1B, '&', 'D', 0, 0, 0, 0, 0, 0, 'J'});

}  // namespace

TEST(TftImage, EmptyImageIsOneRecordAndTheTrailer)
{
    TftRun run = tft_compile("ZoltTFT66-R <Empty>\n");
    ASSERT_EQ(run.exit, 0) << run.log;
    const std::string& df = run.files["main.DF"];
    const std::string head =
        "#MS0;#AA0;#YA0;#VA0;#TC0;#FT8,1;#TE#TW2,1,1,60,17;program ZoltTFT66-R\r\n\nEmpty#TP1536,"
        "$8000;#TP1536,$";
    ASSERT_EQ(df.substr(0, head.size()), head);
    // Block size 1024: records of 0x400 and 0x200 bytes, numbered from 1.
    const std::string first = bytes({0x1B, 'B', 'A', 1, 1, 0x1B, '&', 'D', 0, 0, 0, 0, 4, 0, 'W'});
    const std::string second = bytes({0x1B, 'B', 'A', 1, 2, 0x1B, '&', 'D', 0, 4, 0, 0, 2, 0, 'W'});
    const size_t rec = df.find(first);
    ASSERT_NE(rec, std::string::npos);
    ASSERT_EQ(df.substr(rec + 15 + 0x400, 15), second);
    const std::string image = df.substr(rec + 15, 0x400) + df.substr(rec + 30 + 0x400, 0x200);
    EXPECT_EQ(df.substr(rec + 30 + 0x600), TRAILER);
    EXPECT_NE(df.find("#BR1,0,64,479,90,0,1,1;#BR2,0,64,479,90,0,1,1;"), std::string::npos);
    // System area: lengths, title, every page record empty; CRC over 2 .. 0x5FF.
    EXPECT_EQ(le(image, 2, 3), 0x600u);
    EXPECT_EQ(le(image, 5, 3), 0u);
    EXPECT_EQ(image.substr(0x10, 6), bytes({'E', 'm', 'p', 't', 'y', 0}));
    for (size_t at = 0x80; at < 0x580; at += 5)
        ASSERT_EQ(image.substr(at, 5), bytes({255, 0, 0xFF, 0xFF, 0xFF})) << at;
    uint16_t reg = CRC16_XMODEM_START;
    crc16_feed(reg, std::span(reinterpret_cast<const uint8_t*>(image.data()) + 2, 0x5FE));
    EXPECT_EQ(le(image, 0, 2), reg);
}

TEST(TftImage, TwoAreasObjectFileAndStrings)
{
    // Directory 0x609 (one string, one macro), a 247-byte macro: D ends at 0x700; a 255-
    // character string fills X with 0x100 bytes. The object file keeps the gap.
    TftRun run = tft_compile("ZoltTFT66-R\nOBJECTFILE\nSTRING 1 '" + std::string(255, 's') +
                                 "'\nMACRO 0\n#SB <p.bin>\n",
                             {{"p.bin", std::string(243, 'p')}});
    ASSERT_EQ(run.exit, 0) << run.log;
    const std::string& dfo = run.files["main.DFO"];
    ASSERT_EQ(dfo.size(), 0x8100u);
    EXPECT_EQ(le(dfo, 2, 3), 0x700u);
    EXPECT_EQ(le(dfo, 5, 3), 0x100u);
    EXPECT_EQ(dfo.substr(0x700, 0x7900), std::string(0x7900, '\xFF'));
    EXPECT_EQ(dfo.substr(0x8000, 0x100), std::string(255, 's') + std::string(1, '\0'));
    // Strings' page 0: number 1 only, its list at 0x600 pointing into X.
    EXPECT_EQ(dfo.substr(0x2B0, 5), bytes({1, 1, 0x00, 0x06, 0x00}));
    EXPECT_EQ(le(dfo, 0x600, 3), 0x8000u);
    const std::string& df = run.files["main.DF"];
    EXPECT_NE(df.find("#TP1792,$8000;#TP2048,$"), std::string::npos);
    // Records D 1 (0x400), D 2 (0x300), X 3 (0x100), numbered on.
    EXPECT_NE(df.find(bytes({0x1B, 'B', 'A', 1, 2, 0x1B, '&', 'D', 0, 4, 0, 0, 3, 0, 'W'})),
              std::string::npos);
    EXPECT_NE(df.find(bytes({0x1B, 'B', 'A', 1, 3, 0x1B, '&', 'X', 0, 0x80, 0, 0, 1, 0, 'W'})),
              std::string::npos);
    EXPECT_NE(run.console.find("   1 Strings:          256 bytes\r\n"), std::string::npos);
}

TEST(TftImage, StringResources)
{
    struct Case {
        std::string line;
        std::string stored;   // the X area's bytes
        const char* message;  // the first error
    } cases[] = {
        {"STRING 2 'A',13,10", bytes({'A', 0}), ""},
        {"STRING 3 'A',0,'B'", bytes({'A', 0}), ""},
        {"STRING 1 'a;b'", bytes({'a', ';', 'b', 0}), ""},
        {"STRING 5[2] 'x'", bytes({'x', 0}), ""},
        {"STRING 10 'x'", "",
         "Stringnumber 10 is wrong, (allowed: 1..255, without 10+13 because end of string "
         "code) !"},
        {"STRING 0 'x'", "",
         "Stringnumber 0 is wrong, (allowed: 1..255, without 10+13 because end of string code) !"},
        {"STRING", "", "no Stringnumber !"},
        {"STRING 4 'a'\nSTRING 4 'b'", "", "Stringnumber 4 already exists !"},
    };
    for (const Case& c : cases) {
        TftRun run = tft_compile("ZoltTFT66-R\nOBJECTFILE\n" + c.line + "\n");
        EXPECT_EQ(golden_first_error(run.log), c.message) << c.line;
        if (c.stored.empty())
            continue;
        const std::string& dfo = run.files["main.DFO"];
        ASSERT_EQ(dfo.size(), 0x8000u + c.stored.size()) << c.line;
        EXPECT_EQ(dfo.substr(0x8000), c.stored) << c.line;
    }
}

TEST(TftImage, LargeModelsHaveTheirOwnHeadAndSecondArea)
{
    TftRun run = tft_compile("ZoltTFT72-R 'Big'\nSTRING 1 'x'\n");
    ASSERT_EQ(run.exit, 0) << run.log;
    const std::string& df = run.files["main.DF"];
    EXPECT_EQ(df.rfind("#MS0;#AA0;#YA0;#VA0;#EA0;#DL;#TC0;#FT8,0;#TE#TW2,1,1,100,30;program "
                       "ZoltTFT72-R\r\n\nBig#TP1539,$4000;#TP1541,$",
                       0),
              0u);
    EXPECT_NE(
        df.find(bytes({0x1B, 'B', 'A', 1, 3, 0x1B, '&', 'X', 0, 0x40, 0, 2, 0, 0, 'W', 'x', 0})),
        std::string::npos);
    EXPECT_NE(run.console.find("Menumacros"), std::string::npos);
}

TEST(TftImage, NoModelOrTooLargeWritesNothing)
{
    TftRun run = tft_compile("; no module line\n");
    EXPECT_NE(run.log.find("no zolt defined !"), std::string::npos) << run.log;
    EXPECT_EQ(run.files.count("main.DF"), 0u);

    // Eight 1 MB files in macros: the total passes 0x808000.
    const std::string mb(1 << 20, 'm');
    std::string source = "ZoltTFT66-R\n";
    for (int m = 0; m < 8; ++m)
        source += "MACRO " + std::to_string(m) + "\n#SB <m.bin>\n";
    run = tft_compile(source, {{"m.bin", mb}});
    EXPECT_EQ(golden_first_error(run.log), "DATA-FLASH memory overflow !");
    EXPECT_EQ(run.exit, 1);
    EXPECT_EQ(run.files.count("main.DF"), 0u);
}
