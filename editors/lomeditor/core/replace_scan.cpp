/*
 * Finds one occurrence per call in the unchanged text while judging whole words as if earlier hits
 * were already replaced. replace_scan_start sets the position; replace_scan_next then moves from
 * past its hit and records in next_to the character that a replacement leaves beside it.
 * char_before and char_after give that character at from and the text's own elsewhere. Once done
 * is set, further calls return npos.
 */
#include "replace_scan.h"

#include <algorithm>

namespace {

constexpr size_t NPOS = std::u16string_view::npos;

// The character before position p forwards (after p - 1 backwards): the one the run put
// there at `from`, else the text's own.
int32_t char_before(const ReplaceScanText& t, const ReplaceScan& s, size_t p)
{
    if (p == s.from && !t.backward && s.next_to != REPLACE_OWN_CHAR)
        return s.next_to;
    return p == 0 ? REPLACE_NO_CHAR : int32_t(t.text[p - 1]);
}

int32_t char_after(const ReplaceScanText& t, const ReplaceScan& s, size_t p)
{
    if (p == s.from && t.backward && s.next_to != REPLACE_OWN_CHAR)
        return s.next_to;
    return p >= t.text.size() ? REPLACE_NO_CHAR : int32_t(t.text[p]);
}

bool is_word(const ReplaceScanText& t, int32_t c)
{
    // The negative markers for the text's edge count as no word character, so a hit at either edge
    // can be a whole word.
    return c >= 0 && t.is_word(char16_t(c));
}

bool whole_word_at(const ReplaceScanText& t, const ReplaceScan& s, size_t at)
{
    return !is_word(t, char_before(t, s, at)) && !is_word(t, char_after(t, s, at + t.find.size()));
}

size_t finish(ReplaceScan& s)
{
    s.done = true;
    return NPOS;
}

}  // namespace

bool replace_is_latin1_word(char16_t c)
{
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return true;
    switch (c) {
    case 0xAA:
    case 0xB2:
    case 0xB3:
    case 0xB5:
    case 0xB9:
    case 0xBA:
    case 0xBC:
    case 0xBD:
    case 0xBE: return true;
    default: return c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7;
    }
}

ReplaceScan replace_scan_start(const ReplaceScanText& t, size_t from)
{
    ReplaceScan s;
    s.from = std::min(from, t.text.size());
    // An empty search text would match everywhere without moving on, so the scan ends before it
    // starts.
    s.done = t.find.empty();
    return s;
}

size_t replace_scan_next(const ReplaceScanText& t, ReplaceScan& s)
{
    if (s.done)
        return NPOS;
    const size_t n = t.find.size();
    size_t at = NPOS;
    if (!t.backward) {
        // A hit that is no whole word sends the search on from one past its end, as the
        // interactive search does, so that both meet the same occurrences.
        for (size_t off = s.from;; off = at + n + 1) {
            at = off <= t.text.size() ? t.text.find(t.find, off) : NPOS;
            if (at == NPOS || !t.whole_word || whole_word_at(t, s, at))
                break;
        }
        if (at == NPOS || at < t.lo || at + n > t.hi)
            return finish(s);
        // Set before from moves, because char_before compares with the old from. Removing both b
        // from "abbc" passes the 'a' on: the second hit, at 2, also has 'a' before it.
        s.next_to = t.by.empty() ? char_before(t, s, at) : int32_t(t.by.back());
        s.from = at + n;
    } else {
        if (s.from < n)
            return finish(s);
        // The latest start allowed: from 6 with length 2 searches back from 4, so a hit ends at 6
        // or earlier.
        for (size_t off = s.from - n;; off = at - 1) {
            at = t.text.rfind(t.find, off);
            if (at == NPOS || !t.whole_word || whole_word_at(t, s, at))
                break;
            // Going on from at - 1 would wrap round below 0.
            if (at == 0) {
                at = NPOS;
                break;
            }
        }
        if (at == NPOS || at < t.lo || at + n > t.hi)
            return finish(s);
        s.next_to = t.by.empty() ? char_after(t, s, at + n) : int32_t(t.by.front());
        s.from = at;
    }
    return at;
}
