// Every model's hardcopy reply, scripted on a pseudo-terminal, decodes to its golden BMP.
//
// The reply of each model is made from one test picture (a frame, a diagonal and, for the
// grey and colour models, bands or a gradient) in that model's own layout: rows of 8 dots,
// bit-reversed rows, bands of 8 dot rows, bottom-up rows, two grey planes or RGB565 dots.
// The decoded picture must equal the golden file in tests/golden/hardcopy/ (kept gzipped)
// byte for byte; DMS_UPDATE_GOLDEN=1 writes the files anew (look at them before committing).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <zlib.h>

#include "imaging/bmp.h"
#include "platform/file_io.h"
#include "seriallink/com_link.h"
#include "support/pty_module.h"
#include "term_hardcopy.h"

using ::testing::IsEmpty;

namespace {

namespace fs = std::filesystem;

// The closing slash matters: file names are appended to this directly.
const std::string GOLDEN = std::string(DMS_TEST_DATA_DIR) + "/tests/golden/hardcopy/";

// A gzipped file's bytes (false when it cannot be read).
bool read_gz(const std::string& path, std::vector<uint8_t>& out)
{
    // zlib also reads a file that is not gzipped, passing its bytes through unchanged.
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f)
        return false;
    out.clear();
    uint8_t buf[65536];
    int n;
    // gzread gives 0 at the end of the data and -1 on an error, so the last n tells a full read
    // from a broken one. After an error, out may hold the part read so far.
    while ((n = gzread(f, buf, sizeof buf)) > 0)
        out.insert(out.end(), buf, buf + n);
    gzclose(f);
    return n == 0;
}

bool write_gz(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The 9 asks for the strongest compression.
    gzFile f = gzopen(path.c_str(), "wb9");
    if (!f)
        return false;
    bool ok = gzwrite(f, bytes.data(), unsigned(bytes.size())) == int(bytes.size());
    // gzclose stands first so that the file is closed even when the write failed. It also flushes
    // what is still buffered, so its own result counts too.
    return gzclose(f) == Z_OK && ok;
}

// The test picture: 0 white .. 3 black.
int level(int x, int y, int w, int h)
{
    // The diagonal has one dot per row, scaled to the width: at 240 x 64, row 1 has it at x = 3.
    // Frame and diagonal win over the bands.
    if (x == 0 || y == 0 || x == w - 1 || y == h - 1 || x == y * w / h)
        return 3;
    // Splits the width into quarters: at 240 dots, x from 60 to 119 is level 1, 120 to 179 is
    // level 2, and both outer quarters are white.
    return (x * 4 / w) == 1 ? 1 : (x * 4 / w) == 2 ? 2 : 0;
}
// The picture for one-bit layouts: level 2 becomes a checkerboard and level 1 turns white, so a
// shifted or mirrored dot shows up in the golden.
bool black(int x, int y, int w, int h)
{
    return level(x, y, w, h) == 3 || (level(x, y, w, h) == 2 && (x + y) % 2 == 0);
}

// Builds the answer to ESC '?' from the same table row the plan is made from, so that
// term_hardcopy() arrives at the same request and size. Rows up to MODULE_LOM450_E answer with
// three bytes, later ones with nine that begin FF FF. In the short form a width above 255 is sent
// less 255, so 320 goes out as 65.
Bytes identification(const ModuleInfo& m, int row)
{
    if (row <= MODULE_LOM450_E)
        return {uint8_t(m.width > 255 ? m.width - 255 : m.width), uint8_t(m.height),
                uint8_t(m.orientation)};
    // The smallest depth whose power of two covers the colours, at most 16: 2 colours give 1, 4
    // give 2 and 65536 give 16.
    int depth = 0;
    while ((1 << depth) < m.colours && depth < 16)
        ++depth;
    return {0xFF,
            0xFF,
            uint8_t(m.orientation),
            uint8_t(m.width),
            uint8_t(m.width >> 8),
            uint8_t(m.height),
            uint8_t(m.height >> 8),
            uint8_t(depth),
            uint8_t(m.family)};
}

// The screen in the model's reply layout (without the header).
Bytes screen(const HcConfig& c, int row, char mark)
{
    const int w = c.width, h = c.height;
    Bytes b;
    // Packs one row with a set bit for black. The leftmost dot is bit 7, or bit 0 when reversed,
    // so black dots 0 and 1 give 0xC0 or 0x03. A width that is no multiple of 8 leaves the spare
    // bits of the last byte at zero.
    auto mono_row = [&](int y, bool reversed) {
        for (int x0 = 0; x0 < w; x0 += 8) {
            uint8_t v = 0;
            for (int i = 0; i < 8 && x0 + i < w; ++i)
                if (black(x0 + i, y, w, h))
                    v |= uint8_t(reversed ? 1 << i : 0x80 >> i);
            b.push_back(v);
        }
    };
    switch (c.layout) {
    case HC_ROWS_H:
    case HC_ROWS_HREV:
        for (int y = 0; y < h; ++y)
            mono_row(y, c.layout == HC_ROWS_HREV);
        break;
    case HC_BANDS_V:
        // Rounds up so that a partial last band is sent too: 20 rows make 3 bands, the last with
        // only its low 4 bits in use. Bit 0 is the top row of a band.
        for (int band = 0; band < (h + 7) / 8; ++band)
            for (int x = 0; x < w; ++x) {
                uint8_t v = 0;
                for (int bit = 0; bit < 8; ++bit)
                    if (band * 8 + bit < h && black(x, band * 8 + bit, w, h))
                        v |= uint8_t(1 << bit);
                b.push_back(v);
            }
        break;
    case HC_BOTTOM_UP:
        // With one bit per dot the rows are packed as in HC_ROWS_H; otherwise each dot is a byte.
        // The grey gradient runs from 255 down to 56, so it never meets the 0 of the frame and
        // diagonal.
        for (int y = h - 1; y >= 0; --y) {
            if (c.bits == 1)
                mono_row(y, false);
            else
                for (int x = 0; x < w; ++x)
                    b.push_back(uint8_t(level(x, y, w, h) == 3 ? 0 : 255 - (x + y) % 200));
        }
        break;
    case HC_RGB565:
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Red grows to the right, green downwards and blue stays at 128, so swapped axes
                // or channels change the picture. Each dot is sent low byte first.
                uint16_t p = level(x, y, w, h) == 3
                                 ? 0
                                 : rgb565_pack(uint8_t(x * 255 / w), uint8_t(y * 255 / h), 128);
                b.push_back(uint8_t(p));
                b.push_back(uint8_t(p >> 8));
            }
        break;
    case HC_PLANES: {
        // Zolt422-D: planes 2 then 1 ('G'), one plane ('L'); Gryfon34-R: planes 1 then 2.
        bool gryfon = row == MODULE_GRYFON34_R;
        int planes = gryfon || mark == 'G' ? 2 : 1;
        for (int p = 0; p < planes; ++p)
            for (int y = 0; y < h; ++y)
                for (int x0 = 0; x0 < w; x0 += 8) {
                    uint8_t v = 0;
                    for (int i = 0; i < 8 && x0 + i < w; ++i) {
                        int l = level(x0 + i, y, w, h);
                        // Level 3 sets its bit in both planes, while levels 1 and 2 set it in one
                        // only, so planes taken in the wrong order would swap the two grey bands.
                        // In the single plane just level 3 is black, and the bands stay white
                        // without the checkerboard of black().
                        int bit = planes == 1 ? (l == 3)
                                  : gryfon    ? (p == 0 ? l & 1 : l & 2)
                                              : (p == 0 ? l & 2 : l & 1);
                        if (bit)
                            v |= uint8_t(0x80 >> i);
                    }
                    b.push_back(v);
                }
        break;
    }
    }
    return b;
}

Bytes header(const HcConfig& c, char mark)
{
    // Bytes not set below stay zero. A layout without a header gives an empty result, and the mark
    // is written only where there is a byte 2 to hold it.
    Bytes h(c.header_len, 0);
    if (h.size() > 2)
        h[2] = uint8_t(mark);
    // A BMP palette follows 54 bytes of headers, in entries of four bytes. Entry 0 becomes white
    // and entry 1 stays zero, which is black, matching the set bits of mono_row. The header must
    // be long enough to hold the palette.
    if (c.palette_len == 8) {  // white, black
        h[54] = h[55] = h[56] = 255;
    } else if (c.palette_len == 1024) {  // grey ramp
        // Entry i is grey i, so the bytes from screen() are the grey values themselves, with 0 as
        // black.
        for (int i = 0; i < 256; ++i)
            h[54 + 4 * i] = h[55 + 4 * i] = h[56 + 4 * i] = uint8_t(i);
    }
    return h;
}

struct GoldenCase {
    int row;
    char mark;  // Zolt422-D: 'G' grey planes, 'L' one plane made monochrome
    // The golden's name without ".gz". The test's name is made from it as well, so it must differ
    // between cases, also between two with the same row.
    const char* file;
};

class HardcopyGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(HardcopyGolden, ReplyDecodesToTheGoldenPicture)
{
    const GoldenCase gc = GetParam();
    PtyPair pty;
    PtyTempDir dir;
    Term t;
    std::string out;
    t.capture = &out;
    t.pc = link_on_pty(TERM_LINK, pty, dir);
    t.pc.handshake = 0;
    t.pc.cts_limit = 10;
    t.tl.port = 3;
    // This already meets the 115200 minimum in term_hardcopy(), so only high_rate could still call
    // for a change of rate.
    t.tl.baud = 115200;
    // The folder is new, so term_hardcopy_name() finds no earlier file and the picture is saved as
    // plain Hardcopy.bmp, not as "Hardcopy(2).bmp".
    t.tl.hardcopy_base = dir / "Hardcopy";
    ASSERT_TRUE(com_open(t.pc, 3, 115200));

    std::vector<ModuleInfo> table = module_table(TERM_MODULES);
    TermHardcopyPlan plan;
    ASSERT_TRUE(term_hardcopy_plan(table, gc.row, plan));
    Bytes reply = header(plan.cfg, gc.mark);
    Bytes body = screen(plan.cfg, gc.row, gc.mark);
    reply.insert(reply.end(), body.begin(), body.end());
    {
        // The script follows the order of term_hardcopy(): first the identity question, 1B 3F,
        // then the request from the plan, answered with header and screen in one reply.
        FakeModule module(pty, ModuleScript()
                                   .expect(hex("1B 3F"))
                                   .reply(identification(table[size_t(gc.row)], gc.row))
                                   .expect(plan.request)
                                   .reply(reply));
        // The result is 1 for a stopped or incomplete hardcopy too; 0 means that no module was
        // identified or no decoder could start. The proof of success is the saved file below.
        EXPECT_EQ(term_hardcopy(t), 1) << out;
        EXPECT_THAT(module.finish(), IsEmpty());
    }
    com_close(t.pc);
    std::vector<uint8_t> got, want;
    // term_hardcopy() saves only a complete picture, so a reply that was cut short or refused
    // shows up here as a missing file.
    ASSERT_TRUE(file_read_all(dir / "Hardcopy.bmp", got, 8u << 20)) << out;
    if (std::getenv("DMS_UPDATE_GOLDEN")) {
        fs::create_directories(GOLDEN);
        ASSERT_TRUE(write_gz(GOLDEN + gc.file + ".gz", got));
    }
    // Also read after an update, so a run that writes the golden checks that it unpacks to the
    // same bytes.
    ASSERT_TRUE(read_gz(GOLDEN + gc.file + ".gz", want)) << "missing golden " << gc.file;
    // Comparing inside EXPECT_TRUE keeps the contents of both byte vectors out of the failure
    // message.
    EXPECT_TRUE(got == want) << gc.file << ": the picture differs from the golden file";
}

// Row 2 (RY418-CQ) is the same display as row 3 and is never the one identified.
INSTANTIATE_TEST_SUITE_P(Rows, HardcopyGolden,
                         ::testing::Values(GoldenCase{MODULE_LOM412_B, 0, "LOM412-B.bmp"},
                                           GoldenCase{MODULE_LOM414_B, 0, "LOM414-B.bmp"},
                                           GoldenCase{MODULE_LOM416_C, 0, "LOM416-C.bmp"},
                                           GoldenCase{MODULE_LOM422_C, 0, "LOM422-C.bmp"},
                                           GoldenCase{MODULE_LOM422_D, 0, "LOM422-D.bmp"},
                                           GoldenCase{MODULE_LOM436_C, 0, "LOM436-C.bmp"},
                                           GoldenCase{MODULE_LOM436_D, 0, "LOM436-D.bmp"},
                                           GoldenCase{MODULE_LOM450_E, 0, "LOM450-E.bmp"},
                                           GoldenCase{MODULE_LOM450K_E, 0, "LOM450K-E.bmp"},
                                           GoldenCase{MODULE_ZOLT418_C, 0, "Zolt418-C.bmp"},
                                           GoldenCase{MODULE_ZOLT422_D, 'G', "Zolt422-D-grey.bmp"},
                                           GoldenCase{MODULE_ZOLT422_D, 'L', "Zolt422-D-mono.bmp"},
                                           GoldenCase{MODULE_ZOLT436_D, 0, "Zolt436-D.bmp"},
                                           GoldenCase{MODULE_ZOLT450_E, 0, "Zolt450-E.bmp"},
                                           GoldenCase{MODULE_ZOLTTFT61_R, 0, "ZoltTFT61-R.bmp"},
                                           GoldenCase{MODULE_ZOLTTFT66_R, 0, "ZoltTFT66-R.bmp"},
                                           GoldenCase{MODULE_ZOLTTFT68_R, 0, "ZoltTFT68-R.bmp"},
                                           GoldenCase{MODULE_ZOLTTFT72_R, 0, "ZoltTFT72-R.bmp"},
                                           GoldenCase{MODULE_GRYFON34_R, 0, "Gryfon34-R.bmp"}),
                         [](const ::testing::TestParamInfo<GoldenCase>& i) {
                             std::string n = i.param.file;
                             // Drops ".bmp", so every file name in the list has to end in a
                             // four-character extension.
                             n = n.substr(0, n.size() - 4);
                             // GoogleTest allows only letters, digits and underscores here:
                             // "Zolt422-D-grey.bmp" becomes Zolt422_D_grey. The cast is needed
                             // because isalnum is undefined for negative char values.
                             for (char& c : n)
                                 if (!std::isalnum(uint8_t(c)))
                                     c = '_';
                             return n;
                         });

}  // namespace
