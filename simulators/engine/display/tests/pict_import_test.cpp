// Picture files turned into the monochrome load-picture command, and the messages of the
// files refused.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "bmp_long_header.h"
#include "imaging/picture/byteio.h"
#include "imaging/picture/dib.h"
#include "engine/display/pict_import.h"

namespace {

// A 1-bit BMP file of w x h whose pixel (x, y) has index ink(x, y); palette entry 0 and 1.
std::vector<uint8_t> make_bmp(int w, int h, BgrTriple c0, BgrTriple c1, bool (*ink)(int, int))
{
    int stride = ((w + 31) / 32) * 4;
    std::vector<uint8_t> f(62 + size_t(stride) * size_t(h), 0);
    f[0] = 'B';
    f[1] = 'M';
    put_le32(f.data() + 2, uint32_t(f.size()));
    put_le32(f.data() + 10, 62);
    put_le32(f.data() + 14, 40);
    put_le32(f.data() + 18, uint32_t(w));
    put_le32(f.data() + 22, uint32_t(h));
    put_le16(f.data() + 26, 1);
    put_le16(f.data() + 28, 1);
    f[54] = c0.b, f[55] = c0.g, f[56] = c0.r;
    f[58] = c1.b, f[59] = c1.g, f[60] = c1.r;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (ink(x, y))
                f[62 + size_t(h - 1 - y) * size_t(stride) + size_t(x / 8)] |=
                    uint8_t(0x80 >> (x % 8));
    return f;
}

bool diagonal(int x, int y)
{
    return (x + y) % 5 == 0;
}
bool not_diagonal(int x, int y)
{
    return !diagonal(x, y);
}

constexpr BgrTriple WHITE{255, 255, 255};
constexpr BgrTriple BLACK{0, 0, 0};

// A display of 240 x 128 dots taking files of up to 4200 bytes.
constexpr PictImportLimits LIMITS{.bytes = 4200, .width = 240, .height = 128};

TEST(PictImport, FilesAndTheirMessages)
{
    std::vector<uint8_t> full = make_bmp(240, 128, WHITE, BLACK, diagonal);
    ASSERT_EQ(4158u, full.size());
    PictImport r = pict_import_bytes(full, 0, 0, LIMITS);
    ASSERT_EQ(PictImportResult::Command, r.result) << r.message;
    EXPECT_EQ(7u + 30 * 128, r.command.size());

    std::vector<uint8_t> raw(3842, 0x55);
    raw[0] = 240;
    raw[1] = 128;
    r = pict_import_bytes(raw, 10, 10, LIMITS);
    ASSERT_EQ(PictImportResult::Command, r.result);
    EXPECT_EQ(0, r.command[3]);  // moved back so that it fits
    EXPECT_EQ(0, r.command[4]);

    r = pict_import_bytes(make_bmp(100, 20, WHITE, BLACK, diagonal), 200, 5, LIMITS);
    ASSERT_EQ(PictImportResult::Command, r.result);
    EXPECT_EQ(140, r.command[3]);
    EXPECT_EQ(5, r.command[4]);

    // White on black gives the same command as black on white with the bits inverted.
    PictImport a = pict_import_bytes(make_bmp(37, 9, WHITE, BLACK, diagonal), 0, 0, LIMITS);
    PictImport b = pict_import_bytes(make_bmp(37, 9, BLACK, WHITE, not_diagonal), 0, 0, LIMITS);
    ASSERT_EQ(PictImportResult::Command, a.result);
    EXPECT_EQ(a.command, b.command);
    // The table and the rows are found behind an info header of any length.
    PictImport v5 = pict_import_bytes(bmp_long_header(make_bmp(37, 9, WHITE, BLACK, diagonal), 124),
                                      0, 0, LIMITS);
    EXPECT_EQ(a.command, v5.command) << v5.message;

    auto message = [](std::vector<uint8_t> f) {
        return pict_import_bytes(f, 0, 0, LIMITS).message;
    };
    std::vector<uint8_t> f = make_bmp(16, 16, WHITE, BLACK, diagonal);
    std::vector<uint8_t> colour = f;
    put_le16(colour.data() + 28, 4);
    EXPECT_EQ("This is not a monochrome Picture !", message(colour));
    std::vector<uint8_t> size = f;
    put_le32(size.data() + 2, 999);
    EXPECT_EQ("Picturefilelength is false!", message(size));
    EXPECT_EQ("The Picture is to big (max. 240x128 dots) !",
              message(make_bmp(241, 4, WHITE, BLACK, diagonal)));
    std::vector<uint8_t> packed = f;
    put_le32(packed.data() + 30, 1);
    EXPECT_EQ("Only uncompressed Pictures are allowed !", message(packed));
    std::vector<uint8_t> offset = f;
    put_le32(offset.data() + 10, 0x7FFFFFF0);  // pixel data far past the end
    EXPECT_EQ("Picturefilelength is false!", message(offset));
    std::vector<uint8_t> in_table = f;
    put_le32(in_table.data() + 10, 58);  // rows over the second table entry
    EXPECT_EQ("Picturefilelength is false!", message(in_table));
    std::vector<uint8_t> cut(f.begin(), f.begin() + 30);
    put_le32(cut.data() + 2, 30);
    EXPECT_EQ("Picturefilelength is false!", message(cut));
    EXPECT_EQ(PictImportResult::NotPicture,
              pict_import_bytes(std::vector<uint8_t>{27, 'D', 'L'}, 0, 0, LIMITS).result);
}

TEST(PictImport, FromAFileReadsAtMostTheModelsBytes)
{
    const std::string dir = testing::TempDir() + "pict_import_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    auto put = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(dir + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return dir + "/" + name;
    };
    const std::vector<uint8_t> pic = make_bmp(37, 9, WHITE, BLACK, diagonal);
    PictImport r = pict_import(put("a.bmp", pic), 3, 4, LIMITS);
    ASSERT_EQ(PictImportResult::Command, r.result) << r.message;
    EXPECT_EQ(pict_import_bytes(pic, 3, 4, LIMITS).command, r.command);

    // A file longer than the model takes is read up to its limit only: the BMP's stored size
    // then no longer matches what was read.
    std::vector<uint8_t> long_file = pic;
    long_file.resize(LIMITS.bytes + 100, 0);
    put_le32(long_file.data() + 2, uint32_t(long_file.size()));
    r = pict_import(put("long.bmp", long_file), 0, 0, LIMITS);
    EXPECT_EQ(PictImportResult::Refused, r.result);
    EXPECT_EQ("Picturefilelength is false!", r.message);

    EXPECT_EQ(PictImportResult::NotPicture,
              pict_import(put("cmd.txt", {27, 'D', 'L'}), 0, 0, LIMITS).result);
    EXPECT_EQ(PictImportResult::Unreadable, pict_import(dir + "/missing.bmp", 0, 0, LIMITS).result);
    EXPECT_EQ(PictImportResult::Unreadable, pict_import(dir, 0, 0, LIMITS).result);

    // A pipe nobody writes to is refused at once, never waited on. Should the import wait
    // after all, opening the pipe's other end ends that wait and the test fails instead of
    // hanging.
    const std::string fifo = dir + "/pipe.bmp";
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    std::promise<PictImportResult> done;
    std::future<PictImportResult> result = done.get_future();
    std::thread import([&] { done.set_value(pict_import(fifo, 0, 0, LIMITS).result); });
    const bool answered = result.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (!answered) {
        const int writer = ::open(fifo.c_str(), O_WRONLY);
        if (writer >= 0)
            ::close(writer);
    }
    import.join();
    EXPECT_TRUE(answered);
    EXPECT_EQ(PictImportResult::Unreadable, result.get());
    std::filesystem::remove_all(dir);
}

}  // namespace
