/*
 * Saves instruments to a scratch folder, loads them back and compares settings, pictures and
 * bytes. A save renders the frames into the model's list, packs them into an image block, adds a
 * settings block, writes both as one file and empties the list. Loading restores settings and
 * pictures from the settings block. A test that needs frames or header fields therefore reads the
 * file again or runs the render and build steps itself, in that order. Older layouts name their
 * pictures by path, and a picture that cannot be imported is reported without failing the load.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "alloc_peak.h"
#include "imaging/codecs/bmp.h"
#include "imaging/codecs/png_write.h"
#include "imaging/picture/byteio.h"
#include "imaging/formats/i16_block.h"
#include "gaugemaker/core/ins_load.h"
#include "gaugemaker/core/ins_module.h"
#include "gaugemaker/core/ins_save.h"
#include "hostile_lists.h"
#include "ins_fixture.h"
#include "platform/file_io.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(InsSave, DefaultInstrumentFileHoldsFramesZeroTo105AndReadsBack)
{
    InsScratch dir;
    auto m = ins_test_model();
    std::vector<std::string> texts;
    int last_max = 0;
    const std::string path = dir.file("gauge.I16");
    // One call for each of the frames 1 to 105 and one for writing the file make 106 texts,
    // matching the maximum.
    ASSERT_EQ(ins_save(*m, path,
                       [&](const std::string& text, int, int maximum) {
                           texts.push_back(text);
                           last_max = maximum;
                       }),
              InsError::NONE);
    ASSERT_EQ(texts.size(), 106u);
    EXPECT_EQ(texts.front(), "Calculate Image 1/105");
    EXPECT_EQ(texts.back(), "Save File: gauge.I16");
    EXPECT_EQ(last_max, 106);
    EXPECT_EQ(m->frame_list.count, 0);  // the converted frames are not served afterwards

    Bytes file;
    ASSERT_TRUE(file_read_all(path, file, 64 << 20));
    // The file starts with the image block's length. Each block takes 6 bytes beyond its content,
    // so the settings length stands at 6 + l1 and the file ends at 12 + l1 + INS_SETTINGS_SIZE, as
    // no picture follows the record.
    const uint32_t l1 = get_le32(file.data());
    EXPECT_EQ(file.size(), 12 + l1 + INS_SETTINGS_SIZE);
    EXPECT_EQ(get_le32(file.data() + 6 + l1), INS_SETTINGS_SIZE);
    const InsImageBlockView v = ins_image_block_view(file);
    ASSERT_EQ(v.error, InsError::NONE);
    const uint8_t* h = v.block.data();
    EXPECT_EQ(std::memcmp(h, "\x1bUL", 3), 0);
    EXPECT_EQ(std::memcmp(h + 7, "I16", 3), 0);
    EXPECT_EQ(h[16], 0);
    // This byte holds the number of the last frame, so it can express no more than 255.
    EXPECT_EQ(h[17], 105);
    // Six little-endian 16-bit fields from offset 22: the rotation point, the begin and end angles
    // in mathematical degrees, then the indicator's begin and end lengths.
    const int fields[] = {m->geo.rp_x, m->geo.rp_y, 150, 30, 100, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(get_le16(h + 22 + 2 * i), fields[i]) << "field " << i;
    EXPECT_EQ(get_le16(h + 18), m->geo.w);
    EXPECT_EQ(get_le16(h + 20), m->geo.h);

    auto back = ins_test_model();
    // Blanked first, so that the default settings found below can only come from the file.
    back->settings = InstrumentSettings{};
    const InsLoadResult r = ins_model_load(*back, path);
    ASSERT_EQ(r.error, InsError::NONE);
    EXPECT_EQ(r.kind, InsBlockKind::CURRENT);
    EXPECT_EQ(back->settings, ins_settings_defaults());
}

TEST(InsSave, HighestResolutionSaves255FramesAndTheModuleShowsEachOne)
{
    // The default instrument's frames are 143 rows high: 255 of them are together higher
    // than any single picture may be.
    InsScratch dir;
    auto m = ins_test_model();
    // -110 and 110 become 200 and 340 degrees, a sweep of 220. At length 100 the arc is about 384,
    // which is capped at 254 and gives 255 frames.
    m->settings.angle_begin = -110;
    m->settings.angle_end = 110;
    m->settings.resolution = 3;
    const std::string path = dir.file("many.I16");
    ASSERT_EQ(ins_save(*m, path, {}), InsError::NONE);

    auto back = ins_test_model();
    ASSERT_EQ(ins_model_load(*back, path).error, InsError::NONE);
    EXPECT_EQ(back->settings, m->settings);
    Bytes file;
    ASSERT_TRUE(file_read_all(path, file, 64 << 20));
    const InsImageBlockView v = ins_image_block_view(file);
    ASSERT_EQ(v.error, InsError::NONE);
    ASSERT_EQ(v.block[17], 255);

    // Every frame the module paints from the block is the frame rendered, in its colours.
    auto shown = std::make_unique<ImageList>();
    ASSERT_TRUE(i16_decode(*shown, v.block, true));
    // The save emptied the list, so the frames are drawn again to compare with; 256 is frame 0
    // plus the 255 numbered ones.
    ASSERT_EQ(ins_render_all(*m, {}), InsError::NONE);
    ASSERT_EQ(m->frame_list.count, 256);
    for (int i = 1; i <= 255; ++i) {
        // A copy, since the conversion to the module's 16-bit colours changes the picture in
        // place.
        DibImage frame = m->frame_list.images[size_t(i)];
        ASSERT_TRUE(ins_module_colours(frame));
        const DibImage& got = shown->images[size_t(i)];
        ASSERT_EQ(got.width(), frame.width()) << i;
        ASSERT_EQ(got.height(), frame.height()) << i;
        // Comparing 2 bytes per pixel leaves out any padding at the end of a row.
        for (int y = 0; y < frame.height(); ++y)
            ASSERT_EQ(std::memcmp(got.row(y), frame.row(y), size_t(frame.width()) * 2), 0)
                << "frame " << i << " row " << y;
    }
}

TEST(InsSave, SavingAgainDrawsOnTheSurfacesKeptAndWritesTheSameFile)
{
    // A save after the first asks for no picture-sized block per frame: the frames take the
    // blocks of the last save's frames again (converted and cut within them), and the
    // surfaces they are drawn on and the pieces pasted onto them are kept from frame to frame
    // and from save to save, not made anew (and handed back) for every frame and paste.
    InsScratch dir;
    auto m = ins_test_model();
    const std::string first = dir.file("first.I16"), again = dir.file("again.I16");
    ASSERT_EQ(ins_save(*m, first, {}), InsError::NONE);
    // The threshold is one 24-bit frame with padded rows. If each of the 105 frames asked for such
    // a block, the count would be far above the 12 allowed.
    const size_t frame_bytes = size_t(dib_stride(m->geo.w, 24)) * size_t(m->geo.h);
    // Starts as an error, so that the assertion fails if the measured call never ran.
    InsError saved = InsError::RENDER;
    const size_t blocks =
        alloc_blocks_of_at_least(frame_bytes, [&] { saved = ins_save(*m, again, {}); });
    ASSERT_EQ(saved, InsError::NONE);
    EXPECT_LE(blocks, 12u);  // the layers, the block, the file
    Bytes a, b;
    ASSERT_TRUE(file_read_all(first, a, 64 << 20));
    ASSERT_TRUE(file_read_all(again, b, 64 << 20));
    EXPECT_EQ(a, b);

    // An instrument of another size draws on new surfaces: as a model never saved before.
    m->settings.border_left = 10;
    m->settings.border_bottom = 7;
    auto fresh = ins_test_model();
    fresh->settings = m->settings;
    const std::string wider = dir.file("wider.I16"), wider_fresh = dir.file("fresh.I16");
    // The model saved before must give the same bytes as a fresh one; anything left over from
    // surfaces of the former size would make the files differ.
    ASSERT_EQ(ins_save(*m, wider, {}), InsError::NONE);
    ASSERT_EQ(ins_save(*fresh, wider_fresh, {}), InsError::NONE);
    ASSERT_TRUE(file_read_all(wider, a, 64 << 20));
    ASSERT_TRUE(file_read_all(wider_fresh, b, 64 << 20));
    EXPECT_NE(a.size(), 0u);
    EXPECT_EQ(a, b);
}

TEST(InsSave, HeaderAnglesAndLengthsFollowTheSettings)
{
    struct Case {
        int begin, end, length_end;
        uint16_t f26, f28, f32;
    };
    // The angle fields hold 90 minus the setting, modulo 360. Both 180 and -180 give 270, so a
    // full circle has two equal fields. A length of -20 is stored as 16-bit two's complement,
    // 65516.
    const Case cases[] = {
        {-60, 180, 0, 150, 270, 0},
        {-180, 180, -20, 270, 270, uint16_t(-20)},
        {90, -90, 5, 0, 180, 5},
    };
    for (const Case& c : cases) {
        auto m = ins_test_model();
        m->settings.angle_begin = c.begin;
        m->settings.angle_end = c.end;
        m->settings.length_end = c.length_end;
        // Resolution 0 gives one frame per main segment plus one, 7 here, which keeps the
        // rendering short.
        m->settings.resolution = 0;
        m->settings.scale_text.clear();
        ASSERT_EQ(ins_render_all(*m, {}), InsError::NONE);
        ASSERT_EQ(ins_build_image_block(*m), InsError::NONE);
        const uint8_t* h = m->file.image_block.data();
        EXPECT_EQ(get_le16(h + 26), c.f26) << c.begin;
        EXPECT_EQ(get_le16(h + 28), c.f28) << c.end;
        EXPECT_EQ(get_le16(h + 32), c.f32) << c.length_end;
    }
}

TEST(InsSave, PicturesFollowTheRecordAndNegativeRadiiAreStoredAsZero)
{
    InsScratch dir;
    auto m = ins_test_model();
    m->pictures[INS_PICTURE_BACKGROUND] = ins_test_picture(100, 99, 0x336699);
    m->settings.picture[INS_PICTURE_BACKGROUND].name = "back.bmp";
    // One negative, one positive and one zero radius. Saving changes the model itself: the
    // negative radius becomes 0 and all circles are unlinked. After loading, only the circle of
    // radius 30 is linked.
    m->settings.circle_size = {-4, 30, 0};
    m->circle_linked = {true, true, false};
    m->settings.scale_text.clear();
    m->settings.resolution = 0;
    const std::string path = dir.file("pic.I16");
    ASSERT_EQ(ins_save(*m, path, {}), InsError::NONE);
    const int32_t length = int32_t(m->pictures[0].packed.size());
    // Saving fills in the picture's byte length, and the settings block grows by that much beyond
    // the fixed record.
    EXPECT_EQ(m->settings.picture[0].length, length);
    EXPECT_EQ(m->file.settings_block.size(), INS_SETTINGS_SIZE + size_t(length));
    EXPECT_EQ(m->settings.circle_size[0], 0);
    EXPECT_EQ(m->circle_linked, (std::array<bool, 3>{false, false, false}));

    auto back = ins_test_model();
    ASSERT_EQ(ins_model_load(*back, path).error, InsError::NONE);
    EXPECT_EQ(back->settings, m->settings);
    EXPECT_EQ(back->pictures[0].packed, m->pictures[0].packed);
    EXPECT_TRUE(back->pictures[1].empty());
    EXPECT_EQ(back->circle_linked, (std::array<bool, 3>{false, true, false}));
}

TEST(InsSave, UnwritableFileIsReportedAndTheFramesAreEmptied)
{
    InsScratch dir;
    auto m = ins_test_model();
    m->settings.resolution = 0;
    std::string why;
    // The folder does not exist, so the error is that of the writing and not of the rendering. The
    // list has to end up empty here just as after a successful save.
    EXPECT_EQ(ins_save(*m, dir.file("no/such/folder.I16"), {}, &why), InsError::WRITE);
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(m->frame_list.count, 0);
}

TEST(InsLoad, OlderLayoutImportsItsPicturesFromTheirPaths)
{
    InsScratch dir;
    std::filesystem::create_directory(dir.file("pics"));
    const DibImage pic = ins_test_picture(8, 6, 0x102030);
    ASSERT_TRUE(bmp_write(pic, dir.file("pics/back.bmp")));
    const std::string path = dir.file("old.I16");
    ASSERT_TRUE(
        file_write_replace(path, ins_old_layout_file("pics\\back.bmp", "C:\\gone\\frame.bmp")));
    auto m = ins_test_model();
    const InsLoadResult r = ins_model_load(*m, path);
    ASSERT_EQ(r.error, InsError::NONE);
    EXPECT_EQ(r.kind, InsBlockKind::OLD);
    // The stored path is relative and uses a backslash. It is followed from the instrument file's
    // folder, and only its last part is kept as the name.
    EXPECT_EQ(r.imported[INS_PICTURE_BACKGROUND], dir.file("pics/back.bmp"));
    EXPECT_TRUE(r.import_errors[INS_PICTURE_BACKGROUND].empty());
    EXPECT_EQ(m->settings.picture[0].name, "back.bmp");
    EXPECT_EQ(dib_pixel(m->pictures[0], 7, 5), 0x102030u);
    EXPECT_EQ(m->settings.picture[0].length, int32_t(m->pictures[0].packed.size()));
    // A drive letter cannot be followed: no picture, the name shown, the reason given.
    EXPECT_TRUE(r.imported[INS_PICTURE_FRAME].empty());
    EXPECT_FALSE(r.import_errors[INS_PICTURE_FRAME].empty());
    EXPECT_EQ(m->settings.picture[1].name, "frame.bmp");
    EXPECT_TRUE(m->pictures[1].empty());
    EXPECT_EQ(m->settings.picture[1].length, 0);
}

TEST(InsLoad, OlderLayoutPicturePathNamingAPipeOrAFolderIsRefusedAtOnce)
{
    // Opening a pipe for reading waits for a writer: only regular files are read.
    InsScratch dir;
    // No writer opens this pipe, so a loader that opened it for blocking reading would hang the
    // test instead of failing it.
    ASSERT_EQ(::mkfifo(dir.file("pipe.bmp").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.file("folder.bmp"));
    const std::string path = dir.file("old.I16");
    ASSERT_TRUE(file_write_replace(path, ins_old_layout_file("folder.bmp", "pipe.bmp")));
    auto m = ins_test_model();
    const InsLoadResult r = ins_model_load(*m, path);
    // A refused picture does not fail the load; the reason is left in the error text of its slot.
    ASSERT_EQ(r.error, InsError::NONE);
    for (int slot : {INS_PICTURE_BACKGROUND, INS_PICTURE_FRAME}) {
        EXPECT_NE(r.import_errors[size_t(slot)].find("not a regular file"), std::string::npos)
            << r.import_errors[size_t(slot)];
        EXPECT_TRUE(m->pictures[size_t(slot)].empty());
        EXPECT_EQ(m->settings.picture[size_t(slot)].length, 0);
    }
    // The instrument file itself likewise.
    EXPECT_EQ(ins_model_load(*m, dir.file("pipe.bmp")).error, InsError::OPEN);
}

TEST(InsLoad, FramePathNamingAMultiPictureBlockBeyondAListIsRefusedFromItsEntries)
{
    // 1 MiB whose 255 entries of 8192 x 8192 dots share their data: refused before any of its
    // pictures is made, with the reason; the background still imports.
    InsScratch dir;
    // Each entry claims 8192 * 8192, about 67 million dots, so this small file would unpack to
    // some 17 billion.
    ASSERT_TRUE(
        file_write_replace(dir.file("shared.g16"), hostile_lists::shared_data_g16(255, 8192)));
    ASSERT_TRUE(bmp_write(ins_test_picture(8, 6, 0x102030), dir.file("back.bmp")));
    const std::string path = dir.file("old.I16");
    ASSERT_TRUE(file_write_replace(path, ins_old_layout_file("back.bmp", "shared.g16")));
    auto m = ins_test_model();
    const InsLoadResult r = ins_model_load(*m, path);
    ASSERT_EQ(r.error, InsError::NONE);
    EXPECT_NE(r.import_errors[INS_PICTURE_FRAME].find("more than a picture list takes"),
              std::string::npos)
        << r.import_errors[INS_PICTURE_FRAME];
    EXPECT_TRUE(m->pictures[INS_PICTURE_FRAME].empty());
    EXPECT_FALSE(m->pictures[INS_PICTURE_BACKGROUND].empty());
}

TEST(InsLoad, UnreadableFileLeavesTheSettings)
{
    InsScratch dir;
    auto m = ins_test_model();
    // A marker value: neither failed load below may overwrite it.
    m->settings.rp_size = 77;
    const std::string path = dir.file("bad.I16");
    // Three bytes are too few even for the 4-byte length at the start of the file.
    ASSERT_TRUE(file_write_replace(path, Bytes{1, 2, 3}));
    EXPECT_NE(ins_model_load(*m, path).error, InsError::NONE);
    EXPECT_NE(ins_model_load(*m, dir.file("missing.I16")).error, InsError::NONE);
    EXPECT_EQ(m->settings.rp_size, 77);
}

TEST(InsLoad, FramePictureWithATransparentColourSetsTheInstruments)
{
    InsScratch dir;
    DibImage pic = ins_test_picture(9, 9, 0x00FF00);
    ImageList list;
    list.first = 1;
    list.count = 1;
    list.images[1] = pic;
    list.transparent = 1;
    list.key = bgr_of(0x00FF00);
    // A PNG keeps the key as its transparent colour.
    ASSERT_TRUE(png_write(pic, &list.key, 1, dir.file("frame.png")));
    auto m = ins_test_model();
    ASSERT_TRUE(ins_picture_import(*m, INS_PICTURE_FRAME, dir.file("frame.png")));
    // The key is taken over twice: as the slot's own switch and as the instrument's transparent
    // colour with its in-use flag.
    EXPECT_EQ(m->settings.picture[1].transparent, 1);
    EXPECT_EQ(m->settings.transparent, 0x00FF00u | INS_TRANSPARENT_USED);
    // Clearing drops the picture and returns the whole slot to its default state, switch included.
    ins_picture_clear(*m, INS_PICTURE_FRAME);
    EXPECT_TRUE(m->pictures[1].empty());
    EXPECT_EQ(m->settings.picture[1], PictureSlot{});
}

}  // namespace
