// Replace All of the Replace dialog, without the text it works on: where the run starts and
// which options it runs with, when it has gone round to where it began, how each replacement
// moves the searched range and the starting point, and the message that closes it. Positions
// are character offsets into the document.
#pragma once

#include <string>

#include "lomeditor/core/search_state.h"

struct ReplaceRun {
    FindOptions options;           // what the run searches with
    bool options_changed = false;  // options differ from the ones given: the settings keep them
    int caret = -1;                // where the caret goes before the search, -1 = it stays
    int range_start = 0;           // the searched range; range_end -1 = to the text's end
    int range_end = -1;
    int begin = 0;             // where the search began
    int delta = 0;             // the replacement's length minus the found text's
    bool went_round = false;   // the search has wrapped past an end
    int found = 0, count = 0;  // occurrences met and replaced
};

// Starts a run over a text of text_length characters whose selection is [sel_start, sel_end)
// (equal when nothing is selected). Without questions over the file, the run goes once from
// the file's start to its end: wrap goes off and the direction forwards. A selection becomes
// the range (for a selection scope) and the caret collapses to its start, or its end when
// searching backwards; the file scope searches the whole text.
ReplaceRun replace_run_start(const FindOptions& options, int sel_start, int sel_end,
                             int text_length, int find_length, int by_length);

// An occurrence at [start, end) found by the search; wrapped tells that the search has gone
// past an end of the text. False when the run is back where it began (it ends there, so that
// it never goes round twice); otherwise the occurrence counts as found.
bool replace_run_meet(ReplaceRun& run, int start, int end, bool wrapped);

// The occurrence at `at` was replaced: the range's end moves with the text, and so does the
// starting point of a forward run when the replacement lies before it.
void replace_run_replaced(ReplaceRun& run, int at);

// The message that closes the run: "replaced <count> of <found> occurences", or
// IDE_NO_MORE_FOUND when nothing was found.
std::string replace_run_summary(const ReplaceRun& run);
