/*
 * Pins the stored form of the instrument record byte by byte and checks what is taken from sound,
 * damaged and older blocks. Offsets and colours are written out as numbers, so a change to the
 * layout table fails here even if encoder and decoder still agree with each other. block_with and
 * old_block build input in the current and the older layout, which the tests pass to
 * ins_settings_take to compare the kind, record and pictures it returns.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

#include "imaging/picture/byteio.h"
#include "instrument/ins_settings.h"
#include "ins_file_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// An expected 32-bit number at its byte offset; a negative one is given as its unsigned bit
// pattern, -60 as 0xFFFFFFC4.
struct Field {
    size_t offset;
    uint32_t value;
};

// Built by shifts instead of through the picture library, so the expected values do not rest on
// the code under test: rgb(1, 2, 3) is 0x00030201.
uint32_t rgb(int r, int g, int b)
{
    return uint32_t(r | g << 8 | b << 16);
}

// The default instrument, field by field, as its stored form must hold it.
const Field DEFAULT_FIELDS[] = {
    {0, 2},
    {4, rgb(200, 200, 200)},
    {8, 5},
    {12, 0},
    {16, 3},
    {70, uint32_t(-60)},
    {74, 60},
    {78, 0},
    {82, 100},
    {86, 5},
    {90, 1},
    {94, rgb(255, 0, 0)},
    {98, 2},
    {102, 3},
    {106, 0},
    {156, 6},
    {160, 14},
    {164, 3},
    {168, 2},
    {172, 5},
    {176, 8},
    {180, 8},
    {184, 1},
    {188, rgb(0, 0, 255)},
    {192, rgb(0, 200, 0)},
    {196, 2},
    {200, rgb(200, 200, 200)},
    {204, rgb(170, 170, 170)},
    {618, 20},
    {626, 0},
    {630 + 128, 12},
    {630 + 132, 700},
    {1134, 100},
    {1138, 80},
    {1142, 0},
    {1146 + 128, 24},
    {1146 + 132, 700},
    {1290, 1},
    {1344, 3},
    {1376, rgb(255, 255, 180)},
    {1380, rgb(255, 255, 100)},
    {1384, rgb(255, 255, 150)},
    {1388, rgb(255, 255, 255)},
    {1392, 3},
    {1396, 1},
};

// An expected text at its byte offset, compared up to and including its NUL.
struct Text {
    size_t offset;
    const char* text;
};
const Text DEFAULT_TEXTS[] = {
    {258, "0;5;10;15;20;25;30"}, {630, "Arial"}, {774, "mA"}, {1146, "Arial"}};

TEST(InsSettings, DefaultRecordHoldsTheDefaultsAndZerosElsewhere)
{
    const auto bytes = ins_settings_encode(ins_settings_defaults());
    // Marks the bytes an expected value accounts for; the last loop demands zero in the others,
    // which catches a field written at a place neither table lists.
    std::vector<bool> covered(bytes.size());
    for (const Field& f : DEFAULT_FIELDS) {
        EXPECT_EQ(get_le32(bytes.data() + f.offset), f.value) << "offset " << f.offset;
        for (size_t i = 0; i < 4; ++i)
            covered[f.offset + i] = true;
    }
    for (const Text& t : DEFAULT_TEXTS) {
        EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data() + t.offset), t.text);
        // The NUL is left unmarked, so the last loop checks it together with the unused rest of
        // the field.
        for (size_t i = 0; i < std::strlen(t.text); ++i)
            covered[t.offset + i] = true;
    }
    for (size_t i = 0; i < bytes.size(); ++i)
        EXPECT_TRUE(covered[i] || bytes[i] == 0) << "offset " << i;
}

// The numbers stay inside the ranges of ins_settings_clamp, because the record must also come
// through ins_settings_take unchanged.
InstrumentSettings every_field_set()
{
    InstrumentSettings s = ins_settings_defaults();
    s.transparent = rgb(1, 2, 3) | INS_TRANSPARENT_USED;
    s.counter_clockwise = 1;
    s.length_end = -17;
    s.main_ring |= INS_RING_OFF;
    // Fills the text to its last usable character, the longest that reads back uncut.
    s.scale_text = std::string(INS_TEXT_MAX, 'x');
    s.static_text = "a|b";
    s.static_font = {.face = "DejaVu Serif", .size = 9, .weight = 400, .italic = 1, .charset = 238};
    s.border_left = -50;
    s.border_bottom = 50;
    s.circle_size = {-3, 40, 250};
    s.circle_colour[1] |= INS_PIE;
    // The length has to be 0: with no bytes behind the record, a positive one would be reset on
    // intake. The name is kept either way.
    s.picture[0] = {.name = "back.bmp", .length = 0, .transparent = 0, .key = 0};
    return s;
}

TEST(InsSettings, StoredFormReadsBackEqual)
{
    const InstrumentSettings s = every_field_set();
    const auto bytes = ins_settings_encode(s);
    EXPECT_EQ(ins_settings_decode(bytes), s);
    // The intake adds clamping and the search for pictures to the plain decoding above, and
    // neither may alter this record.
    const InsSettingsIntake in = ins_settings_take(bytes);
    EXPECT_EQ(in.kind, InsBlockKind::CURRENT);
    EXPECT_EQ(in.settings, s);
    EXPECT_TRUE(in.pictures[0].empty() && in.pictures[1].empty());
}

TEST(InsSettings, TextsWithoutTerminatorEndAtTheirCapacity)
{
    // With 'A' in every byte no text field holds a NUL, so only the decoder's limits end the
    // texts.
    Bytes block(INS_SETTINGS_SIZE, 'A');
    put_le32(block.data(), INS_VERSION);
    // Left alone, four 'A' bytes would read as a large positive length. The slots start at 1450
    // and 1542 and hold their length 80 bytes in.
    put_le32(block.data() + 1450 + 80, 0);  // no pictures
    put_le32(block.data() + 1542 + 80, 0);
    const InsSettingsIntake in = ins_settings_take(block);
    ASSERT_EQ(in.kind, InsBlockKind::CURRENT);
    EXPECT_EQ(in.settings.scale_text.size(), INS_TEXT_MAX);
    EXPECT_EQ(in.settings.static_text.size(), INS_TEXT_MAX);
    // The face field is 128 bytes wide, yet only 31 characters of it count.
    EXPECT_EQ(in.settings.scale_font.face, std::string(INS_FACE_MAX, 'A'));
    EXPECT_EQ(in.settings.picture[1].name.size(), INS_PICTURE_NAME_MAX);
    // Written again, every text has its terminator.
    const auto again = ins_settings_encode(in.settings);
    // 258 + 359 = 617 is the last byte of the scale text's field, and 630 + 31 = 661 is the first
    // one behind the cut face.
    EXPECT_EQ(again[258 + INS_TEXT_MAX], 0);
    EXPECT_EQ(again[630 + INS_FACE_MAX], 0);
}

// A settings block: the record with the given picture lengths, then `extra` bytes.
Bytes block_with(int32_t length0, int32_t length1, const Bytes& extra)
{
    // The lengths are stored as given, whether or not extra matches them, so a case can state a
    // wrong one. The keys 7 and 9 tell the slots apart.
    InstrumentSettings s = ins_settings_defaults();
    s.picture[0] = {.name = "b.bmp", .length = length0, .transparent = 1, .key = 7};
    s.picture[1] = {.name = "f.bmp", .length = length1, .transparent = 1, .key = 9};
    const auto rec = ins_settings_encode(s);
    Bytes b(rec.begin(), rec.end());
    b.insert(b.end(), extra.begin(), extra.end());
    return b;
}

TEST(InsSettings, PicturesBehindTheRecordAreTakenOnlyWhenTheyFitAndAreSound)
{
    const DibImage pic = ins_test_picture(3, 2, rgb(9, 8, 7));
    const Bytes dib(pic.packed.begin(), pic.packed.end());
    const int32_t n = int32_t(dib.size());
    Bytes two = dib;
    two.insert(two.end(), dib.begin(), dib.end());
    // Only the bit count changes, so the length still fits and the picture is refused for its
    // format alone.
    Bytes eight_bit = dib;
    put_le16(eight_bit.data() + DIB_BI_BITCOUNT, 8);
    struct Case {
        const char* what;
        Bytes block;
        bool background, frame;
    };
    // A negative background length takes no room, so the frame picture is found right behind the
    // record. A positive one that does not fit leaves no known start for the frame picture, which
    // is then lost although its bytes are there.
    const Case cases[] = {
        {"no pictures", block_with(0, 0, {}), false, false},
        {"both", block_with(n, n, two), true, true},
        {"frame only", block_with(0, n, dib), false, true},
        {"background longer than the block", block_with(n + 1, 0, dib), false, false},
        {"frame cut by one byte", block_with(n, n, Bytes(two.begin(), two.end() - 1)), true, false},
        {"negative length", block_with(-5, n, dib), false, true},
        {"huge length does not wrap", block_with(INT32_MAX, n, dib), false, false},
        {"not 24 bits", block_with(n, 0, eight_bit), false, false},
        {"header of garbage", block_with(n, 0, Bytes(dib.size(), 0xFF)), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const InsSettingsIntake in = ins_settings_take(c.block);
        ASSERT_EQ(in.kind, InsBlockKind::CURRENT);
        const bool taken[] = {c.background, c.frame};
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(!in.pictures[i].empty(), taken[i]) << "slot " << i;
            EXPECT_EQ(in.settings.picture[i].length, taken[i] ? n : 0) << "slot " << i;
            // 7 + 2 * i gives the 7 and 9 set by block_with; a slot that lost its picture must
            // lose its key too.
            EXPECT_EQ(in.settings.picture[i].key, taken[i] ? 7u + 2 * i : 0u) << "slot " << i;
        }
        // (2, 1) is the far corner of the 3 by 2 picture; an empty picture is expected to give 0.
        EXPECT_EQ(dib_pixel(in.pictures[0], 2, 1), c.background ? rgb(9, 8, 7) : 0u);
    }
}

TEST(InsSettings, OtherLengthsAndVersionsAreNotTaken)
{
    Bytes v3 = block_with(0, 0, {});
    put_le32(v3.data(), 3);
    // The first block is one byte too short for the record, the second has the right length but
    // version 3, and the third misses the older layout by one byte and is then judged by its
    // version, 0.
    for (const Bytes& b :
         {Bytes(INS_SETTINGS_SIZE - 1, 0), v3, Bytes(INS_OLD_SETTINGS_SIZE + 1, 0)})
        EXPECT_EQ(ins_settings_take(b).kind, InsBlockKind::OTHER);
}

TEST(InsSettings, NumbersReadAreClampedToTheDialogsRanges)
{
    // A record whose numbers lie far outside the dialog's ranges (one sub-tick offset of
    // -2047 made a render take a minute and 450 MB) is taken with each number at the nearest
    // end of its range; a circle keeps what a linked circle can reach.
    InstrumentSettings wild = ins_settings_defaults();
    wild.sub_offset = -2047;
    wild.main_length = INT32_MAX;
    // One below the lowest allowed value, just as 51 and 201 further down are one above the
    // highest, to test the very edge of a range.
    wild.length_begin = 0;
    wild.length_end = INT32_MIN;
    wild.border_left = INT32_MIN;
    wild.border_bottom = 51;
    wild.circle_size = {100000, -5000, 250};
    wild.aa_text = 9;
    wild.resolution = -1;
    wild.fit = 7;
    wild.counter_clockwise = 5;
    wild.static_x = 201;
    // The encoder does not clamp, so the wild numbers reach the stored form and the intake has to
    // deal with them.
    const auto stored = ins_settings_encode(wild);
    const InstrumentSettings s = ins_settings_take(stored).settings;
    // The circles end at 250 + 199 = 449 and at -199; fit 7 keeps its two low bits, and
    // counter_clockwise 5 becomes 1.
    const std::pair<int32_t, int32_t> taken[] = {
        {s.sub_offset, -25},      {s.main_length, 25},      {s.length_begin, 1},
        {s.length_end, -200},     {s.border_left, -50},     {s.border_bottom, 50},
        {s.circle_size[0], 449},  {s.circle_size[1], -199}, {s.circle_size[2], 250},
        {s.aa_text, 3},           {s.resolution, 0},        {s.fit, 3},
        {s.counter_clockwise, 1}, {s.static_x, 200},
    };
    for (size_t i = 0; i < std::size(taken); ++i)
        EXPECT_EQ(taken[i].first, taken[i].second) << "case " << i;

    // Numbers within the ranges are kept as they are.
    const auto defaults = ins_settings_encode(ins_settings_defaults());
    EXPECT_EQ(ins_settings_take(defaults).settings, ins_settings_defaults());
}

Bytes old_block(uint32_t background)
{
    // The zeros end the texts and stand for the fields not set below.
    Bytes b(INS_OLD_SETTINGS_SIZE, 0);
    std::strcpy(reinterpret_cast<char*>(b.data()), "C:\\gauges\\frame.bmp");
    std::strcpy(reinterpret_cast<char*>(b.data() + 1640), "pictures\\back.png");
    // Most values sit in the first or last field of a copied range, where a wrong start or length
    // shows: 556 is the last field of the range from 524, and 560 the first of the next.
    put_le32(b.data() + 512, 7);              // rp_size
    put_le32(b.data() + 524, uint32_t(-90));  // angle_begin
    put_le32(b.data() + 556, 2);              // aa_indicator
    put_le32(b.data() + 560, 12);             // main_segments
    put_le32(b.data() + 600, 1);              // aa_scale
    std::strcpy(reinterpret_cast<char*>(b.data() + 604), "0;50;100");
    put_le32(b.data() + 1636, 2);           // aa_text
    put_le32(b.data() + 2152, 1);           // fit
    put_le32(b.data() + 2196, background);  // background colour
    put_le32(b.data() + 2200, 2);           // aa_background
    return b;
}

TEST(InsSettings, OlderLayoutIsConverted)
{
    const InsSettingsIntake in = ins_settings_take(old_block(rgb(10, 20, 30)));
    ASSERT_EQ(in.kind, InsBlockKind::OLD);
    const InstrumentSettings& s = in.settings;
    EXPECT_EQ(s.version, INS_VERSION);
    // The numbers stored by old_block lie inside the dialog's ranges, so the clamp at the end of
    // the conversion leaves them as they were.
    EXPECT_EQ(s.rp_size, 7);
    EXPECT_EQ(s.angle_begin, -90);
    EXPECT_EQ(s.aa_indicator, 2);
    EXPECT_EQ(s.main_segments, 12);
    EXPECT_EQ(s.aa_scale, 1);
    EXPECT_EQ(s.scale_text, "0;50;100");
    EXPECT_EQ(s.aa_text, 2);
    EXPECT_EQ(s.fit, 1);
    EXPECT_EQ(s.aa_background, 2);
    // This value and the next three have no source in the older block; the conversion sets them to
    // constants.
    EXPECT_EQ(s.counter_clockwise, 0);
    EXPECT_EQ(s.connect, 1);
    EXPECT_EQ(s.main_ring, rgb(222, 222, 222) | INS_RING_OFF);
    EXPECT_EQ(s.sub_ring, rgb(200, 200, 200) | INS_RING_OFF);
    // The older block stores the frame path first, at 0, and the background path at 1640, while
    // the result is indexed by slot.
    EXPECT_EQ(in.old_paths[INS_PICTURE_BACKGROUND], "pictures\\back.png");
    EXPECT_EQ(in.old_paths[INS_PICTURE_FRAME], "C:\\gauges\\frame.bmp");
}

TEST(InsSettings, OlderLayoutTakesTransparencyFromTheBackgroundsHighBits)
{
    struct Case {
        uint32_t stored;
        uint32_t background, transparent;
    };
    const uint32_t white = rgb(255, 255, 255);
    // Bits 24 and 31 are the two ends of the high byte, and either one is enough. The stored bit
    // itself is dropped and INS_TRANSPARENT_USED, bit 25, is set on the transparent colour
    // instead; with no high bit the transparent colour falls back to a fixed grey.
    const Case cases[] = {
        {white | 1u << 24, white, white | INS_TRANSPARENT_USED},
        {white | 1u << 31, white, white | INS_TRANSPARENT_USED},
        {white, white, rgb(200, 200, 200)},
    };
    for (const Case& c : cases) {
        const InstrumentSettings s = ins_settings_take(old_block(c.stored)).settings;
        EXPECT_EQ(s.background_colour, c.background);
        EXPECT_EQ(s.transparent, c.transparent);
    }
}

}  // namespace
