// The memory image and the programming command ESC '&' of every lineage.
#include <gtest/gtest.h>

#include <algorithm>

#include "sim_harness.h"
#include "platform/crc16.h"
#include "engine/flash_image.h"
#include "engine/sim_demo.h"

namespace {

TEST(FlashImage, AccessOutsideTheImageReadsZeroAndRefusesWrites)
{
    // An image of four bytes puts the edge within reach: offset 3 is the last one held, and the
    // pointer comes to rest at 4 when a read or write there is done.
    FlashImage f;
    flash_reset(f, 4);
    flash_seek(f, 3);
    EXPECT_TRUE(flash_write_byte(f, 7));
    EXPECT_FALSE(flash_write_byte(f, 8));
    EXPECT_EQ(f.pointer, 4u);
    flash_seek(f, 3);
    EXPECT_EQ(flash_read_byte(f), 7);
    // A read at the end yields 0 and leaves the pointer at 4, so repeated reads cannot carry it
    // further.
    EXPECT_EQ(flash_read_byte(f), 0);
    EXPECT_EQ(f.pointer, 4u);
    // The largest 32-bit offset: a bounds check that added one to it would wrap to 0 and let the
    // access through.
    flash_seek(f, 0xFFFFFFFFu);
    EXPECT_EQ(flash_read_byte(f), 0);
    EXPECT_FALSE(flash_write_byte(f, 1));
    // Low byte first: offset 2 is still erased (0xFF), offset 3 holds the 7, and offset 4 lies
    // outside and counts as 0, which makes 0x0007FF.
    EXPECT_EQ(flash_read_u24(f, 2), 0x0007FFu);
    // The size is capped before anything is allocated.
    flash_reset(f, 0xFFFFFFFFu);
    EXPECT_EQ(flash_size(f), FLASH_MAX_BYTES);
}

TEST(FlashImage, CrcIsXmodemOverTheLengthWordAndTheBytesBehindIt)
{
    // The customary check input for CRC variants; 0x31C3 is the known XMODEM result, so the flash
    // checks below rest on a proven function.
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(crc16_value(check), 0x31C3);
    FlashImage f;
    flash_reset(f, 64);
    EXPECT_EQ(flash_crc16(f).computed, 0);  // empty image: length word 0xFFFF
    // The length word is stored low byte first and counts its own two bytes: 10 covers offsets 0
    // to 9, and the stored check value follows at 10 and 11, where 0x34, 0x12 reads as 0x1234.
    f.bytes[0] = 10;
    f.bytes[1] = 0;
    f.bytes[10] = 0x34;
    f.bytes[11] = 0x12;
    const FlashCrc c = flash_crc16(f);
    EXPECT_EQ(c.length, 10u);
    EXPECT_EQ(c.computed, crc16_value(std::span(f.bytes).first(10)));
    EXPECT_EQ(c.stored, 0x1234);
}

TEST(Programming, WriteRecordsFillTheImageAndTheClosingRecordRestartsTheModule)
{
    SimHarness h(SIM_LOM436_D);
    const ModelRow& row = h.m().model;
    // A hand-made upload: two records, the second behind the tables, and the closing record.
    Bytes payload(300);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = uint8_t(i * 7);
    // The harness has already powered the module on, so the count is taken here and only the
    // difference tells of a restart.
    const uint64_t passes = sim_power_on_count(h.m());
    h.run(cat({program_record(row, 0, 4, 'W', {1, 2, 3, 4}),
               program_record(row, 4000, uint32_t(payload.size()), 'W', payload),
               program_record(row, 0, 0, 'J')}));
    EXPECT_TRUE(h.m().flash.changed);
    EXPECT_EQ(sim_power_on_count(h.m()), passes + 1);
    // Whatever no record touched must still be erased, so the whole 64 KB are compared: data at 0
    // to 3 and 4000 to 4299, 0xFF elsewhere.
    Bytes expect(65536, 0xFF);
    std::copy_n(Bytes{1, 2, 3, 4}.begin(), 4, expect.begin());
    std::copy(payload.begin(), payload.end(), expect.begin() + 4000);
    EXPECT_EQ(h.m().flash.bytes, expect);
    EXPECT_TRUE(h.replies().empty());
}

TEST(Programming, LengthZeroDoesNothingAndAnUnknownLetterOrModeIsIgnored)
{
    SimHarness h(SIM_ZOLT436_D);
    const Bytes before = h.m().flash.bytes;
    // The 'Q' record announces two bytes but none follow. The identification request comes last as
    // a probe: if a rejected command had waited for data, it would swallow what comes next and the
    // nine-byte answer would be missing or wrong.
    h.run(cat({program_record(h.m().model, 0, 0, 'W'), program_record(h.m().model, 5, 2, 'Q'),
               esc("&D"), esc("?")}));
    EXPECT_EQ(h.m().flash.bytes, before);
    EXPECT_FALSE(h.m().flash.changed);
    EXPECT_EQ(h.replies().size(), 9u);  // only the identification
}

TEST(Programming, AWriteAtAddressZeroClearsTheSystemAreaOfTheModel)
{
    // Created without starting, so that the image can be filled before the module runs. Zeros are
    // used because a cleared byte reads 0xFF and would not show on an erased image.
    SimHarness h(SIM_LOM450K_E, 0, false);
    std::fill(h.m().flash.bytes.begin(), h.m().flash.bytes.end(), uint8_t(0));
    h.start();
    h.run(program_record(h.m().model, 0, 10, 'W', Bytes(10, 0x5A)));
    const Bytes& img = h.m().flash.bytes;
    EXPECT_EQ(img[9], 0x5A);
    EXPECT_TRUE(
        std::all_of(img.begin() + 10, img.begin() + 10050, [](uint8_t b) { return b == 0xFF; }));
    // The clearing has an end: offsets 10 to 10049 turn to 0xFF, while 10050 and everything behind
    // it keep their zeros.
    EXPECT_TRUE(std::all_of(img.begin() + 10050, img.end(), [](uint8_t b) { return b == 0; }));
}

TEST(Programming, ReadRecordsAndTheSizeCodeOfTheDataFlashModels)
{
    struct Case {
        uint32_t size;
        uint8_t code;
    };
    // The code does not grow with the size (16 MB gives 128, 1 MB gives 160), so each size needs
    // its own pair.
    for (const Case c : {Case{512 * 1024, 64}, Case{2 * 1024 * 1024, 168}, Case{1024 * 1024, 160},
                         Case{16 * 1024 * 1024, 128}}) {
        SimHarness h(SIM_LOM450_E, c.size);
        h.run(program_record(h.m().model, 0, 0, 'R'));
        EXPECT_EQ(h.replies(), Bytes{c.code}) << c.size;
    }
    SimHarness d(SIM_LOM436_D);
    d.m().flash.bytes[65534] = 9;
    // The second read starts two bytes before the end of the 64 KB image: 65534 gives the 9, 65535
    // the erased 0xFF, and the two offsets beyond give zeros, so the host still gets the four
    // bytes it asked for.
    d.run(
        cat({program_record(d.m().model, 0, 0, 'R'), program_record(d.m().model, 65534, 4, 'R')}));
    EXPECT_EQ(d.replies(), (Bytes{9, 0xFF, 0, 0}));  // nothing for length 0; zeros beyond
}

TEST(Programming, AZoltReadFromBeyondTheImageIsNotAnswered)
{
    // The programmer's size probe reads one byte at 0 and one at 32 KB: only the image the
    // module holds answers, so the size found is the size it holds.
    for (const uint32_t size : {32768u, 65536u}) {
        SimHarness h(SIM_ZOLT436_D, size);
        const ModelRow& row = h.m().model;
        h.m().flash.bytes[0] = 5;
        h.run(cat({program_record(row, 0, 1, 'R'), program_record(row, 0x8000, 1, 'R')}));
        // Offset 0x8000 is the first one outside a 32 KB image, so only the 5 comes back; with 64
        // KB it is an erased byte and answers 0xFF.
        EXPECT_EQ(h.replies(), size == 32768u ? Bytes{5} : (Bytes{5, 0xFF})) << size;
    }
}

TEST(Programming, AReadLongerThanTheOutputRingStopsWhenTheRingIsFull)
{
    SimHarness h(SIM_LOM450_E, 4 * 1024 * 1024);
    h.replies();  // an empty ring: the power-on report of the inputs goes
    // The read asks for 16777215 bytes. Stopping at the first byte refused keeps the drop count at
    // one; the 'x' sent afterwards meets the same full ring and makes it two.
    h.run(cat({program_record(h.m().model, 0, 0xFFFFFF, 'R'), esc("SB", {1, 'x'})}));
    EXPECT_EQ(h.m().output.count(), RING_BYTES);
    EXPECT_EQ(h.m().output.dropped(), 2u);  // the byte that did not fit, and the 'x'
    EXPECT_EQ(h.replies().size(), RING_BYTES);
    // Once the host has emptied the ring the module answers again, so the aborted read left the
    // interpreter in step.
    h.run(esc("?"));
    EXPECT_EQ(h.replies(), (Bytes{0x41, 0xF0, 0x48}));
}

// An image of 0 names no size, which is why the test asks flash_size for the one in force instead
// of using this field.
struct OverflowCase {
    SimModelId id;
    uint32_t image;
};

class Overflow : public ::testing::TestWithParam<OverflowCase> {};

// The data left after an overflow is read and dropped on every lineage: it never runs as
// commands (it holds an identification request here), and one 'E' answers the record.
TEST_P(Overflow, ARecordPastTheEndAnswersOneEAndRunsNothing)
{
    SimHarness h(GetParam().id, GetParam().image);
    const ModelRow& row = h.m().model;
    const uint32_t size = flash_size(h.m().flash);
    // The record starts two bytes before the end: 1 and 2 still fit, and the two identification
    // requests are the excess. Had they run, their answers would follow the 'E'.
    const Bytes data = cat({Bytes{1, 2}, esc("?"), esc("?")});
    h.run(program_record(row, size - 2, uint32_t(data.size()), 'W', data));
    EXPECT_EQ(h.replies(), Bytes{'E'});
    EXPECT_EQ(h.observer.take_plain(), "");
    EXPECT_EQ(h.m().flash.bytes[size - 1], 2);
    // Input after the record is read as usual.
    h.run(esc("?"));
    // A complete identification also shows that no more than the record's own data was dropped;
    // one byte too many would have eaten the ESC.
    EXPECT_EQ(h.replies().size(), row.id_len);
}

INSTANTIATE_TEST_SUITE_P(EveryLineage, Overflow,
                         ::testing::Values(OverflowCase{SIM_ZOLT436_D, 0},
                                           OverflowCase{SIM_LOM450_E, 65536},
                                           OverflowCase{SIM_LOM450K_E, 65536},
                                           OverflowCase{SIM_LOM436_D, 0}));

TEST(Programming, ZoltOverflowEndsWithTheMessageAnErasedImageAndNoWriteBack)
{
    SimHarness h(SIM_ZOLT436_D);
    const ModelRow& row = h.m().model;
    h.run(cat({program_record(row, 0, 4, 'W', {1, 2, 3, 4}),
               program_record(row, 32767, 3, 'W', {5, 6, 7})}));
    EXPECT_EQ(h.replies(), Bytes{'E'});
    h.run(program_record(row, 0, 0, 'J'));
    ASSERT_EQ(h.observer.messages.size(), 1u);
    EXPECT_EQ(h.observer.messages[0],
              "Error: QV Zolt436-D simulator|not enough EEPROM memory (32kB)\nto increase "
              "EEPROM-Memory edit File 'SIMULATOR.INI'\nchange memKB=64 in Section [Zolt436-D]");
    // The first record was written correctly, yet its four bytes are gone too: after an overflow
    // no part of the upload survives or is marked for saving.
    EXPECT_FALSE(h.m().flash.changed);
    EXPECT_TRUE(std::all_of(h.m().flash.bytes.begin(), h.m().flash.bytes.end(),
                            [](uint8_t b) { return b == 0xFF; }));
}

TEST(Programming, ZoltClearStoresTheChecksumThatTheInfoReplyConfirms)
{
    SimHarness h(SIM_ZOLT436_D);
    const ModelRow& row = h.m().model;
    // Length word 100 at offset 0, some data, then 'C' over a few bytes behind offset 102.
    Bytes image(100, 0x11);
    image[0] = 100;
    image[1] = 0;
    // The 'C' record starts at 110 to stay clear of offsets 100 and 101, where the check value
    // goes, directly behind the 100 bytes the length word covers.
    h.run(cat({program_record(row, 0, 100, 'W', image), program_record(row, 110, 4, 'C')}));
    const uint16_t crc = crc16_value(std::span(h.m().flash.bytes).first(100));
    EXPECT_EQ(h.m().flash.bytes[100], uint8_t(crc));
    EXPECT_EQ(h.m().flash.bytes[101], uint8_t(crc >> 8));
    EXPECT_TRUE(h.m().flash.changed);
    h.run(esc("SI"));
    const Bytes r = h.replies();
    // Three bytes of head and 21 of data; the third head byte is that data count.
    ASSERT_EQ(r.size(), 24u);
    EXPECT_EQ(Bytes(r.begin(), r.begin() + 3), (Bytes{0x1B, 'I', 21}));
    const Bytes d(r.begin() + 3, r.end());
    EXPECT_EQ(Bytes(d.begin(), d.begin() + 12),
              (Bytes{0xF0, 0, 0x80, 0, 0x18, 'B', '+', '+', 0x13, 0x80, 0x13, 0x80}));
    EXPECT_EQ(d[12], 32);
    // The shift binds tighter than the OR, so these are 16-bit words with the low byte first. The
    // check value appears twice, followed by the length word.
    EXPECT_EQ(d[14] | d[15] << 8, crc);
    EXPECT_EQ(d[16] | d[17] << 8, crc);
    EXPECT_EQ(d[18] | d[19] << 8, 100);
    // 'C' with length 0 stores no check value.
    h.m().flash.bytes[100] = 0xAA;
    h.run(program_record(row, 0, 0, 'C'));
    EXPECT_EQ(h.m().flash.bytes[100], 0xAA);
}

TEST(Programming, DemoStreamsProgramEveryModelAndRestartIt)
{
    for (const ModelRow& row : model_rows()) {
        SimHarness h(row.id);
        const uint64_t passes = sim_power_on_count(h.m());
        sim_demo_start(h.m());
        // The demo runs as a feed through the interpreter, so the results can be judged only after
        // it has gone idle.
        h.idle();
        EXPECT_TRUE(h.m().flash.changed) << row.name;
        EXPECT_EQ(sim_power_on_count(h.m()), passes + 1) << row.name;
        EXPECT_TRUE(h.replies().empty()) << row.name;
        const Bytes demo = sim_demo_stream(row.id);
        const std::string opening = std::string("\fprogram ") + row.name;
        EXPECT_EQ(std::string(demo.begin(), demo.begin() + long(opening.size())), opening);
    }
}

}  // namespace
