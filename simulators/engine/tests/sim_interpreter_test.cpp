// The interpreter: identification of every model, '#' numbers, letters, unknown commands,
// replies, resets during parameter reading, quitting a waiting thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "eventually.h"
#include "sim_harness.h"
#include "engine/sim_reader.h"

namespace {

struct IdentCase {
    SimModelId id;
    Bytes reply;
};

class Identification : public ::testing::TestWithParam<IdentCase> {};

TEST_P(Identification, QuestionMarkAnswersTheRawBytesOfTheModelAndNothingElse)
{
    SimHarness h(GetParam().id);
    h.run(esc("?"));
    EXPECT_EQ(h.replies(), GetParam().reply);
    EXPECT_EQ(h.observer.take_plain(), "");
}

INSTANTIATE_TEST_SUITE_P(
    AllModels, Identification,
    ::testing::Values(
        IdentCase{SIM_ZOLT436_D, {0xFF, 0xFF, 0x48, 0xF0, 0x00, 0x80, 0x00, 0x01, 0x42}},
        IdentCase{SIM_LOM450_E, {0x41, 0xF0, 0x48}},
        IdentCase{SIM_LOM450K_E, {0xFF, 0xFF, 0x48, 0x40, 0x01, 0xF0, 0x00, 0x04, 0x41}},
        IdentCase{SIM_LOM436_D, {0xF0, 0x80, 0x48}}, IdentCase{SIM_LOM436_C, {0xF0, 0x40, 0x48}},
        IdentCase{SIM_LOM422_C, {0xA0, 0x50, 0x68}}, IdentCase{SIM_LOM422_D, {0xA0, 0x80, 0x48}},
        IdentCase{SIM_LOM416_C, {0x80, 0x40, 0x56}}, IdentCase{SIM_LOM412_B, {0x78, 0x20, 0x56}}),
    [](const auto& info) {
        std::string n = model_row(info.param.id).name;
        std::replace(n.begin(), n.end(), '-', '_');
        return n;
    });

TEST(Interpreter, HashCommandsEqualEscCommandsOnHashModelsButAreTextOnTheLom436Family)
{
    for (SimModelId id : {SIM_ZOLT436_D, SIM_LOM450_E, SIM_LOM450K_E}) {
        SimHarness h(id);
        h.run("#?");
        EXPECT_EQ(h.replies(),
                  Bytes(model_row(id).id_reply, model_row(id).id_reply + model_row(id).id_len));
        h.run("#?");  // lower-case letters and '#' alike: the same reply again
        EXPECT_EQ(h.replies().size(), model_row(id).id_len);
        EXPECT_EQ(h.observer.take_plain(), "");
    }
    SimHarness d(SIM_LOM436_D);
    d.run("#DL");
    EXPECT_EQ(d.observer.take_plain(), "#DL");
    EXPECT_TRUE(d.replies().empty());
}

TEST(Interpreter, NumbersAfterHashAreDecimalOrHexAndByteParametersKeepTheLowEightBits)
{
    SimHarness h(SIM_ZOLT436_D);
    // 'SB' n, then n bytes: 300 passes 44, $1F and 31 are the same, separators are consumed.
    h.run("#SB4,300,$1F,31,$ff;");
    EXPECT_EQ(h.replies(), (Bytes{44, 31, 31, 255}));
    h.run("#sb1,7;#SB1,8;");
    EXPECT_EQ(h.replies(), (Bytes{7, 8}));
    EXPECT_EQ(h.observer.take_plain(), "");
}

TEST(Interpreter, ASeparatorIsConsumedSoTwoCommandsFollowEachOther)
{
    SimHarness h(SIM_LOM450_E);
    h.run("#SB1,65;#?");
    EXPECT_EQ(h.replies(), (Bytes{65, 0x41, 0xF0, 0x48}));
}

TEST(Interpreter, UnknownLettersAreShownOnHashModelsAndIgnoredOnTheLom436Family)
{
    SimHarness k(SIM_LOM450K_E);
    k.run(esc("H"));  // the LOM450K-E has no group 'H'
    EXPECT_EQ(k.observer.take_plain(), "H");
    SimHarness z(SIM_ZOLT436_D);
    z.run(esc("h"));  // folded before it is shown, in the terminal's first cell
    int ink = 0;
    for (int row = 0; row < 8; ++row)
        ink += __builtin_popcount(z.m().display.term[size_t(row) * 30]);
    EXPECT_GT(ink, 0);
    EXPECT_LT(ink, 64) << "a glyph, not the cursor's block";
    EXPECT_EQ(z.observer.take_plain(), "H");
    SimHarness d(SIM_LOM436_D);
    d.run(cat({esc("A"), text_bytes("x")}));  // no group 'A': nothing, then the x
    EXPECT_EQ(d.observer.take_plain(), "x");
}

TEST(Interpreter, AnUnknownSubLetterEndsTheCommandAndWhatFollowsIsNewInput)
{
    SimHarness h(SIM_ZOLT436_D);
    h.run(cat({esc("RQ"), esc("?")}));
    EXPECT_EQ(h.replies().size(), 9u);
    EXPECT_EQ(h.observer.take_plain(), "");
}

TEST(Interpreter, MissingGroupsOfSmallerFamilyMembersAreUnknownLetters)
{
    // ESC 'I' on the LOM422-C is ignored and its parameter bytes are read as text.
    SimHarness c(SIM_LOM422_C);
    c.run(cat({esc("IR"), text_bytes("ab")}));
    EXPECT_EQ(c.observer.take_plain(), "Rab");
    SimHarness d(SIM_LOM436_D);
    d.run(cat({esc("IR"), text_bytes("ab")}));
    EXPECT_EQ(d.observer.take_plain(), "");
}

TEST(Interpreter, RepliesVersionTextsAndEchoes)
{
    SimHarness z(SIM_ZOLT436_D);
    z.run(esc("SV"));
    const std::string zv = "QV Zolt436-D V1.8 Rev.B TP+ simulation";
    Bytes expect{0x1B, 'V', uint8_t(zv.size())};
    expect.insert(expect.end(), zv.begin(), zv.end());
    EXPECT_EQ(z.replies(), expect);

    SimHarness e(SIM_LOM450_E);
    e.run(esc("SV"));
    Bytes ev = text_bytes("QV LOM450 V1.4 Rev.D simulation");
    ev.push_back(0);
    EXPECT_EQ(e.replies(), ev);
    e.run(esc("SD"));
    EXPECT_EQ(e.replies(), (Bytes{0x1B, 'D', 2, 0, 0}));
    e.run(esc("ER", {0, 3}));
    EXPECT_EQ(e.replies(), (Bytes{0, 0, 0}));

    // The LOM436 family's 'S' with n = 0 echoes 256 bytes.
    SimHarness d(SIM_LOM436_D);
    Bytes s = esc("S", {0});
    for (int i = 0; i < 256; ++i)
        s.push_back(uint8_t(i));
    d.run(s);
    const Bytes back = d.replies();
    ASSERT_EQ(back.size(), 256u);
    EXPECT_EQ(back[255], 255);
}

TEST(Interpreter, BaudRateCommandTakesTheLowThreeBitsUntilTheNextReset)
{
    SimHarness h(SIM_LOM436_D);
    h.run(esc("+", {9}));
    EXPECT_EQ(h.m().baud.load(), 2400);
    h.run(program_record(h.m().model, 0, 0, 'J'));
    EXPECT_EQ(h.m().baud.load(), 9600);
}

TEST(Interpreter, AResetWhileParametersAreReadEndsTheCommandWithZerosAndRunsTheStartUpMacro)
{
    SimHarness h(SIM_ZOLT436_D, 0, false);
    // Start-up macro (power-on entry of the reset table): answer "S".
    put_macro(h.m(), h.m().model.tables.startup, 0, esc("SB", {1, 'S'}), 4000);
    h.start();
    EXPECT_EQ(h.replies(), Bytes{'S'});
    const uint64_t passes = sim_power_on_count(h.m());
    // 'SB' 3 with one byte only: the command waits for the rest.
    h.run(esc("SB", {3, 'a'}));
    EXPECT_EQ(h.replies(), Bytes{'a'});
    sim_request_reset(h.m(), RESET_POWER_ON);
    ASSERT_TRUE(eventually([&] { return sim_power_on_count(h.m()) != passes; }));
    h.run(esc("SB", {1, 'x'}));
    // The rest of the command reads zeros and sends nothing (no answer of the module: the
    // reset cut it short), then the start-up macro runs before the x.
    EXPECT_EQ(h.replies(), (Bytes{'S', 'x'}));
}

// The start's power-on empties the input ring; the host may write the moment sim_start returns
// (a window's first link message, a test's drawing) and nothing of that may go with it.
TEST(Interpreter, BytesWrittenTheMomentTheStartReturnsAreCarriedOut)
{
    for (int round = 0; round < 20; ++round) {
        SimHarness h(SIM_ZOLT436_D, 0, false);
        sim_start(h.m());
        ASSERT_GE(h.m().power_ons.load(), 1u) << round;
        sim_input_write(h.m(), esc("?"));
        h.idle();
        ASSERT_EQ(h.replies(), (Bytes{0xFF, 0xFF, 0x48, 0xF0, 0x00, 0x80, 0x00, 0x01, 0x42}))
            << round;
    }
}

TEST(Interpreter, AResetCauseSelectsItsStartUpMacro)
{
    SimHarness h(SIM_LOM450_E, 0, false);
    put_macro(h.m(), h.m().model.tables.startup, 2, esc("SB", {1, 'W'}), 9000);
    h.start();
    EXPECT_TRUE(h.replies().empty());
    sim_request_reset(h.m(), RESET_WATCHDOG);
    ASSERT_TRUE(eventually([&] { return h.m().output.count() > 0; }));
    h.idle();
    EXPECT_EQ(h.replies(), Bytes{'W'});
}

TEST(Interpreter, QuitEndsAThreadThatWaitsForParametersOrSleeps)
{
    SimHarness h(SIM_ZOLT436_D);
    h.run(esc("SB", {200}));  // waits for 200 bytes
    sim_stop(h.m());
    EXPECT_FALSE(h.m().thread.joinable());

    SimHarness x(SIM_LOM436_D);
    sim_input_write(x.m(), esc("X", {255}));                            // 25.5 s
    ASSERT_TRUE(eventually([&] { return x.m().input.count() == 0; }));  // the wait has begun
    const auto t0 = std::chrono::steady_clock::now();
    sim_stop(x.m());
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));  // not 25 s
}

TEST(Interpreter, WaitCommandSleepsThroughTheInjectedClock)
{
    struct CountingClock : SimClock {
        std::atomic<uint64_t> slept{0};
        uint64_t now_ms() override { return slept; }
        void sleep_ms(uint32_t ms) override { slept += ms; }
    } clock;
    SimHarness h(SIM_LOM450K_E, 0, false);
    h.m().clock = &clock;
    h.start();
    h.run(cat({esc("X", {10}), esc("?")}));
    EXPECT_EQ(clock.slept.load(), 1000u);
    EXPECT_EQ(h.replies().size(), 9u);
}

TEST(Readers, WordsPointsAndDecimalsAreLimitedAsEachModelDoes)
{
    // Points: LOM436-C limits y to 63, LOM416-C x to 127; words limit to 319 and 239.
    struct Case {
        SimModelId id;
        Bytes in;
        SimPoint want;
    };
    const Case cases[] = {
        {SIM_LOM436_C, {10, 100}, {10, 63}},
        {SIM_LOM436_D, {10, 100}, {10, 100}},
        {SIM_LOM416_C, {130, 70}, {127, 63}},
        {SIM_ZOLT436_D, {250, 200}, {239, 127}},
        {SIM_LOM450_E, {0x90, 0x01, 0x2C, 0x01}, {319, 44}},
        {SIM_LOM450K_E, {0x00, 0x80, 0xF0, 0x00}, {319, 239}},
    };
    for (const Case& c : cases) {
        auto m = sim_create(c.id);
        m->introducer = SIM_ESC;
        sim_input_write(*m, c.in);
        const SimPoint p = sim_read_point(*m);
        EXPECT_EQ(p.x, c.want.x) << model_row(c.id).name;
        EXPECT_EQ(p.y, c.want.y) << model_row(c.id).name;
    }
    auto k = sim_create(SIM_LOM450K_E);
    k->introducer = SIM_HASH;
    sim_input_write(*k, std::string("x-12.5;40000,7,"));
    const SimDecimal d = sim_parse_decimal(*k);
    EXPECT_EQ(d.value, -125);
    EXPECT_EQ(d.decimals, 1);
    EXPECT_EQ(sim_param_word(*k), 32767);
    EXPECT_EQ(sim_param_word(*k), 7);
    // Colour merges of the LOM450K-E.
    EXPECT_EQ(sim_colour_merge(0x3F, 0x12), 0x12);
    EXPECT_EQ(sim_colour_merge(0x3F, 0xFF), 0x3F);
    EXPECT_EQ(sim_colour_merge(0x3F, 0x85), 0x35);
    EXPECT_EQ(sim_colour_merge(0x3F, 0xC8), 0x0F);
    EXPECT_EQ(sim_colour_merge(0x3F, 0x90), 0x3F);
    // The same values read as parameters: raw bytes after ESC, numbers after '#'.
    k->introducer = SIM_ESC;
    sim_input_write(*k, Bytes{0x12, 0xFF, 0x85, 0xC8, 0x90});
    for (uint8_t want : {0x12, 0x3F, 0x35, 0x0F, 0x3F})
        EXPECT_EQ(sim_colour_param(*k, 0x3F), want);
    k->introducer = SIM_HASH;
    sim_input_write(*k, text_bytes("200,18,"));
    EXPECT_EQ(sim_colour_param(*k, 0x3F), 0x0F);  // 200 = 0xC8
    EXPECT_EQ(sim_colour_param(*k, 0x3F), 0x12);
}

}  // namespace

namespace {

TEST(Interpreter, ADeselectedLom436IgnoresInputUntilItIsSelectedAgain)
{
    SimHarness h(SIM_LOM436_D);
    h.run(cat({esc("KA", {5}), esc("KD", {4}), esc("?")}));  // another address: still selected
    EXPECT_EQ(h.replies().size(), 3u);
    h.run(cat({esc("KD", {5}), esc("?"), text_bytes("ab"), esc("KS", {6}), esc("?"),
               esc("KS", {255}), esc("?")}));
    EXPECT_EQ(h.replies(), (Bytes{0xF0, 0x80, 0x48}));
    EXPECT_EQ(h.observer.take_plain(), "");
    h.run(cat({esc("KD", {255}), esc("KS", {5}), esc("KS", {5}), esc("?")}));
    EXPECT_EQ(h.replies().size(), 3u);
}

}  // namespace

namespace {

// The same drawing through '#' texts and through ESC bytes leaves the same display memory.
TEST(Interpreter, HashDrawingCommandsDrawAsTheirEscFormsOnTheZolt436D)
{
    SimHarness hash(SIM_ZOLT436_D);
    hash.run("#RS0,0,239,127;#DL#RS10,20,30,40;#ri 5,5,100,$40;");
    SimHarness raw(SIM_ZOLT436_D);
    raw.run(cat({esc("RS", {0, 0, 239, 127}), esc("DL"), esc("RS", {10, 20, 30, 40}),
                 esc("ri", {5, 5, 100, 0x40})}));
    std::lock_guard a(hash.m().display.mem_lock);
    std::lock_guard b(raw.m().display.mem_lock);
    EXPECT_EQ(hash.m().display.mem, raw.m().display.mem);
    EXPECT_NE(std::count(raw.m().display.mem.begin(), raw.m().display.mem.end(), 0),
              long(raw.m().display.mem.size()));
}

}  // namespace

namespace {

TEST(Interpreter, SubCommandsMissingOnSmallFamilyMembersReadNothingFurther)
{
    // 'QM' reads a letter on the LOM436-D; the LOM416-C and LOM412-B have no 'QM'.
    SimHarness d(SIM_LOM436_D);
    d.run(cat({esc("QM"), esc("?")}));
    EXPECT_TRUE(d.replies().empty());
    EXPECT_EQ(d.observer.take_plain(), "?");
    for (SimModelId id : {SIM_LOM416_C, SIM_LOM412_B}) {
        SimHarness s(id);
        s.run(cat({esc("QM"), esc("?")}));
        EXPECT_EQ(s.replies().size(), 3u) << model_row(id).name;
    }
    // 'YM' n exists on the LOM416-C only.
    SimHarness c(SIM_LOM416_C);
    c.run(cat({esc("YM", {2}), esc("?")}));
    EXPECT_EQ(c.replies().size(), 3u);
    SimHarness b(SIM_LOM412_B);
    b.run(cat({esc("YM"), esc("?")}));
    EXPECT_EQ(b.replies().size(), 3u);
}

}  // namespace
