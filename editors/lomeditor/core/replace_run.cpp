/*
 * Keeps the positions of a Replace All right while the text changes under it. replace_run_start
 * fixes the range and the starting point, and replace_run_meet tells at each hit whether to go on.
 * replace_run_replaced has to follow a replacement before the next hit is judged, since it shifts
 * begin and range_end by delta.
 */
#include "replace_run.h"

ReplaceRun replace_run_start(const FindOptions& options, int sel_start, int sel_end,
                             int text_length, int find_length, int by_length)
{
    ReplaceRun run;
    run.options = options;
    FindOptions& o = run.options;
    if (o.scope != FIND_SCOPE_SELECTION && !o.confirm && o.wrap) {
        o.wrap = 0;
        o.direction = FIND_FORWARD;
        run.options_changed = true;
        run.caret = 0;
        sel_start = sel_end = 0;
    }
    const bool backward = o.direction == FIND_BACKWARD;
    if (sel_start != sel_end) {
        run.range_start = sel_start;
        run.range_end = sel_end;
        run.caret = backward ? sel_end : sel_start;
        sel_start = sel_end = run.caret;
    }
    // The file scope overrides the range taken from a selection, but the caret and begin stay at
    // the selection's edge.
    if (o.scope != FIND_SCOPE_SELECTION) {
        run.range_start = 0;
        run.range_end = text_length;
    }
    run.delta = by_length - find_length;
    run.begin = backward ? sel_start : sel_end;
    return run;
}

bool replace_run_meet(ReplaceRun& run, int start, int end, bool wrapped)
{
    run.went_round = run.went_round || wrapped;
    const bool backward = run.options.direction == FIND_BACKWARD;
    if (run.went_round && (backward ? end <= run.begin : start >= run.begin))
        return false;  // back where the search began
    ++run.found;
    return true;
}

void replace_run_replaced(ReplaceRun& run, int at)
{
    if (run.range_end >= 0)
        run.range_end += run.delta;
    // With begin at 10 and delta 3, a replacement at 2 moves begin to 13.
    if (run.options.direction != FIND_BACKWARD && at < run.begin)
        run.begin += run.delta;
    ++run.count;
}

std::string replace_run_summary(const ReplaceRun& run)
{
    if (run.found < 1)
        return IDE_NO_MORE_FOUND;
    return "replaced " + std::to_string(run.count) + " of " + std::to_string(run.found) +
           " occurences";
}
