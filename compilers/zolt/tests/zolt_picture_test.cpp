// Pictures of the Zolt compiler: the PICTURE keyword, button pictures, picture files of every
// kind the modules take, the Gryfon34-R's grey pictures and options, the .blg export and the
// picture data behind #UL.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "frontend/compile_driver.h"
#include "golden.h"
#include "imaging/codecs/bmp.h"
#include "imaging/picture/dib.h"
#include "platform/clock.h"
#include "zolt/zolt_picture.h"
#include "zolt/zolt_profile.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

struct PicRun {
    int errors = 0;
    std::string log;
    std::string console;
    std::string dir;
    std::unique_ptr<TempDir> temp;
    std::unique_ptr<CompileContext> ctx;

    int32_t slot(int n) const { return ctx->image.picture_table[size_t(n)]; }
    // The data end (a finished image has its CRC behind it).
    int32_t length() const
    {
        return ctx->finished.length > 0 ? ctx->finished.length - 2 : ctx->image.length;
    }
    // The image bytes from `at` to the data end.
    Bytes from(int32_t at) const
    {
        if (at < 0 || at > length())
            return {};
        return Bytes(ctx->image.bytes.begin() + at, ctx->image.bytes.begin() + length());
    }
    std::string file(const std::string& name) const { return golden_read_file(dir + "/" + name); }
};

std::string text_of(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

// Compiles "<module>\n<lines>" with the files written beside it.
PicRun compile(const std::string& module, const std::string& lines,
               const std::vector<std::pair<std::string, Bytes>>& files = {})
{
    PicRun run;
    run.temp = std::make_unique<TempDir>();
    run.dir = run.temp->path;
    for (const auto& [name, data] : files)
        golden_write_file(run.dir + "/" + name, text_of(data));
    golden_write_file(run.dir + "/main.zmc", (module.empty() ? "" : module + "\n") + lines + "\n");
    CapturedHost host;
    run.ctx = std::make_unique<CompileContext>(zolt_profile(), host.io(run.dir));
    FakeClock clock;
    compiler_run(*run.ctx, {"main.zmc"});
    run.errors = run.ctx->error_count;
    run.log = golden_read_file(run.dir + "/main.log");
    run.console = host.console;
    return run;
}

// The messages of the error blocks, in order.
std::vector<std::string> messages(const std::string& log)
{
    std::vector<std::string> out;
    for (size_t pos = log.find("--->LINE "); pos != std::string::npos;
         pos = log.find("--->LINE ", pos)) {
        pos = log.find(": ", pos) + 2;
        out.push_back(log.substr(pos, log.find("\r\n", pos) - pos));
    }
    return out;
}

// ---- picture files ----------------------------------------------------------------------

// A 1-bit picture of rows written as characters: '1' is index 1 (black by default).
Bytes bmp1(const std::vector<std::string>& rows, BgrTriple entry0 = {255, 255, 255},
           BgrTriple entry1 = {0, 0, 0})
{
    DibImage dib;
    EXPECT_TRUE(dib_create(dib, int32_t(rows[0].size()), int32_t(rows.size()), 1, nullptr));
    dib_set_palette_entry(dib, 0, entry0);
    dib_set_palette_entry(dib, 1, entry1);
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            dib_put_index(dib, int32_t(x), int32_t(y), rows[y][x] == '1');
    Bytes file;
    EXPECT_TRUE(bmp_encode(dib, file));
    return file;
}

// A plain 1-bit picture of w x h with a diagonal.
Bytes bmp1_sized(int w, int h)
{
    std::vector<std::string> rows(size_t(h), std::string(size_t(w), '0'));
    for (int i = 0; i < std::min(w, h); ++i)
        rows[size_t(i)][size_t(i)] = '1';
    return bmp1(rows);
}

// A 24-bit picture: colours[y][x].
Bytes bmp24(const std::vector<std::vector<BgrTriple>>& colours)
{
    DibImage dib;
    EXPECT_TRUE(dib_create(dib, int32_t(colours[0].size()), int32_t(colours.size()), 24, nullptr));
    for (size_t y = 0; y < colours.size(); ++y)
        for (size_t x = 0; x < colours[y].size(); ++x)
            dib_set_pixel(dib, int32_t(x), int32_t(y), colorref_of(colours[y][x]));
    Bytes file;
    EXPECT_TRUE(bmp_encode(dib, file));
    return file;
}

// A 16-bit RGB555 file (no masks): values[y][x].
Bytes bmp555(const std::vector<std::vector<uint16_t>>& values)
{
    const int w = int(values[0].size()), h = int(values.size());
    const int stride = dib_stride(w, 16);
    Bytes f(54 + size_t(stride * h), 0);
    f[0] = 'B';
    f[1] = 'M';
    put_le32(&f[2], uint32_t(f.size()));
    put_le32(&f[10], 54);
    put_le32(&f[14], 40);
    put_le32(&f[18], uint32_t(w));
    put_le32(&f[22], uint32_t(h));
    put_le16(&f[26], 1);
    put_le16(&f[28], 16);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            put_le16(&f[54 + size_t((h - 1 - y) * stride + 2 * x)], values[size_t(y)][size_t(x)]);
    return f;
}

const BgrTriple BLACK{0, 0, 0}, WHITE{255, 255, 255}, RED{0, 0, 255}, BLUE{255, 0, 0},
    GREY{128, 128, 128};

}  // namespace

TEST(ZoltPicture, MonochromeBmpIsStoredWithTheDarkerEntryAsInk)
{
    const std::vector<std::string> rows = {"100000011", "011111100", "000000000"};
    std::vector<std::string> inverse = rows;
    for (auto& r : inverse)
        for (char& c : r)
            c = c == '1' ? '0' : '1';
    // 9 dots: two bytes a row, leftmost dot in bit 7.
    const Bytes expected = {9, 3, 0x81, 0x80, 0x7E, 0x00, 0x00, 0x00};
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"entry 1 black", bmp1(rows, WHITE, BLACK)},
        {"entry 0 black, bits inverted", bmp1(inverse, BLACK, WHITE)},
        {"light grey and dark blue", bmp1(rows, GREY, {80, 0, 0})},
        {"equally bright: entry 0 is ink", bmp1(inverse, RED, BLUE)},
    };
    for (const Case& c : cases) {
        PicRun run = compile("ZOLT436-D", "PICTURE 7 <p.bmp>", {{"p.bmp", c.file}});
        EXPECT_EQ(run.errors, 0) << c.what << run.log;
        EXPECT_EQ(run.from(run.slot(7)), expected) << c.what;
        EXPECT_EQ(run.slot(7), zolt_data_start(MODULE_ZOLT436_D)) << c.what;
        EXPECT_NE(run.log.find("Import Picture-File <" + run.dir +
                               "/p.bmp>\r\n"
                               "              size: 9x3 dots, 8 bytes\r\n"),
                  std::string::npos)
            << c.what << run.log;
    }
}

TEST(ZoltPicture, ReadyMadeBitmapsAreRecognisedByTheirExactSize)
{
    // 'B' 'M' read as width 66 and height 77: 9 bytes a row, 693 + 2 bytes.
    Bytes blh(695, 0x5A);
    blh[0] = 'B';
    blh[1] = 'M';
    PicRun run = compile("ZOLT436-D", "PICTURE 0 <p.bmp>\nINFO PICTURE_W(0), PICTURE_H(0)",
                         {{"p.bmp", blh}});
    EXPECT_EQ(run.errors, 0) << run.log;
    EXPECT_EQ(run.from(run.slot(0)), blh);
    EXPECT_NE(run.log.find("size: 66x77 dots, 695 bytes\r\n66 77"), std::string::npos) << run.log;

    // One byte more: a BMP whose size field does not match.
    blh.push_back(0);
    run = compile("ZOLT436-D", "PICTURE 0 <p.bmp>", {{"p.bmp", blh}});
    EXPECT_EQ(messages(run.log), std::vector<std::string>{"Picturefilelength is false!"});

    // On the Gryfon34-R a file starting with two zero bytes is a grey block.
    const Bytes blg = {0, 0, 3, 1, 3, 0, 2, 0, 0xE0, 0xA0, 0x80, 0x00, 0x40, 0x20};
    run = compile("GRYFON34-R", "PICTURE 3 <p.blg>", {{"p.blg", blg}});
    EXPECT_EQ(run.errors, 0) << run.log;
    EXPECT_EQ(run.from(run.slot(3)), blg);
    EXPECT_NE(run.log.find("size: 3x2 dots, 4-greyshades, transparency, 14 bytes"),
              std::string::npos)
        << run.log;
    // Elsewhere such a file is no picture.
    run = compile("ZOLT418-C", "PICTURE 3 <p.blg>", {{"p.blg", blg}});
    EXPECT_EQ(messages(run.log),
              std::vector<std::string>{"This is not a Picturefile (*.BMP, *.BLH) !"});
}

TEST(ZoltPicture, RefusedPicturesStoreNothing)
{
    const std::string big(ZOLT_PICTURE_FILE_LIMIT, 'x');
    Bytes wide = bmp1_sized(300, 4);
    Bytes cut = bmp1_sized(16, 16);
    cut.resize(cut.size() - 3);
    put_le32(&cut[2], uint32_t(cut.size()));
    Bytes cut4 = bmp24({{RED, BLUE}, {BLUE, RED}});
    cut4.resize(cut4.size() - 3);
    put_le32(&cut4[2], uint32_t(cut4.size()));
    Bytes zero_width = bmp1_sized(8, 8);
    put_le32(&zero_width[18], 0);
    Bytes bad_depth = bmp1_sized(8, 8);
    put_le16(&bad_depth[28], 3);
    struct Case {
        const char* module;
        std::string line;
        Bytes file;
        std::string message;
    } cases[] = {
        {"ZOLT436-D", "PICTURE 1 <p.bmp>", bmp24({{RED, BLUE}}),
         "This is a Picture with 16777216 colors ! (max. 2colors are allowed) !"},
        {"ZOLT436-D", "PICTURE 1 <p.bmp>", bmp1_sized(100, 200),
         "The Picture is to big (max. 240x128 dots) !"},
        {"ZOLT436-D", "PICTURE 1 <p.bmp>", bmp1_sized(241, 8),
         "The Picture is to big (max. 240x128 dots) !"},
        {"ZOLT418-C", "PICTURE 1 <p.bmp>", bmp1_sized(8, 129),
         "The Picture is to big (max. 128x64 dots) !"},
        {"ZOLT450-E", "PICTURE 1 <p.bmp>", wide, "The Picture is to big (max. 255x240 dots) !"},
        {"ZOLT418-C", "PICTURE 1 <p.bmp>", {}, "This is not a Picturefile (*.BMP, *.BLH) !"},
        {"GRYFON34-R",
         "PICTURE 1 <p.bmp>",
         {},
         "This is not a Picturefile (*.BMP, *.BLH, *.BLG) !"},
        {"ZOLT418-C",
         "PICTURE 1 <p.bmp>",
         {'G', 'I', 'F'},
         "This is not a Picturefile (*.BMP, *.BLH) !"},
        {"ZOLT418-C", "PICTURE 1 <p.bmp>", Bytes(big.begin(), big.end()),
         "Picturefile is to big !"},
        // The reader's reason for a file whose size field agrees but whose rows are cut.
        {"ZOLT418-C", "PICTURE 1 <p.bmp>", cut,
         "Picturefilelength is false (the file ends before the picture is complete)!"},
        {"GRYFON34-R", "PICTURE 1 <p.bmp>", cut4,
         "Picturefilelength is false (the file ends before the picture is complete)!"},
        {"ZOLT418-C",
         "PICTURE 1 <p.bmp>",
         {'B', 'M', 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         "Picturefilelength is false!"},
        {"ZOLT418-C", "PICTURE 1 <p.bmp>", zero_width,
         "This is not a Picturefile (*.BMP, *.BLH) !"},
        {"ZOLT418-C", "PICTURE 1 <p.bmp>", bad_depth, "This is not a Picturefile (*.BMP, *.BLH) !"},
        {"ZOLT418-C", "PICTURE 1 <none.bmp>", {}, "Cannot Open Picturefile <@/none.bmp> !"},
        {"ZOLT418-C", "PICTURE 1 <.>", {}, "Cannot Open Picturefile <@> !"},
        {"ZOLT418-C", "PICTURE <p.bmp>", bmp1_sized(8, 8), "No Picturenumber !"},
        {"ZOLT418-C", "PICTURE", bmp1_sized(8, 8), "No Picturenumber !"},
        {"ZOLT418-C", "PICTURE 1", bmp1_sized(8, 8), "Cannot found a Filename !"},
        {"", "PICTURE 1 <p.bmp>", bmp1_sized(8, 8), "No Zolt defined !"},
    };
    for (const Case& c : cases) {
        PicRun run = compile(c.module, c.line, {{"p.bmp", c.file}});
        std::string message = c.message;
        if (size_t at = message.find('@'); at != std::string::npos)
            message.replace(at, 1, run.dir);
        EXPECT_EQ(messages(run.log), std::vector<std::string>{message})
            << c.module << " " << c.line;
        EXPECT_EQ(run.slot(1), FLASH_UNSET) << c.line;
        EXPECT_EQ(run.ctx->resources.pictures, 0) << c.line;
        if (*c.module) {
            EXPECT_EQ(run.length(), zolt_data_start(run.ctx->module_row)) << c.line;
        }
    }
    // The height limit is the module's width on the other models.
    PicRun run = compile("ZOLT422-D", "PICTURE 1 <p.bmp>", {{"p.bmp", bmp1_sized(100, 150)}});
    EXPECT_EQ(run.errors, 0) << run.log;
    EXPECT_EQ(run.length() - run.slot(1), 13 * 150 + 2);
}

TEST(ZoltPicture, NumbersAreTakenOnce)
{
    PicRun run =
        compile("ZOLT418-C", "PICTURE 300 <p.bmp>\nPICTURE 44 <p.bmp>\nPICTURE 44 <missing.bmp>",
                {{"p.bmp", bmp1_sized(8, 2)}});
    EXPECT_EQ(messages(run.log),
              (std::vector<std::string>{"parameter exceeds bytesize (0..255)",
                                        "Button/Picturenumber 44 already exists !",
                                        "Button/Picturenumber 44 already exists !"}));
    EXPECT_NE(run.slot(44), FLASH_UNSET);  // 300 is cut to 44
    EXPECT_EQ(run.ctx->resources.pictures, 1);
    EXPECT_EQ(run.ctx->resources.picture_bytes, 4);
    EXPECT_EQ(run.log.find("Cannot Open"), std::string::npos) << "no file read for a taken number";
}

TEST(ZoltPicture, ButtonPictures)
{
    const Bytes a63 = bmp1_sized(32, 63), b63 = bmp1_sized(32, 63);
    // Zolt436-D: one header with the height byte 0x80 + 2h, the rows of both.
    PicRun run = compile("ZOLT436-D", "PICTURE 2 <a.bmp> <b.bmp>\nINFO PICTURE_W(2), PICTURE_H(2)",
                         {{"a.bmp", a63}, {"b.bmp", b63}});
    ASSERT_EQ(run.errors, 0) << run.log;
    Bytes stored = run.from(run.slot(2));
    ASSERT_EQ(stored.size(), 2u + 2 * 63 * 4);
    EXPECT_EQ(stored[0], 32);
    EXPECT_EQ(stored[1], 0xFE);
    EXPECT_EQ(stored[2], 0x80);           // first picture, top row
    EXPECT_EQ(stored[2 + 63 * 4], 0x80);  // second picture, top row
    EXPECT_EQ(run.ctx->resources.picture_bytes, 506);
    EXPECT_NE(run.log.find("\r\n32 63"), std::string::npos) << run.log;

    // Other models: a 0 byte, the first picture with its header, the second's rows.
    const Bytes a = bmp1({"10", "01"}), b = bmp1({"11", "00"});
    run = compile("ZOLT418-C", "PICTURE 2 <a.bmp>  <b.bmp>\nINFO PICTURE_W(2), PICTURE_H(2)",
                  {{"a.bmp", a}, {"b.bmp", b}});
    ASSERT_EQ(run.errors, 0) << run.log;
    EXPECT_EQ(run.from(run.slot(2)), (Bytes{0, 2, 2, 0x80, 0x40, 0xC0, 0x00}));
    EXPECT_NE(run.log.find("\r\n2 2"), std::string::npos) << run.log;

    // Refused buttons leave the slot free and the data end where it was.
    struct Case {
        const char* module;
        Bytes first, second;
        std::string message;
    } cases[] = {
        {"ZOLT436-D", bmp1_sized(32, 64), bmp1_sized(32, 64),
         "The Button-Picture is to big (max. Buttonheight 63 dots) !"},
        {"ZOLT418-C", bmp1_sized(8, 4), bmp1_sized(8, 5),
         "Only two pictures with the same size are allowed for buttons!"},
        {"ZOLT418-C", bmp1_sized(8, 4), bmp24({{RED}}),
         "This is a Picture with 16777216 colors ! (max. 2colors are allowed) !"},
        {"GRYFON34-R", bmp1_sized(8, 4), bmp1_sized(8, 4),
         "Only one picture is allowed for Gryfon34-R !"},
    };
    for (const Case& c : cases) {
        run = compile(c.module, "PICTURE 5 <a.bmp> <b.bmp>",
                      {{"a.bmp", c.first}, {"b.bmp", c.second}});
        EXPECT_EQ(messages(run.log), std::vector<std::string>{c.message}) << c.module;
        EXPECT_EQ(run.slot(5), FLASH_UNSET) << c.module;
        EXPECT_EQ(run.length(), zolt_data_start(run.ctx->module_row)) << c.module;
        EXPECT_EQ(run.ctx->resources.pictures, 0) << c.module;
    }
}

TEST(ZoltPicture, GryfonGreyPicturesWithTheirOptions)
{
    // 3 x 3, the centre red (grey 85: dark grey), the rest white and black.
    const Bytes file = bmp24({{WHITE, BLACK, WHITE}, {BLACK, RED, BLACK}, {WHITE, BLACK, WHITE}});
    PicRun run = compile("GRYFON34-R", "MAKETRANSPARENT 5\nDITHERING 0\nPICTURE 1 <p.bmp>",
                         {{"p.bmp", file}});
    ASSERT_EQ(run.errors, 0) << run.log;
    // Mask (all but the centre), then one data plane: with the centre keyed, only black and
    // white are left, so the second plane equal to the first is dropped.
    EXPECT_EQ(run.from(run.slot(1)),
              (Bytes{0, 0, 2, 1, 3, 0, 3, 0, 0xE0, 0xA0, 0xE0, 0x40, 0xA0, 0x40}));
    EXPECT_NE(run.log.find("size: 3x3 dots, monochrome, transparency, 14 bytes"), std::string::npos)
        << run.log;

    // Without a key colour: four grey levels in two planes.
    run = compile("GRYFON34-R", "DITHERING 0\nPICTURE 1 <p.bmp>", {{"p.bmp", file}});
    ASSERT_EQ(run.errors, 0) << run.log;
    EXPECT_EQ(run.from(run.slot(1)),
              (Bytes{0, 0, 2, 0, 3, 0, 3, 0, 0x40, 0xA0, 0x40, 0x40, 0xE0, 0x40}));
    EXPECT_NE(run.log.find("size: 3x3 dots, 4-greyshades, 14 bytes"), std::string::npos) << run.log;

    // The options are keywords of the Gryfon34-R only, checked for their range.
    run = compile("GRYFON34-R", "MAKETRANSPARENT 10\nDITHERING 2\nEXPORTBLG -1\nMAKETRANSPARENT");
    EXPECT_EQ(messages(run.log),
              (std::vector<std::string>{"wrong parameter (allowed 0..9) !",
                                        "wrong parameter (allowed: 0..1) !",
                                        "wrong parameter (allowed: 0..1) !", "missing parameter"}));
    EXPECT_EQ(run.ctx->settings.transparency, 0);
    EXPECT_EQ(run.ctx->settings.dithering, 1);
    run = compile("ZOLT436-D", "MAKETRANSPARENT 5");
    EXPECT_EQ(run.ctx->settings.transparency, 0);
}

TEST(ZoltPicture, KeyPositionsCoverTheNineSpots)
{
    // A 5 x 4 picture with grey everywhere but one black dot per case; the key taken at
    // position k makes exactly that dot transparent.
    const int xs[] = {0, 2, 4, 0, 2, 4, 0, 2, 4};
    const int ys[] = {0, 0, 0, 1, 1, 1, 3, 3, 3};
    for (int k = 1; k <= 9; ++k) {
        std::vector<std::vector<BgrTriple>> colours(4, std::vector<BgrTriple>(5, WHITE));
        colours[size_t(ys[k - 1])][size_t(xs[k - 1])] = RED;
        PicRun run =
            compile("GRYFON34-R", "MAKETRANSPARENT " + std::to_string(k) + "\nPICTURE 1 <p.bmp>",
                    {{"p.bmp", bmp24(colours)}});
        ASSERT_EQ(run.errors, 0) << run.log;
        Bytes stored = run.from(run.slot(1));
        ASSERT_GE(stored.size(), 12u) << k;
        EXPECT_EQ(stored[3], 1) << k;
        for (int y = 0; y < 4; ++y) {
            const uint8_t opaque = uint8_t(0xF8 & ~(y == ys[k - 1] ? 0x80 >> xs[k - 1] : 0));
            EXPECT_EQ(stored[8 + size_t(y)], opaque) << "k " << k << " row " << y;
        }
    }
}

TEST(ZoltPicture, Rgb555FilesGiveTheirRgb565Colours)
{
    // Colours spread over the grey range; the 24-bit twin holds the same colours as the
    // 16-bit file read as RGB565, so with the same dithering both store the same block.
    std::vector<std::vector<uint16_t>> values(6, std::vector<uint16_t>(7));
    std::vector<std::vector<BgrTriple>> colours(6, std::vector<BgrTriple>(7));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 7; ++x) {
            const uint16_t v =
                uint16_t((x * 5 + y * 3) % 32 << 10 | (x * 4 + y * 7) % 32 << 5 | (x + y * 6) % 32);
            values[size_t(y)][size_t(x)] = v;
            colours[size_t(y)][size_t(x)] = rgb565_expand(rgb565_pack(rgb555_expand(v)));
        }
    for (const char* options : {"DITHERING 1", "DITHERING 0", "MAKETRANSPARENT 9"}) {
        PicRun a = compile("GRYFON34-R", std::string(options) + "\nPICTURE 1 <p.bmp>",
                           {{"p.bmp", bmp555(values)}});
        PicRun b = compile("GRYFON34-R", std::string(options) + "\nPICTURE 1 <p.bmp>",
                           {{"p.bmp", bmp24(colours)}});
        ASSERT_EQ(a.errors + b.errors, 0) << a.log << b.log;
        EXPECT_EQ(a.from(a.slot(1)), b.from(b.slot(1))) << options;
    }
}

TEST(ZoltPicture, BlgExportOfStoredPictures)
{
    const Bytes mono = bmp1({"1001", "0110"});
    const Bytes grey = bmp24({{WHITE, BLACK, GREY}});
    PicRun run =
        compile("GRYFON34-R",
                "EXPORTBLG 1\nPICTURE 1 <mono.bmp>\nPICTURE 2 <grey.pic.bmp>\nPICTURE 3 <noext>\n"
                "PICTURE 4 <mono.bmp> <mono.bmp>",
                {{"mono.bmp", mono}, {"grey.pic.bmp", grey}, {"noext", mono}});
    EXPECT_EQ(messages(run.log),
              std::vector<std::string>{"Only one picture is allowed for Gryfon34-R !"});
    // The monochrome picture is stored as such and exported as a one-plane grey block.
    const Bytes first = run.from(run.slot(1));
    EXPECT_EQ(Bytes(first.begin(),
                    first.begin() + std::min<std::ptrdiff_t>(4, std::ptrdiff_t(first.size()))),
              (Bytes{4, 2, 0x90, 0x60}));
    EXPECT_EQ(run.file("mono.blg"), text_of({0, 0, 1, 0, 4, 0, 2, 0, 0x90, 0x60}));
    EXPECT_NE(run.log.find("size: 4x2 dots, monochrome, 4 bytes\r\nExport BLG-Image <" + run.dir +
                           "/mono.blg>\r\n"),
              std::string::npos)
        << run.log;
    // The grey picture's export is its stored block.
    const Bytes stored = run.from(run.slot(2));
    const std::string exported = run.file("grey.pic.blg");
    ASSERT_FALSE(exported.empty());
    EXPECT_EQ(text_of(Bytes(stored.begin(), stored.begin() + std::ptrdiff_t(exported.size()))),
              exported);
    EXPECT_TRUE(fs::exists(run.dir + "/noext.blg"));
    // An exported block is a picture file of its own.
    run = compile("GRYFON34-R", "PICTURE 9 <grey.pic.blg>",
                  {{"grey.pic.blg", Bytes(exported.begin(), exported.end())}});
    EXPECT_EQ(run.errors, 0) << run.log;
    EXPECT_EQ(text_of(run.from(run.slot(9))), exported);

    // Without EXPORTBLG, or for a picture that was not stored, nothing is written.
    run = compile("GRYFON34-R", "PICTURE 1 <mono.bmp>\nEXPORTBLG 1\nPICTURE 1 <mono.bmp>",
                  {{"mono.bmp", mono}});
    EXPECT_FALSE(fs::exists(run.dir + "/mono.blg"));
}

TEST(ZoltPicture, ExportNames)
{
    EXPECT_EQ(zolt_blg_export_name("/a/b/pic.bmp"), "/a/b/pic.blg");
    EXPECT_EQ(zolt_blg_export_name("/a/b/pic.x.BMP"), "/a/b/pic.x.blg");
    EXPECT_EQ(zolt_blg_export_name("/a.d/pic"), "/a.d/pic.blg");
    EXPECT_EQ(zolt_blg_export_name("pic"), "pic.blg");
}

TEST(ZoltPicture, PictureCommandStoresItsData)
{
    const Bytes pic = bmp1({"11110000", "00001111"});
    PicRun run = compile("ZOLT418-C", "MACRO 1\n#UL 10,20 <pic.bmp>\n#X 1", {{"pic.bmp", pic}});
    ASSERT_EQ(run.errors, 0) << run.log;
    const MacroEntry& e = run.ctx->image.macros[5];
    ASSERT_TRUE(e.defined());
    EXPECT_EQ(e.length, 5 + 4 + 3);
    EXPECT_EQ(run.from(e.start), (Bytes{0x1B, 'U', 'L', 10, 20, 8, 2, 0xF0, 0x0F, 0x1B, 'X', 1}));
    EXPECT_EQ(run.ctx->resources.pictures, 0);  // a macro's data, not a numbered picture

    // A picture that cannot be read leaves the command without data.
    run = compile("ZOLT418-C", "MACRO 1\n#UL 10,20 <none.bmp>\n#UL 1,2,3 <pic.bmp>\n#UL 1,2",
                  {{"pic.bmp", pic}});
    EXPECT_EQ(messages(run.log), (std::vector<std::string>{
                                     "Cannot Open Picturefile <" + run.dir + "/none.bmp> !",
                                     "wrong number of parameters", "Cannot found a Filename !"}));
    const MacroEntry& f = run.ctx->image.macros[5];
    EXPECT_EQ(run.from(f.start), (Bytes{0x1B, 'U', 'L', 10, 20, 0x1B, 'U', 'L', 1, 2}));
}

TEST(ZoltPicture, PicturesThatDoNotFitTheImage)
{
    // Fill the image with send bytes to about 100 bytes below its end (two bytes stay free for
    // the CRC); then a picture of exactly the room left fits and one a byte larger does not.
    const int32_t start = zolt_data_start(MODULE_ZOLT418_C);
    const Bytes data(size_t(65534 - start - 100) * 255 / 259, 0x55);
    PicRun fill = compile("ZOLT418-C", "MACRO 1\n#SB <fill.bin>", {{"fill.bin", data}});
    ASSERT_EQ(fill.errors, 0) << fill.log;
    const int32_t room = 65534 - fill.length();
    ASSERT_GT(room, 10);
    ASSERT_LT(room, 130);
    const Bytes fits = bmp1_sized(8, room - 2), over = bmp1_sized(8, room - 1);
    PicRun run =
        compile("ZOLT418-C", "MACRO 1\n#SB <fill.bin>\nPICTURE 1 <over.bmp>\nPICTURE 2 <fits.bmp>",
                {{"fill.bin", data}, {"over.bmp", over}, {"fits.bmp", fits}});
    EXPECT_EQ(messages(run.log),
              std::vector<std::string>{"Picturefile to big, not enough EEPROM memory !"});
    EXPECT_EQ(run.slot(1), FLASH_UNSET);
    EXPECT_EQ(run.length(), 65534);

    // A ready-made bitmap has a message of its own; the picture of a command as well.
    Bytes blh(size_t(room + 1), 0);
    blh[0] = 8;
    blh[1] = uint8_t(room - 1);
    run = compile("ZOLT418-C",
                  "MACRO 1\n#SB <fill.bin>\nPICTURE 1 <p.blh>\nMACRO 2\n#UL 1,2 <fits.bmp>",
                  {{"fill.bin", data}, {"p.blh", blh}, {"fits.bmp", fits}});
    EXPECT_EQ(messages(run.log),
              (std::vector<std::string>{"Picturefile to big, not enough EEPROM-memory !",
                                        "Picturefile to big, not enough EEPROM memory !"}));
}

TEST(ZoltPicture, HostileBmpFilesGiveMessages)
{
    // The imaging library's malformed and odd BMP files, whole and cut, on a monochrome model
    // and on the grey one: each is stored or refused with a message, never more.
    const fs::path corpus =
        fs::path(DMS_TEST_DATA_DIR) / "../../lib/imaging/codecs/tests/corpus/bmp_decode";
    int files = 0;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        const std::string raw = golden_read_file(entry.path().string());
        const Bytes whole(raw.begin(), raw.end());
        Bytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 2));
        Bytes wrapped = whole;  // offsets and sides that wrap round when added
        if (wrapped.size() >= 30) {
            put_le32(&wrapped[10], 0xFFFFFFF0u);
            put_le32(&wrapped[14], 0xFFFFFFF0u);
        }
        Bytes huge = whole;
        if (huge.size() >= 30) {
            put_le32(&huge[18], 0x7FFFFFFF);
            put_le32(&huge[22], 0x80000001u);
        }
        for (const char* module : {"ZOLT418-C", "GRYFON34-R", "ZOLTTFT72-R"}) {
            const Bytes* kinds[] = {&whole, &cut, &wrapped, &huge};
            for (const Bytes* file : kinds) {
                PicRun run = compile(module, "PICTURE 1 <p.bmp>\nMACRO 1\n#UL 0,0 <p.bmp>",
                                     {{"p.bmp", *file}});
                const bool stored = run.slot(1) != FLASH_UNSET;
                EXPECT_EQ(run.errors, stored ? 0 : 2)
                    << entry.path().filename() << " " << module << run.log;
                if (entry.path().filename().string().rfind("bad_", 0) == 0 && file == &whole) {
                    EXPECT_FALSE(stored) << entry.path().filename();
                }
            }
        }
        ++files;
    }
    EXPECT_GE(files, 20);
}

TEST(ZoltPicture, AnEmptyOpenMacroStartsBehindAPicture)
{
    // MACRO 1 has no command yet when the picture comes: it stays open, and its first
    // command lands behind the picture's bytes.
    const Bytes pic = bmp1({"1111"});
    PicRun run = compile("ZOLT418-C", "MACRO 1\nPICTURE 1 <p.bmp>   ; a comment <not.bmp>\n#X 1",
                         {{"p.bmp", pic}});
    ASSERT_EQ(run.errors, 0) << run.log;
    const MacroEntry& e = run.ctx->image.macros[5];
    ASSERT_TRUE(e.defined());
    EXPECT_EQ(run.slot(1), zolt_data_start(MODULE_ZOLT418_C));
    EXPECT_EQ(e.start, run.slot(1) + 3);
    EXPECT_EQ(run.from(run.slot(1)), (Bytes{4, 1, 0xF0, 0x1B, 'X', 1}));
}
