// The occurrences a Replace All without questions meets, found in one pass over the text as
// it was before the run. The run replaces each occurrence in
// turn and searches on from the end of the replacement (forwards) or from its start
// (backwards), so the result is the same as replacing one occurrence after the other, the
// whole-word test next to an earlier replacement included; positions are those of the
// unchanged text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Letters and digits of U+0000..U+00FF; any other character is none.
bool replace_is_latin1_word(char16_t c);

struct ReplaceScanText {
    // The text and the search text as compared: both case folded when case does not matter.
    // A search text never spans the line separators of the text.
    std::u16string_view text;
    std::u16string_view find;
    std::u16string_view by;  // the replacement as it goes in
    bool whole_word = false;
    bool backward = false;
    size_t lo = 0, hi = 0;  // an occurrence lies wholly within [lo, hi)
    bool (*is_word)(char16_t) = replace_is_latin1_word;
};

constexpr int32_t REPLACE_OWN_CHAR = -1;  // the text's own character is next to `from`
constexpr int32_t REPLACE_NO_CHAR = -2;   // nothing is next to `from` (the text's edge)

struct ReplaceScan {
    size_t from = 0;  // where the next search starts
    // The character that now lies next to `from` on the side the search leaves behind (before
    // it forwards, after it backwards): a replacement's, or the one a removal brought there.
    int32_t next_to = REPLACE_OWN_CHAR;
    bool done = false;
};

ReplaceScan replace_scan_start(const ReplaceScanText& t, size_t from);

// The next occurrence (its start); the search goes on past it as if it had been replaced.
// std::u16string_view::npos, and done, when there is none left in the range.
size_t replace_scan_next(const ReplaceScanText& t, ReplaceScan& s);
