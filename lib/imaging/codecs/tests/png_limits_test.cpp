// The PNG reader on hostile files: tiny files that claim huge pictures, streams that break
// after the first rows, and files that repeat IEND. Every such file is refused or decoded
// with memory near the picture's own size and work bounded by the inflated bytes.
//
// Memory is measured and limited by this program's own operator new: it counts the bytes
// held, records the peak and throws std::bad_alloc past a limit the test sets, as a machine
// that runs out of memory would. (The tests run under AddressSanitizer, which reserves far
// more address space than any address-space limit would allow, so a setrlimit() limit cannot
// be used here.)
#include <gtest/gtest.h>

#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "imaging/codecs/png_decode.h"
#include "imaging/codecs/png_format.h"
#include "imaging/codecs/png_read.h"
#include "counted_memory.h"
#include "png_test_files.h"

using namespace png_test;
using namespace counted_memory;

namespace {

// A zlib stream of `rows` copies of one raw row (its filter byte included), made a row at a
// time so that no image-sized buffer is needed.
Bytes repeated_rows(const Bytes& row, uint64_t rows, int level = Z_BEST_SPEED)
{
    z_stream zs{};
    deflateInit(&zs, level);
    Bytes out;
    Bytes buf(1 << 16);
    for (uint64_t r = 0; r <= rows; ++r) {
        bool last = r == rows;
        zs.next_in = const_cast<Bytef*>(row.data());
        zs.avail_in = last ? 0 : uInt(row.size());
        do {
            zs.next_out = buf.data();
            zs.avail_out = uInt(buf.size());
            deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
            out.insert(out.end(), buf.data(), buf.data() + (buf.size() - zs.avail_out));
        } while (zs.avail_out == 0);
    }
    deflateEnd(&zs);
    return out;
}

// The raw data of an interlaced RGBA16 picture whose every pixel is `pixel`: each pass row
// is pixels behind a filter byte 0. Passes of different widths need rows of their own, so
// the stream is built pass by pass.
Bytes interlaced_rgba16(uint32_t w, uint32_t h, const std::array<uint8_t, 8>& pixel,
                        int level = Z_BEST_SPEED)
{
    static constexpr uint32_t X0[7] = {0, 4, 0, 2, 0, 1, 0}, Y0[7] = {0, 0, 4, 0, 2, 0, 1};
    static constexpr uint32_t DX[7] = {8, 8, 4, 4, 2, 2, 1}, DY[7] = {8, 8, 8, 4, 4, 2, 2};
    z_stream zs{};
    deflateInit(&zs, level);
    Bytes out, buf(1 << 16);
    auto put = [&](const uint8_t* p, size_t n, int flush) {
        zs.next_in = const_cast<Bytef*>(p);
        zs.avail_in = uInt(n);
        do {
            zs.next_out = buf.data();
            zs.avail_out = uInt(buf.size());
            deflate(&zs, flush);
            out.insert(out.end(), buf.data(), buf.data() + (buf.size() - zs.avail_out));
        } while (zs.avail_out == 0);
    };
    for (int pass = 0; pass < 7; ++pass) {
        uint32_t cols = png_adam7_count(w, X0[pass], DX[pass]),
                 rows = png_adam7_count(h, Y0[pass], DY[pass]);
        if (cols == 0 || rows == 0)
            continue;
        Bytes row{0};
        for (uint32_t k = 0; k < cols; ++k)
            row.insert(row.end(), pixel.begin(), pixel.end());
        for (uint32_t j = 0; j < rows; ++j)
            put(row.data(), row.size(), Z_NO_FLUSH);
    }
    put(nullptr, 0, Z_FINISH);
    deflateEnd(&zs);
    return out;
}

struct Outcome {
    int ok = 0;
    DibImage dib;
    PngWork work;
    size_t peak = 0;
};

Outcome decode_within(const Bytes& file, size_t budget)
{
    Outcome o;
    int16_t transparent = 0;
    BgrTriple key{};
    {
        Budget b(budget);
        o.ok = bool(png_decode(file, o.dib, transparent, key, PngReadOptions{}, &o.work));
        o.peak = b.used_at_peak();
    }
    return o;
}

}  // namespace

TEST(PngLimits, TinyFilesClaimingHugePicturesCostNoPictureMemory)
{
    // 8192 x 8192 16-bit RGBA, plain and interlaced, with image data that break or end
    // before the first row is complete: nothing of the picture's size is ever allocated.
    Bytes first_rows = repeated_rows(Bytes(8192 * 8 + 1, 0), 1);
    Bytes cut(first_rows.begin(), first_rows.begin() + long(first_rows.size() / 2));
    Bytes garbage{0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF};
    for (int interlace : {0, 1})
        for (const Bytes& z : {cut, garbage}) {
            Bytes file = PngFile().ihdr(8192, 8192, 16, 6, interlace).idat_stream(z).iend().bytes();
            Outcome o = decode_within(file, 4 * MiB);
            EXPECT_EQ(o.ok, 0);
            EXPECT_LT(o.peak, 1 * MiB) << "interlace " << interlace;
            EXPECT_LE(o.work.inflated, 8192u * 8 + 1);
        }
}

// A zlib stream holding `rows` copies of a raw row and then nothing: flushed, not finished,
// as a file cut short would hold it.
Bytes flushed_rows(const Bytes& row, int rows)
{
    z_stream zs{};
    deflateInit(&zs, Z_BEST_COMPRESSION);
    Bytes out(1 << 16);
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    for (int r = 0; r < rows; ++r) {
        zs.next_in = const_cast<Bytef*>(row.data());
        zs.avail_in = uInt(row.size());
        deflate(&zs, r + 1 == rows ? Z_SYNC_FLUSH : Z_NO_FLUSH);
    }
    out.resize(out.size() - zs.avail_out);
    deflateEnd(&zs);
    return out;
}

TEST(PngLimits, PicturesTheDataCannotFillAreRefusedBeforeAnyAllocation)
{
    // 8192 x 8192 16-bit RGBA (a 192 MiB picture) from a file of about 200 bytes whose first
    // rows inflate well; a chunk with a bad CRC follows the IEND. The data could never fill
    // the picture, so it is refused before anything of its size is made, plain or
    // interlaced, and whatever sits in front of the header.
    for (int interlace : {0, 1})
        for (bool chunk_first : {false, true}) {
            PngFile f;
            if (chunk_first)
                f.chunk("tEXt", Bytes{'a', 0, 'b'});
            f.ihdr(8192, 8192, 16, 6, interlace)
                .idat_stream(flushed_rows(Bytes(8192 * 8 + 1, 0), 2))
                .iend()
                .chunk("tEXt", Bytes{'c', 0}, true);
            Bytes file = f.bytes();
            ASSERT_LT(file.size(), 300u);
            Outcome o = decode_within(file, 4 * MiB);
            EXPECT_EQ(o.ok, 0);
            EXPECT_LT(o.peak, 1 * MiB) << "interlace " << interlace;
            EXPECT_EQ(o.work.inflated, 0u);
        }
}

TEST(PngLimits, TheDensestStreamsStillFillTheirPicture)
{
    // zlib's best compression of a blank picture comes near deflate's densest: the bound on
    // what the data can fill must still let it through.
    for (int interlace : {0, 1}) {
        Bytes z = interlace ? interlaced_rgba16(1024, 1024, {}, Z_BEST_COMPRESSION)
                            : repeated_rows(Bytes(1024 * 8 + 1, 0), 1024, Z_BEST_COMPRESSION);
        Bytes file = PngFile().ihdr(1024, 1024, 16, 6, interlace).idat_stream(z).iend().bytes();
        Outcome o = decode_within(file, 64 * MiB);
        EXPECT_EQ(o.ok, 1) << "interlace " << interlace << ", " << z.size() << " bytes";
    }
}

TEST(PngLimits, RunningOutOfMemoryIsAFailureNotAnAbort)
{
    // A valid interlaced 2048 x 2048 16-bit RGBA picture (a 12 MiB result) from a file of a
    // few hundred kilobytes, decoded under budgets from nothing to just short of its size.
    const std::array<uint8_t, 8> pixel{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xFF, 0xFF};
    Bytes file = PngFile()
                     .ihdr(2048, 2048, 16, 6, 1)
                     .idat_stream(interlaced_rgba16(2048, 2048, pixel))
                     .iend()
                     .bytes();
    for (size_t budget : {size_t(0), size_t(4096), 1 * MiB, 11 * MiB}) {
        Outcome o = decode_within(file, budget);
        EXPECT_EQ(o.ok, 0) << budget;
        EXPECT_TRUE(o.dib.empty());
    }
}

TEST(PngLimits, InterlacedPicturesNeedNoSecondImageBuffer)
{
    // The result holds 2048 x 2048 x 3 bytes; the interlaced rows alone would be 32 MiB.
    const std::array<uint8_t, 8> pixel{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xFF, 0xFF};
    Bytes z = interlaced_rgba16(2048, 2048, pixel);
    const size_t picture = size_t(2048) * 2048 * 3 + 40;
    for (int interlace : {1, 0}) {
        Bytes file = interlace ? PngFile().ihdr(2048, 2048, 16, 6, 1).idat_stream(z).iend().bytes()
                               : PngFile()
                                     .ihdr(2048, 2048, 16, 6)
                                     .idat_stream(repeated_rows(
                                         [&] {
                                             Bytes row{0};
                                             for (int k = 0; k < 2048; ++k)
                                                 row.insert(row.end(), pixel.begin(), pixel.end());
                                             return row;
                                         }(),
                                         2048))
                                     .iend()
                                     .bytes();
        Outcome o = decode_within(file, picture + picture / 8);
        ASSERT_EQ(o.ok, 1) << "interlace " << interlace;
        EXPECT_LT(o.peak, picture + picture / 8);
        for (auto [x, y] : {std::pair{0, 0}, {2047, 2047}, {1, 1}, {1000, 3}, {3, 1001}})
            EXPECT_EQ(bgr_of(dib_pixel(o.dib, x, y)), (BgrTriple{0x9A, 0x56, 0x12}))
                << x << "," << y;
        // Each byte is inflated once: the pixels and a filter byte per (pass) row; the
        // passes have 256, 256, 256, 512, 512, 1024 and 1024 rows.
        EXPECT_EQ(o.work.inflated, 2048u * 2048 * 8 + (interlace ? 3840u : 2048u));
    }
}

TEST(PngLimits, RepeatedIendCostsOneAttempt)
{
    // A broken stream behind which the IEND repeats: it is inflated once, then refused.
    Bytes rows = repeated_rows(Bytes(3 * 64 + 1, 7), 64);
    Bytes broken = rows;
    broken[broken.size() / 2] ^= 0x55;
    broken.resize(broken.size() - 4);
    PngFile f;
    f.ihdr(64, 64, 8, 2).idat_stream(broken);
    for (int i = 0; i < 100; ++i)
        f.iend();
    Outcome o = decode_within(f.bytes(), 4 * MiB);
    EXPECT_EQ(o.ok, 0);
    EXPECT_LE(o.work.attempts, 1);
    EXPECT_LE(o.work.inflated, 64u * (3 * 64 + 1));

    // A stream cut into 50 pieces, each behind an IEND of its own: every piece continues
    // where the last stopped, so the whole is inflated once and decodes as in one piece.
    PngFile pieces;
    pieces.ihdr(64, 64, 8, 2);
    size_t step = rows.size() / 50 + 1;
    for (size_t at = 0; at < rows.size(); at += step)
        pieces
            .idat_stream(Bytes(rows.begin() + long(at),
                               rows.begin() + long(std::min(rows.size(), at + step))))
            .iend();
    Outcome whole = decode_within(pieces.bytes(), 4 * MiB);
    ASSERT_EQ(whole.ok, 1);
    EXPECT_EQ(whole.work.inflated, 64u * (3 * 64 + 1));
    EXPECT_EQ(bgr_of(dib_pixel(whole.dib, 63, 63)), (BgrTriple{7, 7, 7}));
}
