// The reader and writer against libpng: files made by libpng over every colour type, depth,
// interlace method, filter and tRNS/gAMA combination decode to the pixels libpng sees (turned
// into a picture by the reader's rules), and every file we write reads back in libpng without
// a warning and with our pixels.
#include <gtest/gtest.h>

#include <png.h>

#include <cmath>
#include <csetjmp>
#include <random>
#include <string>

#include "imaging/codecs/png_read.h"
#include "png_test_files.h"
#include "imaging/codecs/png_write.h"

using namespace png_test;

namespace {

// State shared by libpng's callbacks. The same object is handed over as the error pointer and as
// the I/O pointer, so the file bytes and the messages of one run end up together; it must outlive
// the png struct that points to it.
struct Io {
    Bytes bytes;
    // Read position in bytes; only on_read moves it, while writing just appends.
    size_t pos = 0;
    // Errors land here too, with "error: " in front, so an empty list means that libpng had
    // nothing to say.
    std::vector<std::string> warnings;
};

// libpng does not allow its error handler to return. The message is stored first, then the jump
// goes back to the setjmp in libpng_write or libpng_read, which cleans up and reports the failure.
void on_error(png_structp png, png_const_charp msg)
{
    static_cast<Io*>(png_get_error_ptr(png))->warnings.push_back(std::string("error: ") + msg);
    png_longjmp(png, 1);
}

// Unlike on_error this returns, so libpng carries on and the file may still read completely; the
// tests therefore check the warning list apart from the ok flag.
void on_warning(png_structp png, png_const_charp msg)
{
    static_cast<Io*>(png_get_error_ptr(png))->warnings.push_back(msg);
}

void on_write(png_structp png, png_bytep data, size_t n)
{
    auto* io = static_cast<Io*>(png_get_io_ptr(png));
    io->bytes.insert(io->bytes.end(), data, data + n);
}

// Nothing is buffered, so there is nothing to flush. The function must still be passed: given
// null, a libpng built with stdio falls back to a flush that takes the I/O pointer for a FILE.
void on_flush(png_structp) {}

void on_read(png_structp png, png_bytep data, size_t n)
{
    auto* io = static_cast<Io*>(png_get_io_ptr(png));
    // A request for more than is left becomes a libpng error. png_error does not return, so the
    // copy below runs only with n bytes available.
    if (io->pos + n > io->bytes.size())
        png_error(png, "read past the end");
    std::copy(io->bytes.begin() + long(io->pos), io->bytes.begin() + long(io->pos + n), data);
    io->pos += n;
}

// A picture as libpng takes and gives it: one entry per sample (16-bit values for depth 16),
// rows top first.
struct Raw {
    uint32_t w = 0, h = 0;
    int depth = 0, type = 0, channels = 1;
    std::vector<uint16_t> samples;
    // Samples are interleaved by pixel. With w 3 and 4 channels, sample 3 of pixel (1, 2) is at (2
    // * 3 + 1) * 4 + 3 = 31. Nothing is checked here: x, y and c must be in range.
    uint16_t at(uint32_t x, uint32_t y, int c) const
    {
        return samples[(size_t(y) * w + x) * size_t(channels) + size_t(c)];
    }
};

// Recipe for one test file. libpng_write turns it into bytes, and check_decoded uses it again for
// the gAMA flag and the failure text, while the expected pixels come from what libpng reads back.
struct FileSpec {
    Raw raw;
    int interlace = 0;
    int filters = PNG_ALL_FILTERS;
    // Size of libpng's compression buffer, which limits how much image data goes into one IDAT
    // chunk.
    size_t zbuf = 8192;
    std::vector<png_color> palette;
    bool trns = false;
    std::vector<uint8_t> alpha;  // palette tRNS
    png_color_16 key{};          // grey / colour tRNS
    bool gama = false;
};

// Samples per pixel by PNG colour type: 3 for RGB, 2 for grey with alpha, 4 for RGBA, and 1 for
// grey and for palette indices.
int channels_of(int type)
{
    return type == 2 ? 3 : type == 4 ? 2 : type == 6 ? 4 : 1;
}

// Returns an empty buffer, with a failure recorded, when libpng raises an error; libpng_read then
// fails on that buffer as well, so the calling test stops there.
Bytes libpng_write(const FileSpec& s)
{
    Io io;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &io, on_error, on_warning);
    png_infop info = png_create_info_struct(png);
    const Raw& r = s.raw;
    int bytes_per_sample = r.depth == 16 ? 2 : 1;
    // Whole rows, with a full byte per sample even at depths 1, 2 and 4; libpng packs them itself
    // further down. The rows and their pointers are made ahead of setjmp so that a jump back does
    // not skip their destructors.
    std::vector<Bytes> rows(r.h,
                            Bytes(size_t(r.w) * size_t(r.channels) * size_t(bytes_per_sample)));
    for (uint32_t y = 0; y < r.h; ++y)
        for (uint32_t i = 0; i < r.w * uint32_t(r.channels); ++i) {
            uint16_t v = r.samples[size_t(y) * r.w * size_t(r.channels) + i];
            if (bytes_per_sample == 2) {
                // PNG stores 16-bit samples high byte first, whatever the byte order of the
                // machine: 0x1234 becomes 0x12, 0x34.
                rows[y][2 * i] = uint8_t(v >> 8);
                rows[y][2 * i + 1] = uint8_t(v);
            } else {
                rows[y][i] = uint8_t(v);
            }
        }
    std::vector<png_bytep> pointers;
    for (auto& row : rows)
        pointers.push_back(row.data());
    // on_error lands here. It has to be set before the calls below, since each of them may raise
    // an error.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write: "
                      << (io.warnings.empty() ? "" : io.warnings.back());
        return {};
    }
    png_set_write_fn(png, &io, on_write, on_flush);
    png_set_IHDR(png, info, r.w, r.h, r.depth, r.type,
                 s.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (r.type == 3)
        png_set_PLTE(png, info, s.palette.data(), int(s.palette.size()));
    if (s.trns) {
        // The two forms of tRNS: a list of alpha values for the first palette entries, or a single
        // grey level or colour that counts as transparent.
        if (r.type == 3)
            png_set_tRNS(png, info, s.alpha.data(), int(s.alpha.size()), nullptr);
        else
            png_set_tRNS(png, info, nullptr, 0, &s.key);
    }
    // gAMA holds the exponent times 100000, so this is 0.45455; gamma_table must use the same
    // number.
    if (s.gama)
        png_set_gAMA_fixed(png, info, 45455);
    png_set_filter(png, 0, s.filters);
    png_set_compression_buffer_size(png, s.zbuf);
    png_write_info(png, info);
    // Makes libpng take one sample per byte and pack them to the real depth, for example eight
    // 1-bit samples into one byte.
    if (r.depth < 8)
        png_set_packing(png);
    // Takes the full picture at once and, for an interlaced file, runs the seven passes over the
    // same rows, so the rows above need no pass layout.
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return io.bytes;
}

// What libpng reads from a file: the samples, palette and transparency, and any warning.
struct Read {
    // Set only at the very end, after the chunks behind the image data have been read too. While
    // it is false, only the warnings are of use.
    bool ok = false;
    Raw raw;
    std::vector<png_color> palette;
    // May be shorter than the palette; entries beyond its end are opaque.
    std::vector<uint8_t> alpha;
    png_color_16 key{};
    bool has_key = false;
    std::vector<std::string> warnings;
};

Read libpng_read(const Bytes& file)
{
    Read out;
    Io io;
    io.bytes = file;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &io, on_error, on_warning);
    png_infop info = png_create_info_struct(png);
    std::vector<Bytes> rows;
    std::vector<png_bytep> pointers;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        out.warnings = io.warnings;
        return out;
    }
    png_set_read_fn(png, &io, on_read);
    png_read_info(png, info);
    Raw& r = out.raw;
    r.w = png_get_image_width(png, info);
    r.h = png_get_image_height(png, info);
    r.depth = png_get_bit_depth(png, info);
    r.type = png_get_color_type(png, info);
    r.channels = channels_of(r.type);
    png_colorp plte = nullptr;
    int n = 0;
    // The palette and transparency pointers lead into memory that libpng owns and frees with the
    // info struct, so their contents are copied out at once.
    if (png_get_PLTE(png, info, &plte, &n))
        out.palette.assign(plte, plte + n);
    png_bytep alpha = nullptr;
    png_color_16p key = nullptr;
    int na = 0;
    if (png_get_tRNS(png, info, &alpha, &na, &key)) {
        if (r.type == 3)
            out.alpha.assign(alpha, alpha + na);
        else if (key) {
            out.key = *key;
            out.has_key = true;
        }
    }
    // Spreads small samples to one byte each without scaling them: a 2-bit 3 stays 3. Palette
    // indices and grey levels can then be compared as they stand in the file.
    if (r.depth < 8)
        png_set_packing(png);
    png_set_interlace_handling(png);
    // Must follow the transformations above, because it recomputes the row size: a row of 9
    // one-bit pixels takes 2 bytes packed but 9 bytes unpacked. Rows allocated from the old size
    // would be overrun.
    png_read_update_info(png, info);
    size_t rowbytes = png_get_rowbytes(png, info);
    rows.assign(r.h, Bytes(rowbytes));
    for (auto& row : rows)
        pointers.push_back(row.data());
    png_read_image(png, pointers.data());
    // Reads on to IEND, so that trouble in the trailing chunks is noticed as well.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    // The rows are our own memory and outlive the png struct. 16-bit samples are put together high
    // byte first, the reverse of what libpng_write does.
    for (uint32_t y = 0; y < r.h; ++y)
        for (uint32_t i = 0; i < r.w * uint32_t(r.channels); ++i)
            r.samples.push_back(r.depth == 16 ? uint16_t(rows[y][2 * i] << 8 | rows[y][2 * i + 1])
                                              : rows[y][i]);
    out.ok = true;
    out.warnings = io.warnings;
    return out;
}

// ---- The reader's rules, applied to what libpng read ----------------------------------

struct Expected {
    int bpp;
    uint32_t entries;
};

// The table maps i to 255 * (i / 255) ^ (1 / 0.45455), rounded by adding 0.5 and cutting off: 128
// becomes about 55.98 and so 56. Without gamma it is the identity, so callers can look up
// unconditionally.
std::array<uint8_t, 256> gamma_table(bool apply)
{
    std::array<uint8_t, 256> g{};
    for (int i = 0; i < 256; ++i)
        g[size_t(i)] =
            apply ? uint8_t(int(255.0 * std::pow(i / 255.0, 1.0 / (45455 / 100000.0)) + 0.5))
                  : uint8_t(i);
    return g;
}

// Names the whole combination in each failure message, so that a failing file can be told from the
// thousands of others.
std::string describe(const FileSpec& s, int threshold, int gamma)
{
    return "type " + std::to_string(s.raw.type) + " depth " + std::to_string(s.raw.depth) +
           " size " + std::to_string(s.raw.w) + "x" + std::to_string(s.raw.h) + " interlace " +
           std::to_string(s.interlace) + " filters " + std::to_string(s.filters) + " tRNS " +
           std::to_string(s.trns) + " gAMA " + std::to_string(s.gama) + " switch " +
           std::to_string(gamma) + " threshold " + std::to_string(threshold) + " entries " +
           std::to_string(s.palette.size());
}

// Checks our picture of a file against libpng's samples; returns false on the first
// difference (with a failure recorded).
bool check_decoded(const FileSpec& spec, const Bytes& file, const Read& lib, int threshold,
                   int gamma)
{
    const std::string what = describe(spec, threshold, gamma);
    DibImage dib;
    // Start values that no check below expects for the flag, so a decoder that forgets to set it
    // is noticed.
    int16_t transparent = -1;
    BgrTriple key{7, 7, 7};
    PngReadOptions options;
    options.alpha_threshold = threshold;
    options.gamma = gamma;
    if (!png_decode(file, dib, transparent, key, options)) {
        ADD_FAILURE() << "not decoded: " << what;
        return false;
    }
    const Raw& r = lib.raw;
    // Correction is expected only when the file has a gAMA chunk and the option is on; either one
    // alone leaves the colours as they are.
    const auto g = gamma_table(spec.gama && gamma);
    // 16-bit samples are cut to their high byte, not rounded: 0x12FF gives 0x12. Colours, keys and
    // alpha values go through the same cut.
    auto hi = [&](uint16_t v) { return uint8_t(r.depth == 16 ? v >> 8 : v); };
    int bpp = 24;
    uint32_t entries = 0;
    int16_t want_transparent = 0;
    int key_entry = -1;
    if (r.type == 0) {
        // PNG's 2-bit grey has no picture format of its own here: it is expected in 4 bits per
        // pixel, but with only 4 palette entries. 16-bit grey is expected as 8 bits with 256
        // entries.
        bpp = r.depth == 1 ? 1 : r.depth <= 4 ? 4 : 8;
        entries = r.depth >= 8 ? 256 : 1u << r.depth;
        want_transparent = lib.has_key;
    } else if (r.type == 3) {
        // Exactly black and white in the first two entries, in either order. Only then is a 1-bit
        // palette file expected to stay at 1 bit per pixel; other 1-bit palettes, one-entry ones
        // included, go to 4 bits.
        bool bw = lib.palette.size() >= 2 &&
                  ((lib.palette[0].red == 0 && lib.palette[0].green == 0 &&
                    lib.palette[0].blue == 0 && lib.palette[1].red == 255 &&
                    lib.palette[1].green == 255 && lib.palette[1].blue == 255) ||
                   (lib.palette[1].red == 0 && lib.palette[1].green == 0 &&
                    lib.palette[1].blue == 0 && lib.palette[0].red == 255 &&
                    lib.palette[0].green == 255 && lib.palette[0].blue == 255));
        bpp = r.depth == 8 ? 8 : (r.depth == 1 && bw) ? 1 : 4;
        entries = uint32_t(lib.palette.size());
        // Finds the first entry whose alpha is below the threshold. If tRNS is there but holds no
        // such entry, as with the single alpha 128 at threshold 128, the picture is expected to be
        // opaque.
        for (size_t e = 0; e < lib.alpha.size() && e < entries && key_entry < 0; ++e)
            if (lib.alpha[e] < threshold)
                key_entry = int(e);
        want_transparent = key_entry >= 0;
    } else if (r.type == 2) {
        want_transparent = lib.has_key;
    } else {
        // Files with an alpha channel are expected to report transparency even when none of their
        // pixels falls below the threshold.
        want_transparent = 1;
    }
    EXPECT_EQ(dib.bpp(), bpp) << what;
    EXPECT_EQ(dib.width(), int32_t(r.w)) << what;
    EXPECT_EQ(dib.height(), int32_t(r.h)) << what;
    if (bpp <= 8) {
        EXPECT_EQ(dib.colours, entries) << what;
    }
    EXPECT_EQ(transparent, want_transparent) << what;
    // For a transparent grey level the expected key is pure green, which no grey palette entry can
    // equal.
    if (r.type == 0 && lib.has_key) {
        EXPECT_EQ(key, (BgrTriple{0, 255, 0})) << what;
    }
    // A colour key is expected to go through the same cut to 8 bits and the same gamma table as
    // the pixels; otherwise it would no longer match them.
    if (r.type == 2 && lib.has_key) {
        EXPECT_EQ(key, (BgrTriple{g[hi(lib.key.blue)], g[hi(lib.key.green)], g[hi(lib.key.red)]}))
            << what;
    }
    // The checks above only record failures, and the pixel loop relies on the size they compare,
    // so it is not entered after one. HasFailure covers the whole test up to here, not just this
    // file.
    if (::testing::Test::HasFailure())
        return false;

    for (uint32_t y = 0; y < r.h; ++y) {
        for (uint32_t x = 0; x < r.w; ++x) {
            BgrTriple got = bgr_of(dib_pixel(dib, int32_t(x), int32_t(y)));
            BgrTriple want{};
            bool clear = false;
            switch (r.type) {
            case 0: {
                unsigned level = r.depth == 16 ? r.at(x, y, 0) >> 8 : r.at(x, y, 0);
                // Spreads the levels evenly over 0 to 255 before the gamma table: at depth 2,
                // level 2 gives 2 * 255 / 3 = 170; at 8 bits the level stays itself.
                uint8_t v = g[level * 255 / (entries - 1)];
                want = BgrTriple{v, v, v};
                // At depth 16 only the high bytes are compared, so a key of 0x1234 also catches a
                // pixel of 0x12FF: both fall on the same palette entry, which turns green.
                if (lib.has_key && level == (r.depth == 16 ? lib.key.gray >> 8 : lib.key.gray))
                    want = BgrTriple{0, 255, 0};
                break;
            }
            case 2:
                // No clear flag for this type: a pixel with the key's colour keeps that colour,
                // and being equal to the key is what makes it transparent.
                want = BgrTriple{g[hi(r.at(x, y, 2))], g[hi(r.at(x, y, 1))], g[hi(r.at(x, y, 0))]};
                break;
            case 3: {
                const png_color& e = lib.palette[r.at(x, y, 0)];
                want = BgrTriple{g[e.blue], g[e.green], g[e.red]};
                size_t i = r.at(x, y, 0);
                // Tests this pixel's own entry rather than key_entry, since several entries may
                // lie below the threshold and each of them must show the key colour.
                clear = key_entry >= 0 && i < lib.alpha.size() && lib.alpha[i] < threshold;
                break;
            }
            case 4: {
                uint8_t v = g[hi(r.at(x, y, 0))];
                want = BgrTriple{v, v, v};
                // The comparison is strict: at threshold 128 an alpha of 127 is clear and 128 is
                // solid. At depth 16 the low byte does not count.
                clear = hi(r.at(x, y, 1)) < threshold;
                break;
            }
            default:
                want = BgrTriple{g[hi(r.at(x, y, 2))], g[hi(r.at(x, y, 1))], g[hi(r.at(x, y, 0))]};
                clear = hi(r.at(x, y, 3)) < threshold;
                break;
            }
            // A clear pixel must have exactly the key colour. A solid one must have its own colour
            // and, where the reader chooses the key itself (palette and alpha types), must also
            // differ from the key, or it would vanish when drawn.
            if (clear) {
                if (got != key) {
                    ADD_FAILURE() << what << ": pixel " << x << "," << y << " should be the key";
                    return false;
                }
            } else if (got != want || (transparent && (r.type == 3 || r.type >= 4) && got == key)) {
                ADD_FAILURE() << what << ": pixel " << x << "," << y << " is " << int(got.r) << ","
                              << int(got.g) << "," << int(got.b) << " not " << int(want.r) << ","
                              << int(want.g) << "," << int(want.b);
                return false;
            }
        }
    }
    return true;
}

// The same arguments give the same picture, so a failure can be repeated from its seed.
FileSpec make_spec(int type, int depth, uint32_t w, uint32_t h, unsigned seed)
{
    std::mt19937 rng(seed);
    FileSpec s;
    s.raw.w = w;
    s.raw.h = h;
    s.raw.type = type;
    s.raw.depth = depth;
    s.raw.channels = channels_of(type);
    // One above the largest sample value: 16 at depth 4, 65536 at depth 16.
    uint32_t top = depth == 16 ? 65536 : 1u << depth;
    if (type == 3) {
        // Palettes: random ones of various lengths, and the black-and-white pairs.
        uint32_t n = (seed % 3 == 0) ? top : 1 + rng() % top;
        for (uint32_t i = 0; i < n; ++i)
            s.palette.push_back(png_color{uint8_t(rng()), uint8_t(rng()), uint8_t(rng())});
        if (depth == 1 && seed % 4 == 1)
            s.palette = {{0, 0, 0}, {255, 255, 255}};
        if (depth == 1 && seed % 4 == 2)
            s.palette = {{255, 255, 255}, {0, 0, 0}};
        // Samples of a palette picture are indices, so from here on the bound is the real palette
        // length; a larger index would point past the palette.
        top = uint32_t(s.palette.size());
    }
    for (size_t i = 0; i < size_t(w) * h * size_t(s.raw.channels); ++i)
        s.raw.samples.push_back(uint16_t(rng() % top));
    if (type == 4 || type == 6) {
        // Alpha values around every threshold used.
        const uint16_t alphas[] = {0, 1, 127, 128, 254, 255};
        for (size_t p = 0; p < size_t(w) * h; ++p) {
            uint16_t a = alphas[rng() % 6];
            // Alpha is the last sample of a pixel. At depth 16 the low byte is random, so 127 may
            // become 0x7FFF, which must still count as 127.
            s.raw.samples[p * size_t(s.raw.channels) + size_t(s.raw.channels) - 1] =
                depth == 16 ? uint16_t(a << 8 | (rng() & 0xFF)) : a;
        }
    }
    return s;
}

// For types 0, 2 and 3 only. The last branch divides by the palette size, which is zero for the
// types with alpha, so the caller has to skip those.
void add_transparency(FileSpec& s, unsigned seed)
{
    std::mt19937 rng(seed * 7 + 1);
    s.trns = true;
    const Raw& r = s.raw;
    // Index of the first sample of a random pixel. Taking the key from there guarantees that at
    // least one pixel matches it.
    size_t some = (rng() % (size_t(r.w) * r.h)) * size_t(r.channels);
    if (r.type == 0) {
        s.key.gray = r.samples[some];  // a level that some pixel has
    } else if (r.type == 2) {
        s.key.red = r.samples[some];
        s.key.green = r.samples[some + 1];
        s.key.blue = r.samples[some + 2];
    } else {
        // Between one entry and the whole palette, so lists shorter than the palette occur too.
        size_t n = 1 + rng() % s.palette.size();
        const uint8_t alphas[] = {0, 1, 127, 128, 254, 255};
        for (size_t i = 0; i < n; ++i)
            s.alpha.push_back(alphas[rng() % 6]);
    }
}

}  // namespace

// A full run makes 3744 files: 15 kinds without tRNS and 11 with it, times 2 interlace methods, 3
// gAMA modes, 4 sizes and 6 filters.
TEST(PngOracle, LibpngFilesDecodeToLibpngPixels)
{
    const std::pair<int, int> kinds[] = {{0, 1}, {0, 2},  {0, 4},  {0, 8}, {0, 16},
                                         {2, 8}, {2, 16}, {3, 1},  {3, 2}, {3, 4},
                                         {3, 8}, {4, 8},  {4, 16}, {6, 8}, {6, 16}};
    // Small and odd sizes on purpose: a 1 x 1 picture leaves six of the seven interlace passes
    // empty, and widths 3, 9 and 17 end inside a byte at depths below 8.
    const std::pair<uint32_t, uint32_t> sizes[] = {{1, 1}, {3, 3}, {9, 5}, {17, 12}};
    const int filters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB,   PNG_FILTER_UP,
                           PNG_FILTER_AVG,  PNG_FILTER_PAETH, PNG_ALL_FILTERS};
    const int thresholds[] = {128, 1, 255};
    unsigned seed = 0;
    int files = 0;
    for (auto [type, depth] : kinds)
        for (int interlace : {0, 1})
            for (bool trns : {false, true}) {
                // PNG forbids tRNS in files that carry an alpha channel.
                if (trns && (type == 4 || type == 6))
                    continue;
                for (int gama_mode : {0, 1, 2})  // no gAMA; gAMA with the switch off; and on
                    for (auto [w, h] : sizes)
                        for (int filter : filters) {
                            ++seed;
                            FileSpec spec = make_spec(type, depth, w, h, seed);
                            spec.interlace = interlace;
                            spec.filters = filter;
                            spec.zbuf = seed % 2 ? 8192 : 16;  // small buffers split the IDAT
                            spec.gama = gama_mode > 0;
                            if (trns)
                                add_transparency(spec, seed);
                            const Bytes file = libpng_write(spec);
                            Read lib = libpng_read(file);
                            // libpng must accept its own file without complaint before it can
                            // serve as the measure for our reader.
                            ASSERT_TRUE(lib.ok) << describe(spec, 0, 0);
                            ASSERT_TRUE(lib.warnings.empty()) << lib.warnings.front();
                            ++files;
                            if (!check_decoded(spec, file, lib, thresholds[seed % 3],
                                               gama_mode == 2))
                                return;
                        }
            }
    std::printf("libpng oracle: %d files\n", files);
}

namespace {

// The generator is passed by reference and keeps running, so successive pictures differ. Palettes
// hold 1 to 2^bpp entries and are often not full.
DibImage random_picture(int bpp, int w, int h, unsigned seed, std::mt19937& rng)
{
    DibImage dib;
    uint32_t entries = bpp <= 8 ? 1 + rng() % (1u << bpp) : 0;
    EXPECT_TRUE(dib_alloc(dib, w, h, bpp, entries));
    for (uint32_t i = 0; i < entries; ++i)
        dib_set_palette_entry(dib, i, BgrTriple{uint8_t(rng()), uint8_t(rng()), uint8_t(rng())});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Indices stay below the number of entries, so no pixel refers to a missing colour;
            // deeper pictures take any value.
            uint32_t v = bpp <= 8 ? rng() % entries : bpp == 16 ? rng() & 0xFFFF : rng() & 0xFFFFFF;
            // Here the pixel is filled byte by byte, so that the fourth byte is random too. The
            // test expects alpha to depend on the key alone, whatever that byte holds.
            if (bpp == 32) {
                uint8_t* p = dib.row(y) + 4 * x;
                p[0] = uint8_t(rng());
                p[1] = uint8_t(v);
                p[2] = uint8_t(v >> 8);
                p[3] = uint8_t(v >> 16);
            } else {
                dib_put_index(dib, x, y, v);
            }
        }
    (void)seed;
    return dib;
}

}  // namespace

TEST(PngOracle, LibpngReadsWhatWeWriteWithoutWarnings)
{
    std::mt19937 rng(99);
    int files = 0;
    for (int bpp : {1, 4, 8, 16, 24, 32})
        for (auto [w, h] : {std::pair{1, 1}, {5, 3}, {33, 7}})
            for (int mode : {0, 1, 2}) {  // no key; key with alpha; key as tRNS
                DibImage dib = random_picture(bpp, w, h, unsigned(files), rng);
                // The key is the colour of a pixel, so some pixels are transparent.
                BgrTriple key = bgr_of(dib_pixel(dib, w / 2, h / 2));
                // Null asks for a file without transparency; the key itself is still computed in
                // that mode but must have no effect.
                const BgrTriple* k = mode ? &key : nullptr;
                Bytes file;
                ASSERT_TRUE(png_encode(dib, k, mode == 2, file));
                Read lib = libpng_read(file);
                std::string what = "bpp " + std::to_string(bpp) + " size " + std::to_string(w) +
                                   "x" + std::to_string(h) + " mode " + std::to_string(mode);
                ASSERT_TRUE(lib.ok) << what;
                ASSERT_TRUE(lib.warnings.empty()) << what << ": " << lib.warnings.front();
                ++files;
                const Raw& r = lib.raw;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        BgrTriple want = bgr_of(dib_pixel(dib, x, y));
                        BgrTriple got;
                        int alpha = 255;
                        if (r.type == 3) {
                            size_t i = r.at(uint32_t(x), uint32_t(y), 0);
                            ASSERT_LT(i, lib.palette.size()) << what;
                            got = BgrTriple{lib.palette[i].blue, lib.palette[i].green,
                                            lib.palette[i].red};
                            // The alpha list may end before the palette does; what lies beyond it
                            // is opaque.
                            alpha = i < lib.alpha.size() ? lib.alpha[i] : 255;
                        } else {
                            got = BgrTriple{uint8_t(r.at(uint32_t(x), uint32_t(y), 2)),
                                            uint8_t(r.at(uint32_t(x), uint32_t(y), 1)),
                                            uint8_t(r.at(uint32_t(x), uint32_t(y), 0))};
                            if (r.type == 6)
                                alpha = r.at(uint32_t(x), uint32_t(y), 3);
                            // With a tRNS key the file has no alpha samples of its own, so the
                            // alpha is worked out as a viewer would: equal to the key means
                            // transparent.
                            if (lib.has_key && lib.key.red == got.r && lib.key.green == got.g &&
                                lib.key.blue == got.b)
                                alpha = 0;
                        }
                        ASSERT_EQ(got, want) << what << " at " << x << "," << y;
                        // Groups as (mode && want == key) ? 0 : 255. The colour decides, not the
                        // index, so if two palette entries share the key's colour, pixels of both
                        // must be transparent.
                        ASSERT_EQ(alpha, mode && want == key ? 0 : 255)
                            << what << " at " << x << "," << y;
                    }
            }
    std::printf("written and read by libpng: %d files\n", files);
}
