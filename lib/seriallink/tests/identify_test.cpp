/*
 * Checks how a module's answer to the identity question becomes a display and a row of the module
 * table, and which bytes the baud-rate commands consist of. One list of replies feeds two tests:
 * the first decodes the bytes alone, the second sends them through a scripted module on a
 * pseudo-terminal, raw and in frames. The link tests share an open port whose protocol they switch
 * as they go. The remaining cases cover answers that are cut, split or read on from a first byte
 * already taken.
 */
#include "seriallink/identify.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "seriallink/com_link.h"
#include "seriallink/module_link.h"
#include "seriallink/proto_link.h"
#include "support/pty_link_test.h"

using ::testing::IsEmpty;

namespace {

// A reply in hex with what it must decode to; row is -1 where the display decodes but no table row
// matches it.
struct DecodeCase {
    const char* reply;
    int form;
    ModuleDisplay display;
    int row;  // in the hardcopy viewer's full table
};

// In the long form sizes are two bytes, low byte first, and the colours come as a count of bits:
// 40 01 is 0x0140 = 320, and 10 is 16 bits, so 65536 colours. The last letter can decide the row:
// 128 x 240 with one bit gives a different row for 41 and for 42, and none for 43. Short replies
// carry neither colours nor family, so 2 and 'A' are expected for them.
const DecodeCase DECODE_CASES[] = {
    {"41 F0 48", ID_SHORT, {320, 240, 'H', 2, 'A'}, MODULE_LOM450_E},  // 65 is odd: 65 + 255
    {"F0 80 48", ID_SHORT, {240, 128, 'H', 2, 'A'}, MODULE_LOM436_D},  // 240 is even
    {"78 20 56", ID_SHORT, {120, 32, 'V', 2, 'A'}, MODULE_LOM412_B},
    {"A1 50 68", ID_SHORT, {416, 80, 'h', 2, 'A'}, -1},  // odd code: no such display
    {"FF FF 48 40 01 F0 00 10 41", ID_LONG, {320, 240, 'H', 65536, 'A'}, MODULE_ZOLTTFT61_R},
    {"FF FF 48 80 00 F0 00 01 42", ID_LONG, {128, 240, 'H', 2, 'B'}, MODULE_ZOLT436_D},  // turned
    {"FF FF 48 F0 00 80 00 01 42", ID_LONG, {240, 128, 'H', 2, 'B'}, MODULE_ZOLT436_D},
    {"FF FF 48 80 00 F0 00 01 41", ID_LONG, {128, 240, 'H', 2, 'A'}, MODULE_LOM436_D},
    {"FF FF 48 80 00 F0 00 01 43", ID_LONG, {128, 240, 'H', 2, 'C'}, -1},
    {"FF FF 48 AC 00 48 00 02 41", ID_LONG, {172, 72, 'H', 4, 'A'}, MODULE_GRYFON34_R},
    {"FF FF 48 66 00 40 00 01 43", ID_LONG, {102, 64, 'H', 2, 'C'}, MODULE_WEXO406_C},
    {"00 00 00 00 20 03 E0 01 10 00 40 06 B0 04",
     ID_NEWEST,
     {800, 480, 'H', 65536, 'A'},
     MODULE_ZOLTTFT72_R},
};

TEST(Identify, DecodesRepliesByTheirLength)
{
    std::vector<ModuleInfo> table = module_table();
    for (const DecodeCase& c : DECODE_CASES) {
        ModuleIdent id;
        ASSERT_TRUE(identify_decode(hex(c.reply), id)) << c.reply;
        EXPECT_EQ(id.form, c.form);
        EXPECT_EQ(id.display.width, c.display.width) << c.reply;
        EXPECT_EQ(id.display.height, c.display.height) << c.reply;
        EXPECT_EQ(id.display.orientation, c.display.orientation) << c.reply;
        EXPECT_EQ(id.display.colours, c.display.colours) << c.reply;
        EXPECT_EQ(id.display.family, c.display.family) << c.reply;
        EXPECT_EQ(identify_row(table, id), c.row) << c.reply;
    }
    // The newest form's reply is picked by its position, so it has to stay last in the list. Its
    // final four bytes are the video size: 40 06 is 1600 and B0 04 is 1200.
    ModuleIdent id;
    ASSERT_TRUE(identify_decode(hex(DECODE_CASES[std::size(DECODE_CASES) - 1].reply), id));
    EXPECT_EQ(id.video_width, 1600);
    EXPECT_EQ(id.video_height, 1200);
    // Lengths just beside the accepted 3, 9 and 14 bytes, besides nothing and a single byte.
    for (const char* other : {"", "41", "41 F0", "41 F0 48 00", "FF FF 48 40 01 F0 00 10",
                              "00 00 00 00 20 03 E0 01 10 00 40 06 B0 04 00"}) {
        // The ident still holds the successful decode from above, so this also shows that a
        // refusal resets the form and that no row is found from leftovers.
        EXPECT_FALSE(identify_decode(hex(other), id)) << other;
        EXPECT_EQ(id.form, ID_NONE);
        EXPECT_EQ(identify_row(table, id), -1);
    }
}

TEST(Identify, AnswerLengthFollowsItsFirstBytes)
{
    // A length of 0 means nothing can be said yet. A lone FF counts as the start of a long answer
    // until the second byte settles it: FF FF stays at 9, while FF 40 is a short answer that
    // merely begins with FF.
    const struct {
        const char* got;
        size_t length;
    } cases[] = {{"", 0}, {"41", 3}, {"41 F0 48", 3}, {"FF", 9}, {"FF FF", 9}, {"FF 40", 3}};
    for (const auto& c : cases)
        EXPECT_EQ(identify_answer_length(hex(c.got)), c.length) << c.got;
}

class IdentifyLink : public PtyLinkTest {
protected:
    // Each test starts raw; those that need frames set pc.protocol themselves.
    void SetUp() override { open_link(9600, PROTOCOL_RAW); }
};

// The identification asked raw or in a data frame of the small protocol: the answer is read
// as it comes until whole, and decodes to the rows of the table.
TEST_F(IdentifyLink, ModulesOfSeveralRowsAreRecognised)
{
    // The table is cut after this row, so identification is also tried with rows missing at its
    // end.
    std::vector<ModuleInfo> table = module_table({.first_rows = MODULE_GRYFON34_R + 1});
    ModuleLink ml{.pc = &pc};
    for (const DecodeCase& c : DECODE_CASES) {
        // The buffer below has ID_LONG bytes, so the 14-byte reply is left to the decoding test.
        if (c.form == ID_NEWEST)
            continue;
        for (int protocol : {PROTOCOL_RAW, PROTOCOL_SMALL}) {
            pc.protocol = protocol;
            ModuleScript script;
            if (protocol == PROTOCOL_RAW) {
                script.expect(hex("1B 3F")).reply(hex(c.reply));
            } else {
                // In frames the answer takes two steps: the module acknowledges the question, then
                // hands over its data when asked with 12 01 53 66. Each frame ends in the sum of
                // its bytes: 11 + 02 + 1B + 3F = 6D.
                Bytes reply{SP_ACK};
                Bytes frame = plain_small_frame(SP_DC1, hex(c.reply));
                reply.insert(reply.end(), frame.begin(), frame.end());
                script.expect(hex("11 02 1B 3F 6D"))
                    .reply({SP_ACK})
                    .expect(hex("12 01 53 66"))
                    .reply(reply);
            }
            FakeModule module(pty, script);
            uint8_t reply[ID_LONG];
            const int n = module_link_ask_identity(ml, reply, IdentityAskOptions{.drain = false});
            ModuleIdent id;
            // A negative count cast to size_t would become a huge length; held at 0 it is an empty
            // reply, which the decoder refuses.
            ASSERT_TRUE(identify_decode({reply, size_t(std::max(n, 0))}, id)) << c.reply;
            EXPECT_EQ(id.form, c.form) << c.reply;
            // A case whose row lies beyond the cut table must give -1, not a neighbouring row.
            EXPECT_EQ(identify_row(table, id), c.row < int(table.size()) ? c.row : -1) << c.reply;
            EXPECT_THAT(module.finish(), IsEmpty()) << c.reply;
        }
    }
}

// An answer that does not come, or comes cut short, is no identification; the request may
// follow other bytes in the same data frame, and the answer may come in pieces.
TEST_F(IdentifyLink, NoAnswerOrACutAnswerIsNoModule)
{
    ModuleLink ml{.pc = &pc};
    const IdentityAskOptions ask{.drain = false, .answer = {.answer_ms = 300}};
    for (const char* reply : {"", "41 F0"}) {
        FakeModule module(pty, ModuleScript().expect(hex("1B 3F")).reply(hex(reply)));
        uint8_t got[ID_LONG];
        const int n = module_link_ask_identity(ml, got, ask);
        ModuleIdent id;
        EXPECT_FALSE(identify_decode({got, size_t(std::max(n, 0))}, id)) << reply;
        EXPECT_THAT(module.finish(), IsEmpty());
    }
    pc.protocol = PROTOCOL_SMALL;
    const Bytes before = hex("1B 4D 53 00");
    // The nine bytes of a long answer are split after the third. Three bytes would be a whole
    // short answer, so only the leading FF FF tells the reader to ask for data again.
    const Bytes head = plain_small_frame(SP_DC1, hex("FF FF 48"));
    const Bytes tail = plain_small_frame(SP_DC1, hex("80 00 F0 00 01 42"));
    Bytes first{SP_ACK}, rest{SP_ACK};
    first.insert(first.end(), head.begin(), head.end());
    rest.insert(rest.end(), tail.begin(), tail.end());
    FakeModule module(pty, ModuleScript()
                               .expect(plain_small_frame(SP_DC1, hex("1B 4D 53 00 1B 3F")))
                               .reply({SP_ACK})
                               .expect(hex("12 01 53 66"))
                               .reply(first)
                               .expect(hex("12 01 53 66"))
                               .reply(rest));
    uint8_t got[ID_LONG];
    const int n = module_link_ask_identity(
        ml, got, IdentityAskOptions{.before = before, .drain = false, .answer = {}});
    ModuleIdent id;
    ASSERT_TRUE(identify_decode({got, size_t(std::max(n, 0))}, id));
    EXPECT_EQ(id.display.width, 128);
    EXPECT_THAT(module.finish(), IsEmpty());
}

TEST_F(IdentifyLink, RawRepliesAfterTheirFirstByte)
{
    struct Case {
        const char* rest;  // after the first byte
        // The byte the caller has already read, or -1 when none came.
        int first;
        bool letter_test;
        bool result;
        // Stays 0 after a refusal, even where both size bytes arrived, as in the 'X' case.
        int width;
    };
    const Case cases[] = {
        {"F0 48", 0x41, true, true, 320},      {"FF 48 40 01 F0 00 10 41", 0xFF, true, true, 320},
        {"F0 58", 0x41, true, false, 0},    // 'X' is no orientation letter
        {"F0 58", 0x41, false, true, 320},  // the LOM compilers do not test it
        {"F0", 0x41, true, false, 0},       // the third byte never comes
        {"FF 48 40 01", 0xFF, true, false, 0}, {"", -1, true, false, 0},
    };
    for (const Case& c : cases) {
        FakeModule module(pty, ModuleScript().reply(hex(c.rest)));
        ModuleIdent id;
        EXPECT_EQ(identify_read_raw(pc, c.first, 5, c.letter_test, id), c.result) << c.rest;
        EXPECT_EQ(id.display.width, c.width) << c.rest;
        EXPECT_THAT(module.finish(), IsEmpty());
        com_drain(pc);
    }
}

TEST(BaudCommand, IndexesAndBytes)
{
    // 14400 is a real rate without an index, so it gives -1 just as 0 does.
    const std::pair<int, int> indexes[] = {{1200, 0},   {9600, 3},   {115200, 7}, {921600, 10},
                                           {460800, 9}, {14400, -1}, {0, -1}};
    for (auto [rate, index] : indexes) {
        EXPECT_EQ(baud_index(rate), index) << rate;
        if (index >= 0) {
            EXPECT_EQ(baud_rate_of_index(index), rate);
        }
    }
    // One past the highest index, that of 921600, gives 0 and not a rate.
    EXPECT_EQ(baud_rate_of_index(11), 0);
    struct Case {
        BaudForm form;
        int rate;
        bool crlf;
        const char* bytes;
    };
    // For a rate without an index the long form still gives its first five bytes, while the short
    // form gives no command at all. The newest form writes the rate as decimal text, 39 36 30 30
    // for 9600, and crlf decides between 0D 0A and 0A alone at its end.
    const Case cases[] = {
        {BaudForm::LONG, 115200, true, "1B 58 01 1B 2B 07"},
        {BaudForm::LONG, 460800, true, "1B 58 01 1B 2B 09"},
        {BaudForm::LONG, 921600, true, "1B 58 01 1B 2B"},  // beyond index 9: no index byte
        {BaudForm::LONG, 14400, true, "1B 58 01 1B 2B"},
        {BaudForm::SHORT, 9600, true, "1B 2B 03"},
        {BaudForm::SHORT, 921600, true, "1B 2B 0A"},
        {BaudForm::SHORT, 14400, true, ""},
        {BaudForm::NEWEST, 115200, true, "23 58 43 52 31 31 35 32 30 30 0D 0A"},
        {BaudForm::NEWEST, 9600, false, "23 58 43 52 39 36 30 30 0A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hex_of(baud_command(c.form, c.rate, c.crlf)), c.bytes) << c.rate;
}

}  // namespace
