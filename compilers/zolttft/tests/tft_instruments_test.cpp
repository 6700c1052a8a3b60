// Instruments of the ZoltTFT compiler: built from a numbered picture series (frames, the
// reference point, the angles as the module counts them and their persistence), taken from
// instrument files (the CRC, the model's size), and the refused forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "alloc_peak.h"
#include "hostile_lists.h"
#include "imaging/formats/i16_block.h"
#include "imaging/picture/byteio.h"
#include "instrument/ins_file.h"
#include "platform/crc16.h"
#include "platform/text_format.h"
#include "tft_support.h"
#include "zolttft/tft_instruments.h"
#include "zolttft/tft_lookups.h"
#include "zolttft/tft_resources.h"

namespace {

// needle1.bmp .. needle<n>.bmp (or from needle0.bmp): 8 x 6 pictures, a dot moving along the
// top row.
std::map<std::string, std::string> needles(int first, int last)
{
    std::map<std::string, std::string> files;
    for (int n = first; n <= last; ++n) {
        std::vector<std::string> rows(6, "........");
        rows[0][size_t(n % 8)] = '#';
        files["needle" + std::to_string(n) + ".bmp"] = golden_bmp1(rows);
    }
    return files;
}

// The stored block of instrument number.
std::string instrument(const TftRun& run, int number)
{
    const std::span<const uint8_t> b =
        tft_resource_lookup(*run.ctx, TFT_RES_INSTRUMENTS, number, 0);
    return std::string(b.begin(), b.end());
}

int16_t field(const std::string& block, size_t at)
{
    return int16_t(get_le16(reinterpret_cast<const uint8_t*>(block.data()) + at));
}

// An instrument file of the block (length, block, CRC), with the CRC changed by crc_xor.
std::string instrument_file(const std::string& block, uint16_t crc_xor = 0)
{
    const auto* b = reinterpret_cast<const uint8_t*>(block.data());
    const uint16_t crc = crc16_value(std::span(b, block.size())) ^ crc_xor;
    std::string file(4, '\0');
    put_le32(reinterpret_cast<uint8_t*>(file.data()), uint32_t(block.size()));
    return file + block + char(crc & 0xFF) + char(crc >> 8);
}

}  // namespace

TEST(TftInstruments, AnglesAsTheModuleCountsThem)
{
    struct Case {
        int32_t angle, stored;
    } cases[] = {{-180, 270}, {180, 270}, {0, 90}, {90, 0}, {-90, 180}, {91, 359}};
    for (const Case& c : cases)
        EXPECT_EQ(tft_instrument_angle(c.angle), c.stored) << c.angle;
}

TEST(TftInstruments, BuiltFromANumberedSeries)
{
    TftRun run = tft_compile("ZoltTFT66-R\nINSTRUMENT 1 <needle?.bmp>\n"
                             "INSTRUMENTPARAM -90,90,0,0\nINSTRUMENT 2 <needle?.bmp>\n"
                             "INSTRUMENTPARAM 500,45,9,123456\nINSTRUMENT 3 <needle?.bmp>\n",
                             needles(1, 9));
    ASSERT_EQ(run.exit, 0) << run.log;
    const std::string one = instrument(run, 1);
    ASSERT_GE(one.size(), 34u);
    EXPECT_EQ(one.substr(7, 3), "I16");
    EXPECT_EQ(uint8_t(one[16]), 0);  // frames 0..9: frame 0 is a copy of needle1
    EXPECT_EQ(uint8_t(one[17]), 9);
    EXPECT_NE(run.console.find("              9 images, size: 8x6 dots, "), std::string::npos);
    struct Case {
        int number;
        int16_t x, y, start, end;
    } cases[] = {
        {1, 4, 3, 270, 270},  // the defaults: the centre, -180 and 180
        {2, 0, 0, 180, 0},    // -90, 90 at 0,0
        {3, 8, 6, 180, 45},   // 500 keeps -90; code 9 is the bottom right corner
    };
    for (const Case& c : cases) {
        const std::string b = instrument(run, c.number);
        ASSERT_GE(b.size(), 34u) << c.number;
        EXPECT_EQ(field(b, 22), c.x) << c.number;
        EXPECT_EQ(field(b, 24), c.y) << c.number;
        EXPECT_EQ(field(b, 26), c.start) << c.number;
        EXPECT_EQ(field(b, 28), c.end) << c.number;
    }
    // Files numbered from 0: frame 0 is needle0 itself.
    TftRun zero = tft_compile("ZoltTFT66-R\nINSTRUMENT 1 <needle?.bmp>\n", needles(0, 3));
    ASSERT_EQ(zero.exit, 0) << zero.log;
    EXPECT_EQ(uint8_t(instrument(zero, 1)[17]), 3);
}

TEST(TftInstruments, FrameZeroIsACopyOfTheFirstFileWhateverFollowsThePattern)
{
    // needle1..3 and one more file, or a GIF of two frames, behind the pattern: frame 0 is a
    // copy of needle1 before all of them, so the instrument has one frame more than the
    // files' pictures, as many as the animation of the same files has (its frames 1..n).
    std::map<std::string, std::string> files = needles(1, 3);
    files["last.bmp"] = needles(5, 5)["needle5.bmp"];
    const std::vector<uint8_t> gif = hostile_lists::gif_frames(8, 6, 2);
    files["two.gif"] = std::string(gif.begin(), gif.end());
    TftRun run = tft_compile("ZoltTFT66-R\n"
                             "INSTRUMENT 1 <needle?.bmp> <last.bmp>\n"
                             "INSTRUMENT 2 <needle?.bmp> <two.gif>\n"
                             "ANIMATION 2 <needle?.bmp> <two.gif>\n",
                             files);
    ASSERT_EQ(run.exit, 0) << run.log;
    for (auto [number, last] : {std::pair{1, 4}, {2, 5}}) {
        const std::string b = instrument(run, number);
        ASSERT_GE(b.size(), 34u) << number;
        EXPECT_EQ(uint8_t(b[16]), 0) << number;
        EXPECT_EQ(uint8_t(b[17]), last) << number;
        EXPECT_NE(run.console.find(text_format("              %d images, size: 8x6 dots, ", last)),
                  std::string::npos)
            << run.console;
    }
    EXPECT_NE(run.console.find("image number: 1..5, size: 8x6 dots"), std::string::npos)
        << run.console;
}

TEST(TftInstruments, InstrumentFiles)
{
    TftRun built = tft_compile("ZoltTFT66-R\nINSTRUMENT 1 <needle?.bmp>\n", needles(1, 3));
    ASSERT_EQ(built.exit, 0) << built.log;
    const std::string block = instrument(built, 1);
    std::string wide = block;
    put_le16(reinterpret_cast<uint8_t*>(wide.data()) + 18, 2000);
    std::string outside = block;  // frame 1's dots far behind the block, the CRC right
    outside[34 + 12 + 6] = '\xEE';

    TftRun run = tft_compile("ZoltTFT66-R\nINSTRUMENT 4 <gauge.i16>\n",
                             {{"gauge.i16", instrument_file(block) + "designer settings"}});
    ASSERT_EQ(run.exit, 0) << run.log;
    EXPECT_EQ(instrument(run, 4), block);
    EXPECT_NE(run.console.find("Import Instrument <"), std::string::npos);

    const uint16_t crc =
        crc16_value(std::span(reinterpret_cast<const uint8_t*>(block.data()), block.size()));
    struct Case {
        std::string file, error;
    } cases[] = {
        {instrument_file(block, 0x0101),
         text_format("crc is wrong $%04X != $%04X !", crc, crc ^ 0x0101)},
        {instrument_file(block).substr(0, 40), "cannot load instrument <"},
        {std::string("\xFF\xFF\xFF\x7F", 4), "cannot load instrument <"},
        {instrument_file(wide), "The Instrument is to big (max. "},
        {instrument_file(outside), "cannot load instrument <"},
    };
    for (const Case& c : cases) {
        TftRun bad =
            tft_compile("ZoltTFT66-R\nINSTRUMENT 4 <gauge.I16>\n", {{"gauge.I16", c.file}});
        EXPECT_NE(bad.exit, 0);
        EXPECT_EQ(golden_first_error(bad.log).rfind(c.error, 0), 0u) << golden_first_error(bad.log);
        EXPECT_TRUE(instrument(bad, 4).empty());
    }
}

TEST(TftInstruments, TwoHundredFiftyFiveFramesHigherThanOnePictureTogether)
{
    // g001.bmp .. g255.bmp: 8 x 130 dots with a dot at (n % 8, n % 130), 33 150 rows
    // together. Frame 0 is a copy of g001.
    std::map<std::string, std::string> files;
    for (int n = 1; n <= 255; ++n) {
        std::vector<std::string> rows(130, "........");
        rows[size_t(n % 130)][size_t(n % 8)] = '#';
        files[text_format("g%03d.bmp", n)] = golden_bmp1(rows);
    }
    TftRun built = tft_compile("ZoltTFT66-R\nINSTRUMENT 1 <g???.bmp>\n", files);
    ASSERT_EQ(built.exit, 0) << built.log;
    EXPECT_NE(built.console.find("              255 images, size: 8x130 dots, "),
              std::string::npos);
    const std::string block = instrument(built, 1);
    const auto bytes = [](const std::string& b) {
        return std::span(reinterpret_cast<const uint8_t*>(b.data()), b.size());
    };
    ImageList shown;
    ASSERT_TRUE(i16_decode(shown, bytes(block), true));
    ASSERT_EQ(shown.count, 255);
    for (int n = 1; n <= 255; ++n) {
        const DibImage& frame = shown.images[size_t(n)];
        EXPECT_EQ(dib_pixel(frame, n % 8, n % 130), rgb_colorref(0, 0, 0)) << n;
        EXPECT_EQ(dib_pixel(frame, (n + 1) % 8, (n + 1) % 130), rgb_colorref(255, 255, 255)) << n;
    }

    // The file of that block: stored as it is with its chart, and as 255 dummy frames.
    TftRun run = tft_compile("ZoltTFT66-R\nEXPORTOVERVIEW 4\nINSTRUMENT 1 <gauge.I16>\n"
                             "DISABLEBIGIMAGES 1,\"I\"\nINSTRUMENT 2 <gauge.I16>\n",
                             {{"gauge.I16", instrument_file(block)}});
    ASSERT_EQ(run.exit, 0) << run.log;
    EXPECT_EQ(instrument(run, 1).substr(0, block.size()), block);  // instrument 2 follows
    EXPECT_EQ(run.files.count("Instrument1_255x.bmp"), 1u);
    EXPECT_NE(run.console.find("Instrument > 1kB, replace with small dummy images"),
              std::string::npos)
        << run.console;
    ImageList dummies;
    ASSERT_TRUE(i16_decode(dummies, bytes(instrument(run, 2)), false));
    EXPECT_EQ(dummies.count, 256);
}

TEST(TftInstruments, ALengthBeyondTheFileIsRefusedWithoutSizingAnything)
{
    // Four bytes claiming a block of 0x20FFFFFF bytes: the file's own size bounds the read.
    const std::string source = "ZoltTFT66-R\nINSTRUMENT 4 <gauge.I16>\n";
    const size_t baseline = alloc_largest_block([] { tft_compile("ZoltTFT66-R\n"); });
    TftRun run;
    const size_t largest = alloc_largest_block([&] {
        run = tft_compile(source, {{"gauge.I16", std::string("\xFF\xFF\xFF\x20", 4)}});
    });
    EXPECT_EQ(golden_first_error(run.log).rfind("cannot load instrument <", 0), 0u) << run.log;
    EXPECT_LE(largest, std::max<size_t>(baseline, 1 << 20));
}

TEST(TftInstruments, RefusedForms)
{
    std::map<std::string, std::string> files = needles(1, 1);
    files["gauge.bmp"] = files["needle1.bmp"];
    struct Case {
        std::string line, error;
    } cases[] = {
        {"INSTRUMENT 1 <gauge.bmp>", "wrong instrument type <gauge.bmp> !"},
        {"INSTRUMENT 1 <needle?.bmp>", "an instrument is only possible with 2 or more pictures !"},
        {"INSTRUMENT", "no Instrumentnumber !"},
    };
    for (const Case& c : cases) {
        TftRun run = tft_compile("ZoltTFT66-R\n" + c.line + "\n", files);
        EXPECT_NE(run.exit, 0);
        EXPECT_EQ(golden_first_error(run.log), c.error) << c.line;
    }
}
