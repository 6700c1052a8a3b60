/*
 * Draws one picture by formula and packs it the way a module would send it. level gives the shade
 * of a dot, black reduces that to one bit, screen arranges the dots in the configured layout, and
 * header supplies what goes before them. No picture is stored, so a reply depends only on the
 * configuration, the row and the mark. The golden part packs expected bytes with zlib and compares
 * them unpacked, so the compressed form of a file does not matter.
 */
#include "hc_replies.h"

#include <filesystem>
#include <zlib.h>

#include "golden_files.h"

namespace {

// A gzipped file's bytes (false when it cannot be read).
bool read_gz(const std::string& path, std::vector<uint8_t>& out)
{
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f)
        return false;
    out.clear();
    uint8_t buf[65536];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0)
        out.insert(out.end(), buf, buf + n);
    gzclose(f);
    // gzread gives 0 at the end of the data and a negative number on an error, so bytes read
    // before an error do not count as success.
    return n == 0;
}

// Replaces the file through a temporary one beside it.
bool write_gz(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const std::string temporary = path + ".new";
    gzFile f = gzopen(temporary.c_str(), "wb9");
    if (!f)
        return false;
    // gzwrite gives the number of bytes taken and 0 on an error. Empty input also gives 0, which
    // equals its size and so passes.
    bool ok = gzwrite(f, bytes.data(), unsigned(bytes.size())) == int(bytes.size());
    // gzclose stands first so that it runs even after a failed write. It also writes out what zlib
    // still holds, so a full disk may show only here.
    ok = gzclose(f) == Z_OK && ok;
    std::error_code ec;
    if (ok)
        std::filesystem::rename(temporary, path, ec);
    if (!ok || ec)
        std::filesystem::remove(temporary, ec);
    return ok && !ec;
}

// The test picture: 0 white .. 3 black.
int level(int x, int y, int w, int h)
{
    // The diagonal is scaled to the screen: with 240 by 128 dots, row 64 has its dot at x = 120.
    if (x == 0 || y == 0 || x == w - 1 || y == h - 1 || x == y * w / h)
        return 3;
    // The width falls into quarters: white, light, dark, white. With 128 dots, x from 32 to 63 is
    // level 1 and from 64 to 95 is level 2.
    return (x * 4 / w) == 1 ? 1 : (x * 4 / w) == 2 ? 2 : 0;
}
bool black(int x, int y, int w, int h)
{
    // In one bit, dark grey becomes a chequerboard and light grey turns white.
    return level(x, y, w, h) == 3 || (level(x, y, w, h) == 2 && (x + y) % 2 == 0);
}

// The screen in the model's reply layout (without the header).
Bytes screen(const HcConfig& c, int row, char mark)
{
    const int w = c.width, h = c.height;
    Bytes b;
    auto mono_row = [&](int y, bool reversed) {
        for (int x0 = 0; x0 < w; x0 += 8) {
            uint8_t v = 0;
            // The leftmost dot goes into the top bit, or into bit 0 when reversed. A width of 122
            // takes 16 bytes, and the last one carries two dots with its other bits 0.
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
        // The number of bands is rounded up: 60 rows make 8 bands, and the last one has 4 real
        // rows, which is why the row is checked against h below.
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
        for (int y = h - 1; y >= 0; --y) {
            // With more than one bit a dot takes a whole byte. The gradient runs from 255 down to
            // 56, so it cannot be mistaken for the 0 of the frame and diagonal.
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
                uint16_t p = level(x, y, w, h) == 3
                                 ? 0
                                 : rgb565_pack(uint8_t(x * 255 / w), uint8_t(y * 255 / h), 128);
                // The low byte goes first.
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
                        // Bit 0 of the level belongs to plane 1 and bit 1 to plane 2. A dot of
                        // level 2 is therefore set in the first plane sent for 'G' and in the
                        // second for the Gryfon row. A single plane keeps level 3 alone.
                        int l = level(x0 + i, y, w, h);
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
    case HC_RGB565_UP:
    case HC_XRGB32_UP: break;  // the newest series answers in runs only (decoder tests)
    }
    return b;
}

// The header as the models send it: width and height (the LOM436 family), a bitmap file's
// header (LOM450-E, LOM450K-E), a load-picture command with the plane mark (the Zolt rows);
// the others' header bytes mean nothing but the ones read here.
Bytes header(const HcConfig& c, char mark)
{
    Bytes h(c.header_len, 0);
    // The mark goes in before the cases below, since those for 2 and 7 bytes replace the whole
    // header. A header of two bytes has no room for it.
    if (h.size() > 2)
        h[2] = uint8_t(mark);
    if (c.header_len == 2)
        h = {uint8_t(c.width), uint8_t(c.height)};
    if (c.header_len == 7)
        h = {0x1B, 'U', uint8_t(mark ? mark : 'L'), 0, 0, uint8_t(c.width), uint8_t(c.height)};
    // The palette begins at byte 54 with four bytes an entry, so header_len must cover it: the
    // last byte written for the grey ramp is 54 + 4 * 255 + 2 = 1076.
    if (c.palette_len) {
        h[0] = 'B';
        h[1] = 'M';
    }
    // The second entry stays 0 from the initial fill, which makes it black.
    if (c.palette_len == 8) {  // white, black
        h[54] = h[55] = h[56] = 255;
    } else if (c.palette_len == 1024) {  // grey ramp
        for (int i = 0; i < 256; ++i)
            h[54 + 4 * i] = h[55 + 4 * i] = h[56 + 4 * i] = uint8_t(i);
    }
    return h;
}

}  // namespace

Bytes hc_test_identification(const ModuleInfo& m, int row)
{
    // The width has one byte here, so 255 is taken off a larger one: 320 goes out as 65.
    if (row <= MODULE_LOM450_E)
        return {uint8_t(m.width > 255 ? m.width - 255 : m.width), uint8_t(m.height),
                uint8_t(m.orientation)};
    int depth = 0;
    // This finds the smallest depth whose power of two holds the colours: 4 gives 2, 65536 gives
    // 16 and 1 gives 0.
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

Bytes hc_test_reply(const HcConfig& c, int row, char mark)
{
    Bytes reply = header(c, mark);
    Bytes body = screen(c, row, mark);
    reply.insert(reply.end(), body.begin(), body.end());
    return reply;
}

std::string hc_test_golden(const std::vector<std::string>& dirs, const std::string& name,
                           const std::vector<uint8_t>& got)
{
    const std::string path = golden_find(dirs, name + ".gz");
    // An updated file is read back and compared below like any other, so an update also checks
    // what was written.
    if (golden_update_wanted()) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        if (!write_gz(path, got))
            return "cannot write " + path;
    }
    std::vector<uint8_t> want;
    if (!read_gz(path, want))
        return "missing golden " + path;
    return got == want ? "" : name + ": the picture differs from the golden file";
}
