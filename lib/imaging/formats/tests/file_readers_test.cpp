// The readers of a module-format file by path: each gives what its reader of the bytes gives,
// and leaves its picture (or slot 1) empty when the file cannot be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "imaging/formats/bh7_format.h"
#include "imaging/formats/blg_format.h"
#include "imaging/formats/blh_format.h"
#include "imaging/formats/blv_format.h"
#include "modbmp_test_support.h"

namespace {

using modbmp_test::file_bytes;
using modbmp_test::scatter;
using modbmp_test::TempDir;

// A picture that is not empty, put in the target before a read. Without it, a reader that leaves
// its argument alone on failure would look the same as one that clears it.
DibImage one_pixel()
{
    DibImage d;
    EXPECT_TRUE(dib_create(d, 1, 1, 8, nullptr));
    return d;
}

// A picture reader by path and by bytes on the same picture argument.
struct PictureReader {
    const char* extension;
    std::function<ImgStatus(const DibImage&, const std::string&)> write;
    std::function<ImgStatus(DibImage&, const std::string&)> read;
    std::function<ImgStatus(const modbmp_test::Bytes&, DibImage&)> decode;
};

// The lambdas give the formats one common shape, since only BLH takes a mirror flag and the
// decoders take the bytes first. BLH uses flag 1 in all three calls, so a path reader that lost
// the flag would give another picture than the decoder.
const PictureReader PICTURE_READERS[] = {
    {".bh7", [](const DibImage& d, const std::string& p) { return bh7_write(d, p); },
     [](DibImage& d, const std::string& p) { return bh7_read(d, p); },
     [](const modbmp_test::Bytes& f, DibImage& d) { return bh7_decode(f, d); }},
    {".blh", [](const DibImage& d, const std::string& p) { return blh_write(d, p, 1); },
     [](DibImage& d, const std::string& p) { return blh_read(d, p, 1); },
     [](const modbmp_test::Bytes& f, DibImage& d) { return blh_decode(f, 1, d); }},
    {".blv", [](const DibImage& d, const std::string& p) { return blv_write(d, p); },
     [](DibImage& d, const std::string& p) { return blv_read(d, p); },
     [](const modbmp_test::Bytes& f, DibImage& d) { return blv_decode(f, d); }},
};

TEST(FormatFileReaders, ReadWhatTheBytesGive)
{
    TempDir dir;
    // Neither side is a multiple of 8, so both the row padding of BLH and the part-filled last
    // band of BLV are used.
    const DibImage pic = scatter(13, 9);
    for (const PictureReader& r : PICTURE_READERS) {
        const std::string path = dir.file(std::string("p") + r.extension);
        ASSERT_TRUE(r.write(pic, path)) << r.extension;
        DibImage want, got = one_pixel();
        ASSERT_TRUE(r.decode(file_bytes(path), want)) << r.extension;
        ASSERT_TRUE(r.read(got, path)) << r.extension;
        // Compares the whole stored picture with the decoder's; the next check compares the pixels
        // with the source, so an error shared by both readers would still show.
        EXPECT_EQ(got.packed, want.packed) << r.extension;
        EXPECT_EQ(modbmp_test::rows_of(got), modbmp_test::rows_of(pic)) << r.extension;
    }

    // BLG into slot 1 of a list: with a key the mask makes the list transparent.
    DibImage four;
    ASSERT_TRUE(dib_create(four, 6, 3, 4, nullptr));
    const BgrTriple green{0, 255, 0};
    dib_set_palette_entry(four, 5, green);
    // The only pixel in the key colour, and so the one that must come back transparent.
    dib_put_index(four, 2, 1, 5);
    dib_put_index(four, 0, 0, 15);
    ASSERT_TRUE(blg_write(four, dir.file("k.blg"), &green));
    ImageList list;
    ASSERT_TRUE(blg_read(list, dir.file("k.blg")));
    ImageList want;
    ASSERT_TRUE(blg_decode(file_bytes(dir.file("k.blg")), want));
    EXPECT_EQ(list.images[1].packed, want.images[1].packed);
    EXPECT_EQ(list.transparent, 1);
    // The reader reports its own fixed green as the key. The picture was written with that same
    // colour, and the pixel at (2, 1) must carry it.
    EXPECT_EQ(dib_pixel(list.images[1], 2, 1), colorref_of(list.key));
}

// A missing file and a folder cannot be read at all and must give the READ error. The junk file
// opens, but its bytes are refused: as BLH or BLV, 0xFF, 0xFF asks for 255 by 255 pixels with one
// data byte present, and BLG needs eight header bytes.
TEST(FormatFileReaders, UnreadableFilesLeaveNothing)
{
    TempDir dir;
    std::filesystem::create_directory(dir.file("folder"));
    modbmp_test::put_file(dir.file("junk"), {0xFF, 0xFF, 0xFF});
    for (const std::string name : {"missing", "folder", "junk"}) {
        const std::string path = dir.file(name);
        // NONE stands for "do not check the code" here: for junk only the failure and the emptied
        // picture are required.
        const ImgError want = name == "junk" ? ImgError::NONE : ImgError::READ;
        for (const PictureReader& r : PICTURE_READERS) {
            DibImage d = one_pixel();
            const ImgStatus s = r.read(d, path);
            EXPECT_FALSE(s) << r.extension << " " << name;
            if (want == ImgError::READ) {
                EXPECT_EQ(s.error, ImgError::READ) << r.extension << " " << name;
            }
            EXPECT_TRUE(d.empty()) << r.extension << " " << name;
        }
        ImageList list;
        // Slot 1 is filled first, so the check at the end shows that a failed read clears it.
        list.images[1] = one_pixel();
        const ImgStatus s = blg_read(list, path);
        EXPECT_FALSE(s) << name;
        if (want == ImgError::READ) {
            EXPECT_EQ(s.error, ImgError::READ) << name;
        }
        EXPECT_TRUE(list.images[1].empty()) << name;
    }
}

}  // namespace
