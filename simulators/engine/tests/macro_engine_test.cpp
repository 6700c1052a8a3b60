// The macro engine: calls and their nesting limits, automatic sequences, processes, locks.
#include <gtest/gtest.h>

#include "sim_harness.h"

namespace {

// A command that answers the byte n: 'SB' 1 n, or 'S' 1 n on the LOM436 family.
Bytes answer_on(SimModelId id, uint8_t n)
{
    return model_row(id).lineage == SimLineage::LOM436 ? esc("S", {1, n}) : esc("SB", {1, n});
}

// A harness whose normal macros first..last each answer their number.
struct MacroHarness : SimHarness {
    // A last below first adds no macros, so (id, 1, 0) gives a harness without numbered answers.
    // The tests call start() themselves, once their macros are in the image.
    explicit MacroHarness(SimModelId id, int first = 1, int last = 12) : SimHarness(id, 0, false)
    {
        for (int n = first; n <= last; ++n)
            add(m().model.tables.normal, uint32_t(n), answer(uint8_t(n)));
    }
    Bytes answer(uint8_t n) { return answer_on(m().model.id, n); }
    void add(uint32_t table, uint32_t n, const Bytes& body)
    {
        // The address handed back is where the next body goes, so macros added in turn do not
        // overlap.
        free = put_macro(m(), table, n, body, free);
    }
    // n ticks, waiting for the module after each.
    Bytes ticks(int n)
    {
        // Waiting after each tick keeps the answer of a macro started by one tick from being
        // counted under a later one.
        for (int i = 0; i < n; ++i) {
            sim_tick(m());
            idle();
        }
        return replies();
    }
    uint32_t free = 12000;
};

TEST(Macros, AMacroEndingInACallRunsTheCalleeThenTheInputContinues)
{
    MacroHarness h(SIM_ZOLT436_D, 2, 2);
    h.add(h.m().model.tables.normal, 1, cat({h.answer('a'), esc("MN", {2})}));
    h.add(h.m().model.tables.normal, 3, cat({esc("MN", {2}), h.answer('c')}));
    h.start();
    // Macro 1 answers 'a' and ends in the call of 2, the input goes on with 'i', then macro 3
    // calls 2 first and still gets to its own 'c'.
    h.run(cat({esc("MN", {1}), h.answer('i'), esc("MN", {3})}));
    EXPECT_EQ(h.replies(), (Bytes{'a', 2, 'i', 2, 'c'}));
}

TEST(Macros, ACommandSplitAcrossTheEndOfAMacroTakesItsRestFromTheInput)
{
    MacroHarness h(SIM_LOM436_D, 1, 0);
    // The command announces two bytes but the macro holds only 'x', so the 'y' after the call in
    // the input completes it.
    h.add(h.m().model.tables.normal, 1, esc("S", {2, 'x'}));
    h.start();
    h.run(cat({esc("MN", {1}), Bytes{'y'}}));
    EXPECT_EQ(h.replies(), (Bytes{'x', 'y'}));
}

struct NestCase {
    SimModelId id;
    // Macros that may be open at once, the one called from the input included.
    int capacity;
};

class Nesting : public ::testing::TestWithParam<NestCase> {};

// Macro k calls k + 1 first, then answers k: the call beyond the capacity is refused and
// the caller continues.
TEST_P(Nesting, TheCallBeyondTheStackCapacityIsRefusedAndTheCallerContinues)
{
    const int cap = GetParam().capacity;
    MacroHarness h(GetParam().id, 1, 0);
    // Two macros more than the capacity exist, so a missing answer comes from the refusal and not
    // from an empty entry. With 8, macro 8 calls 9 in vain and answers 8.
    for (int k = 1; k <= cap + 2; ++k)
        h.add(h.m().model.tables.normal, uint32_t(k),
              cat({esc("MN", {uint8_t(k + 1)}), h.answer(uint8_t(k))}));
    h.start();
    h.run(esc("MN", {1}));
    Bytes expect;
    // Each macro answers only after its call returns, so the innermost comes first: 8, 7, down to
    // 1.
    for (int k = cap; k >= 1; --k)
        expect.push_back(uint8_t(k));
    EXPECT_EQ(h.replies(), expect);
}

INSTANTIATE_TEST_SUITE_P(PerLineage, Nesting,
                         ::testing::Values(NestCase{SIM_LOM436_D, 8}, NestCase{SIM_ZOLT436_D, 8},
                                           NestCase{SIM_LOM450_E, 16},
                                           NestCase{SIM_LOM450K_E, 16}));

TEST(Macros, EmptyAndDamagedEntriesRunNothingOrZeros)
{
    MacroHarness h(SIM_LOM450_E, 1, 0);
    // Length all ones: no macro. A start beyond the image: reads zero bytes.
    const uint32_t normal = h.m().model.tables.normal;
    // Table entries take 6 bytes each, so the entry of macro n begins at normal + 6 * n.
    auto& img = h.m().flash.bytes;
    for (int i = 0; i < 6; ++i)
        img[normal + 6 * 1 + uint32_t(i)] = 0xFF;
    // The start lies near 16 MB, far outside the image, and the length is 4, low byte first. Four
    // zero bytes are therefore expected as plain output.
    const uint8_t far_entry[6] = {0xF0, 0xFF, 0xFF, 4, 0, 0};
    std::copy(far_entry, far_entry + 6, img.begin() + normal + 6 * 2);
    h.start();
    h.run(cat({esc("MN", {1}), esc("MN", {2}), esc("?")}));
    // The query stands last in the input, so its answer shows that neither bad entry stopped the
    // engine.
    EXPECT_EQ(h.replies(), (Bytes{0x41, 0xF0, 0x48}));
    EXPECT_EQ(h.observer.take_plain(), std::string(4, '\0'));
}

struct SequenceCase {
    const char* name;
    SimModelId id;
    Bytes command;
    Bytes first;               // answered at once
    // An empty entry means that a delay passes without an answer, which is how the once-only
    // sequences show that they have ended.
    std::vector<Bytes> later;  // answered after each further delay
};

class Sequences : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(Sequences, RunTheirMacrosInOrderOnePerDelay)
{
    const SequenceCase& c = GetParam();
    MacroHarness h(c.id);
    h.start();
    h.run(c.command);
    EXPECT_EQ(h.replies(), c.first);
    // Must equal the last parameter byte of each command in the cases below.
    const int delay = 3;
    for (const Bytes& step : c.later) {
        // Silence up to the last tick of the delay shows that the macro does not come early.
        EXPECT_TRUE(h.ticks(delay - 1).empty());
        EXPECT_EQ(h.ticks(1), step);
    }
}

// MA from 5 to 3 counts down and starts over at 5. MJ turns round without repeating the end macro:
// 1, 2, 3, 2, 1, 2, 3. MG answers nothing at once, only after its first delay; the Zolt436-D then
// stops while the LOM450K-E repeats.
INSTANTIATE_TEST_SUITE_P(
    AutomaticMacro, Sequences,
    ::testing::Values(
        SequenceCase{
            "MA_backwards_wraps", SIM_LOM436_D, esc("MA", {5, 3, 3}), {5}, {{4}, {3}, {5}, {4}}},
        SequenceCase{
            "MA_forwards_wraps", SIM_ZOLT436_D, esc("MA", {1, 3, 3}), {1}, {{2}, {3}, {1}}},
        SequenceCase{"MJ_there_and_back",
                     SIM_LOM450_E,
                     esc("MJ", {1, 3, 3}),
                     {1},
                     {{2}, {3}, {2}, {1}, {2}, {3}}},
        SequenceCase{
            "MJ_first_equals_last_stays", SIM_LOM436_D, esc("MJ", {7, 7, 3}), {7}, {{7}, {7}, {7}}},
        SequenceCase{"ME_once", SIM_ZOLT436_D, esc("ME", {1, 3, 3}), {1}, {{2}, {3}, {}}},
        SequenceCase{"ME_backwards_once", SIM_LOM450K_E, esc("ME", {3, 2, 3}), {3}, {{2}, {}}},
        SequenceCase{"MG_zolt_once_later", SIM_ZOLT436_D, esc("MG", {9, 3}), {}, {{9}, {}}},
        SequenceCase{"MG_k_repeats", SIM_LOM450K_E, esc("MG", {9, 3}), {}, {{9}, {9}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Macros, HostBytesStopTheAutomaticMacro)
{
    MacroHarness h(SIM_LOM436_D);
    h.start();
    h.run(esc("MA", {1, 3, 2}));
    EXPECT_EQ(h.replies(), Bytes{1});
    // One plain character is enough, it need not be a command. The 6 ticks that follow would hold
    // three delays of 2.
    h.run(Bytes{'x'});
    EXPECT_TRUE(h.ticks(6).empty());
}

TEST(Macros, ProcessesRunOnTheirDelayAndStopWithADelayOfZero)
{
    MacroHarness h(SIM_ZOLT436_D);
    h.start();
    // Process 1, type 2 (wrapping) over macros 10..12, every 5 ticks.
    h.run(esc("MD", {1, 2, 10, 12, 5}));
    EXPECT_TRUE(h.ticks(4).empty());
    EXPECT_EQ(h.ticks(1), Bytes{10});
    EXPECT_EQ(h.ticks(5), Bytes{11});
    // A delay of zero for process 1 ends it; 20 ticks would have been four more runs.
    h.run(esc("MZ", {1, 0}));
    EXPECT_TRUE(h.ticks(20).empty());
    // Held processes do not run; switched on again they do.
    h.run(cat({esc("MD", {2, 0, 4, 5, 2}), esc("MS", {0})}));
    EXPECT_TRUE(h.ticks(6).empty());
    // Macro 4 is due on the first tick after the release although the delay is 2; macro 5 then
    // takes the full two ticks.
    h.run(esc("MS", {1}));
    // Once-only: 4, then 5, then nothing more.
    EXPECT_EQ(h.ticks(1), Bytes{4});
    EXPECT_EQ(h.ticks(2), Bytes{5});
    EXPECT_TRUE(h.ticks(6).empty());
}

TEST(Macros, ProcessesOfTheLom450KeRunProcessMacros)
{
    MacroHarness h(SIM_LOM450K_E, 1, 0);
    // The normal table is left without macros here, so 'p' can only come from the process table.
    h.add(h.m().model.tables.process, 3, h.answer('p'));
    h.start();
    h.run(esc("MD", {16, 1, 3, 3, 1}));
    EXPECT_EQ(h.ticks(1), Bytes{'p'});
    // The silence below also needs process 16 to have ended after its single run of macro 3, as
    // with a delay of 1 it would otherwise answer on each tick.
    h.run(esc("MD", {17, 1, 3, 3, 1}));  // no process 17
    EXPECT_TRUE(h.ticks(3).empty());
}

TEST(Macros, LockedKindsDoNotStartUntilUnlocked)
{
    MacroHarness h(SIM_LOM450K_E);
    h.add(h.m().model.tables.touch, 5, h.answer('t'));
    h.start();
    // The lock covers all numbers of kind 'N' but no other kind, so the touch macro called after
    // the refused one still answers.
    h.run(cat({esc("ML", {'N', 0, 255}), esc("MN", {1}), esc("MT", {5})}));
    EXPECT_EQ(h.replies(), Bytes{'t'});
    h.run(cat({esc("MU", {'n', 2, 1}), esc("MN", {1})}));  // f > l: nothing unlocked
    EXPECT_TRUE(h.replies().empty());
    // Only one answer follows: the two calls made under the lock were dropped, not kept for later.
    h.run(cat({esc("MU", {'N', 0, 255}), esc("MN", {1})}));
    EXPECT_EQ(h.replies(), Bytes{1});
}

TEST(Macros, EventTablesOfEachKind)
{
    MacroHarness h(SIM_LOM450_E, 1, 0);
    const ImageTables& t = h.m().model.tables;
    // Each kind answers its own letter, so the reply tells which table a call was looked up in.
    h.add(t.port, 7, h.answer('P'));
    h.add(t.menu, 8, h.answer('M'));
    h.add(t.bit, 16, h.answer('B'));
    h.add(t.matrix, 64, h.answer('X'));
    h.start();
    // Bit macro 17 and matrix macro 65 are not given a body. They add nothing to the reply, and
    // the matrix call after 17 still runs.
    h.run(cat({esc("MP", {7}), esc("MM", {8}), esc("MB", {16}), esc("MB", {17}), esc("MX", {64}),
               esc("MX", {65})}));
    EXPECT_EQ(h.replies(), (Bytes{'P', 'M', 'B', 'X'}));
}

}  // namespace
