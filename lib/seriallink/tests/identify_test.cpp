#include "seriallink/identify.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "seriallink/com_link.h"
#include "seriallink/proto_link.h"
#include "eventually.h"
#include "support/pty_link_test.h"

using ::testing::IsEmpty;

namespace {

struct DecodeCase {
    const char* reply;
    int form;
    ModuleDisplay display;
    int row;  // in the hardcopy viewer's full table
};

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
    ModuleIdent id;
    ASSERT_TRUE(identify_decode(hex(DECODE_CASES[std::size(DECODE_CASES) - 1].reply), id));
    EXPECT_EQ(id.video_width, 1600);
    EXPECT_EQ(id.video_height, 1200);
    for (const char* other : {"", "41", "41 F0", "41 F0 48 00", "FF FF 48 40 01 F0 00 10",
                              "00 00 00 00 20 03 E0 01 10 00 40 06 B0 04 00"}) {
        EXPECT_FALSE(identify_decode(hex(other), id)) << other;
        EXPECT_EQ(id.form, ID_NONE);
        EXPECT_EQ(identify_row(table, id), -1);
    }
}

TEST(Identify, AnswerLengthFollowsItsFirstBytes)
{
    const struct {
        const char* got;
        size_t length;
    } cases[] = {{"", 0}, {"41", 3}, {"41 F0 48", 3}, {"FF", 9}, {"FF FF", 9}, {"FF 40", 3}};
    for (const auto& c : cases)
        EXPECT_EQ(identify_answer_length(hex(c.got)), c.length) << c.got;
}

class IdentifyLink : public PtyLinkTest {
protected:
    void SetUp() override { open_link(9600, PROTOCOL_RAW); }
};

// Stands in for the identification's fixed pause: it ends once `want` bytes wait on the line
// (or the deadline passes), so a module thread held off a loaded machine does not look silent.
class PauseUntilReplied {
public:
    PauseUntilReplied(PortConfig& pc, long want) : pc_(pc), want_(want)
    {
        source_ = {
            .now_ms = &PauseUntilReplied::now, .sleep_ms = &PauseUntilReplied::pause, .ctx = this};
        clock_set_source(&source_);
    }
    ~PauseUntilReplied() { clock_set_source(nullptr); }
    PauseUntilReplied(const PauseUntilReplied&) = delete;
    PauseUntilReplied& operator=(const PauseUntilReplied&) = delete;

private:
    static uint64_t now(void*)
    {
        using namespace std::chrono;
        return uint64_t(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    static void pause(void* ctx, uint32_t)
    {
        auto* self = static_cast<PauseUntilReplied*>(ctx);
        eventually([&] { return com_waiting(self->pc_) >= self->want_; });
    }

    PortConfig& pc_;
    long want_;
    ClockSource source_{};
};

TEST_F(IdentifyLink, ModulesOfSeveralRowsAreRecognised)
{
    std::vector<ModuleInfo> table = module_table({.first_rows = MODULE_GRYFON34_R + 1});
    for (const DecodeCase& c : DECODE_CASES) {
        if (c.form == ID_NEWEST)
            continue;
        for (int protocol : {PROTOCOL_RAW, PROTOCOL_SMALL}) {
            pc.protocol = protocol;
            ModuleScript script;
            if (protocol == PROTOCOL_RAW) {
                script.expect(hex("1B 3F")).reply(hex(c.reply));
            } else {
                Bytes reply{SP_ACK};
                Bytes frame = plain_small_frame(SP_DC1, hex(c.reply));
                reply.insert(reply.end(), frame.begin(), frame.end());
                script.expect(hex("11 02 1B 3F 6D"))
                    .reply({SP_ACK})
                    .expect(hex("12 01 53 66"))
                    .reply(reply);
            }
            FakeModule module(pty, script);
            ModuleIdent id;
            if (protocol == PROTOCOL_RAW) {
                PauseUntilReplied pause(pc, long(hex(c.reply).size()));
                EXPECT_EQ(identify_module(pc, id, 30), c.form) << c.reply;
            } else {
                // The answer is fetched with its own request and waited for.
                EXPECT_EQ(identify_module(pc, id, 30), c.form) << c.reply;
            }
            int row = identify_row(table, id);
            EXPECT_EQ(row, c.row < int(table.size()) ? c.row : -1) << c.reply;
            EXPECT_THAT(module.finish(), IsEmpty()) << c.reply;
        }
    }
}

TEST_F(IdentifyLink, NoAnswerOrAStrayAnswerIsNoModule)
{
    for (const char* reply : {"", "41 F0", "41 F0 48 00 00"}) {
        FakeModule module(pty, ModuleScript().expect(hex("1B 3F")).reply(hex(reply)));
        ModuleIdent id;
        EXPECT_EQ(identify_module(pc, id, 30), ID_NONE) << reply;
        EXPECT_THAT(module.finish(), IsEmpty());
        com_drain(pc);
    }
}

TEST_F(IdentifyLink, RawRepliesAfterTheirFirstByte)
{
    struct Case {
        const char* rest;  // after the first byte
        int first;
        bool letter_test;
        bool result;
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
    const std::pair<int, int> indexes[] = {{1200, 0},   {9600, 3},   {115200, 7}, {921600, 10},
                                           {460800, 9}, {14400, -1}, {0, -1}};
    for (auto [rate, index] : indexes) {
        EXPECT_EQ(baud_index(rate), index) << rate;
        if (index >= 0) {
            EXPECT_EQ(baud_rate_of_index(index), rate);
        }
    }
    EXPECT_EQ(baud_rate_of_index(11), 0);
    struct Case {
        BaudForm form;
        int rate;
        bool crlf;
        const char* bytes;
    };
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
