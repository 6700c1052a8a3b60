#include "lomeditor/core/replace_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

FindOptions options(int confirm, int wrap, int direction, int scope)
{
    FindOptions o;
    o.confirm = confirm;
    o.wrap = wrap;
    o.direction = direction;
    o.scope = scope;
    return o;
}

}  // namespace

TEST(ReplaceRun, StartPicksOptionsRangeCaretAndBegin)
{
    // A text of 100 characters; "ab" replaced by "xyz".
    struct Case {
        const char* what;
        FindOptions given;
        int sel_start, sel_end;
        FindOptions used;
        bool changed;
        int caret, range_start, range_end, begin;
    };
    const FindOptions quiet_wrap = options(0, 1, FIND_BACKWARD, 0);
    const Case cases[] = {
        {"without questions over the file: once from the start, forwards", quiet_wrap, 20, 30,
         options(0, 0, FIND_FORWARD, 0), true, 0, 0, 100, 0},
        {"without wrap the caret and direction stay", options(0, 0, FIND_FORWARD, 0), 40, 40,
         options(0, 0, FIND_FORWARD, 0), false, -1, 0, 100, 40},
        {"asking keeps wrap; a selection collapses to its start", options(1, 1, FIND_FORWARD, 0),
         20, 30, options(1, 1, FIND_FORWARD, 0), false, 20, 0, 100, 20},
        {"backwards a selection collapses to its end", options(1, 0, FIND_BACKWARD, 0), 20, 30,
         options(1, 0, FIND_BACKWARD, 0), false, 30, 0, 100, 30},
        {"a selection scope searches the selection, wrap or not",
         options(0, 1, FIND_FORWARD, FIND_SCOPE_SELECTION), 20, 30,
         options(0, 1, FIND_FORWARD, FIND_SCOPE_SELECTION), false, 20, 20, 30, 20},
        {"a selection scope without a selection: to the text's end",
         options(1, 0, FIND_FORWARD, FIND_SCOPE_SELECTION), 5, 5,
         options(1, 0, FIND_FORWARD, FIND_SCOPE_SELECTION), false, -1, 0, -1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReplaceRun run = replace_run_start(c.given, c.sel_start, c.sel_end, 100, 2, 3);
        EXPECT_EQ(run.options, c.used);
        EXPECT_EQ(run.options_changed, c.changed);
        EXPECT_EQ(run.caret, c.caret);
        EXPECT_EQ(run.range_start, c.range_start);
        EXPECT_EQ(run.range_end, c.range_end);
        EXPECT_EQ(run.begin, c.begin);
        EXPECT_EQ(run.delta, 1);
        EXPECT_EQ(run.found, 0);
        EXPECT_EQ(run.count, 0);
    }
}

TEST(ReplaceRun, GoesRoundOnceAndStopsWhereItBegan)
{
    // Forwards from 50 with wrap: hits after the start, then from the top up to the start.
    ReplaceRun run = replace_run_start(options(1, 1, FIND_FORWARD, 0), 50, 50, 100, 1, 1);
    EXPECT_TRUE(replace_run_meet(run, 60, 61, false));
    EXPECT_TRUE(replace_run_meet(run, 10, 11, true));
    EXPECT_TRUE(replace_run_meet(run, 49, 50, false));   // still before the start
    EXPECT_FALSE(replace_run_meet(run, 60, 61, false));  // round again: the run ends
    EXPECT_EQ(run.found, 3);

    // Backwards from 50: an occurrence that ends at or before the start ends the run once
    // the search has wrapped.
    run = replace_run_start(options(1, 1, FIND_BACKWARD, 0), 50, 50, 100, 1, 1);
    EXPECT_TRUE(replace_run_meet(run, 40, 41, false));
    EXPECT_TRUE(replace_run_meet(run, 90, 91, true));
    EXPECT_TRUE(replace_run_meet(run, 50, 51, false));
    EXPECT_FALSE(replace_run_meet(run, 40, 41, false));
    EXPECT_EQ(run.found, 3);

    // Without wrapping nothing stops the run but the search itself.
    run = replace_run_start(options(1, 0, FIND_FORWARD, 0), 50, 50, 100, 1, 1);
    EXPECT_TRUE(replace_run_meet(run, 50, 51, false));
    EXPECT_TRUE(replace_run_meet(run, 70, 71, false));
    EXPECT_EQ(run.found, 2);
}

TEST(ReplaceRun, ReplacementsMoveTheRangeEndAndTheStartingPoint)
{
    // "ab" by "xyz" in a selection [20, 40), asking, wrap on, forwards from 30.
    ReplaceRun run =
        replace_run_start(options(1, 1, FIND_FORWARD, FIND_SCOPE_SELECTION), 30, 30, 100, 2, 3);
    run.range_start = 20;
    run.range_end = 40;
    replace_run_replaced(run, 32);  // after the start: only the end moves
    EXPECT_EQ(run.range_end, 41);
    EXPECT_EQ(run.begin, 30);
    replace_run_replaced(run, 22);  // before it: the start moves too
    EXPECT_EQ(run.range_end, 42);
    EXPECT_EQ(run.begin, 31);
    EXPECT_EQ(run.count, 2);

    // Backwards the starting point lies behind every replacement made before wrapping; an
    // open range end stays open.
    run = replace_run_start(options(1, 1, FIND_BACKWARD, FIND_SCOPE_SELECTION), 30, 30, 100, 3, 1);
    replace_run_replaced(run, 10);
    EXPECT_EQ(run.begin, 30);
    EXPECT_EQ(run.range_end, -1);
}

TEST(ReplaceRun, SummaryCountsReplacedOfFound)
{
    ReplaceRun run;
    EXPECT_EQ(replace_run_summary(run), IDE_NO_MORE_FOUND);
    run.found = 3;
    EXPECT_EQ(replace_run_summary(run), "replaced 0 of 3 occurences");
    run.count = 3;
    EXPECT_EQ(replace_run_summary(run), "replaced 3 of 3 occurences");
}
