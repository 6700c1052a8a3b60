#include "lomeditor/core/replace_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Case {
    std::u16string text, find, by;
    const char* flags;         // w whole words, b backwards
    size_t from, lo, hi;       // hi 0: the text's end
    std::vector<size_t> hits;  // in the order met
    std::u16string result;
};

ReplaceScanText scan_text(const Case& c)
{
    ReplaceScanText t;
    t.text = c.text;
    t.find = c.find;
    t.by = c.by;
    t.whole_word = std::string(c.flags).find('w') != std::string::npos;
    t.backward = std::string(c.flags).find('b') != std::string::npos;
    t.lo = c.lo;
    t.hi = c.hi == 0 ? c.text.size() : c.hi;
    return t;
}

// Every occurrence a run meets from `from`, in the order met.
std::vector<size_t> scan_all(const ReplaceScanText& t, size_t from)
{
    std::vector<size_t> hits;
    ReplaceScan s = replace_scan_start(t, from);
    for (size_t at; (at = replace_scan_next(t, s)) != std::u16string_view::npos;)
        hits.push_back(at);
    return hits;
}

// The text with the occurrences at `hits` (not overlapping) replaced.
std::u16string replaced(std::u16string_view text, std::vector<size_t> hits, size_t find_length,
                        std::u16string_view by)
{
    std::sort(hits.begin(), hits.end());
    std::u16string out;
    size_t at = 0;
    for (size_t hit : hits) {
        out.append(text.substr(at, hit - at)).append(by);
        at = hit + find_length;
    }
    return out.append(text.substr(std::min(at, text.size())));
}

}  // namespace

TEST(ReplaceScan, MeetsWhatReplacingOneAfterTheOtherWould)
{
    const Case cases[] = {
        // Overlapping occurrences: the next search starts after the replacement; backwards
        // the tail is taken first.
        {u"aaaa", u"aa", u"b", "", 0, 0, 0, {0, 2}, u"bb"},
        {u"aaa", u"aa", u"b", "", 0, 0, 0, {0}, u"ba"},
        {u"aaa", u"aa", u"b", "b", 3, 0, 0, {1}, u"ab"},
        // A replacement holding the search text is not searched again.
        {u"a a", u"a", u"aa", "", 0, 0, 0, {0, 2}, u"aa aa"},
        // From the caret on.
        {u"ab ab", u"ab", u"x", "", 1, 0, 0, {3}, u"ab x"},
        // Whole words: a Latin-1 letter is part of a word, a line break ends one.
        {u"ab a ba a", u"a", u"X", "w", 0, 0, 0, {3, 8}, u"ab X ba X"},
        {u"\u00e9a a", u"a", u"X", "w", 0, 0, 0, {3}, u"\u00e9a X"},
        {u"ab\u2029ab", u"ab", u"x", "w", 0, 0, 0, {0, 3}, u"x\u2029x"},
        // A word made next to a replacement (on its far side backwards) is no whole word any
        // more; a removal leaves the edge next to the following occurrence.
        {u"--", u"-", u"a", "w", 0, 0, 0, {0}, u"a-"},
        {u"--", u"-", u"a", "wb", 2, 0, 0, {1}, u"-a"},
        {u"--", u"-", u"", "w", 0, 0, 0, {0, 1}, u""},
        // Inside the range only: one that reaches past its end stops the run, one that ends at
        // its end is the last; backwards down to the range's start.
        {u"ab ab ab ab", u"ab", u"x", "", 3, 3, 7, {3}, u"ab x ab ab"},
        {u"ab ab ab ab", u"ab", u"xyz", "", 3, 3, 8, {3, 6}, u"ab xyz xyz ab"},
        {u"ab ab ab ab", u"ab", u"x", "b", 8, 3, 0, {6, 3}, u"ab x x ab"},
        // Nothing to search for, nothing found.
        {u"abc", u"", u"x", "", 0, 0, 0, {}, u"abc"},
        {u"abc", u"d", u"x", "", 0, 0, 0, {}, u"abc"},
    };
    for (const Case& c : cases) {
        const ReplaceScanText t = scan_text(c);
        const std::vector<size_t> hits = scan_all(t, c.from);
        EXPECT_EQ(hits, c.hits) << &c - cases;
        EXPECT_EQ(replaced(c.text, hits, c.find.size(), c.by), c.result) << &c - cases;
    }
}

TEST(ReplaceScan, StopsForGoodAndTellsSo)
{
    const std::u16string text = u"a.a";
    ReplaceScanText t;
    t.text = text;
    t.find = u"a";
    t.by = u"b";
    t.hi = text.size();
    ReplaceScan s = replace_scan_start(t, 0);
    EXPECT_EQ(replace_scan_next(t, s), 0u);
    EXPECT_EQ(replace_scan_next(t, s), 2u);
    EXPECT_FALSE(s.done);
    EXPECT_EQ(replace_scan_next(t, s), std::u16string_view::npos);
    EXPECT_TRUE(s.done);
    EXPECT_EQ(replace_scan_next(t, s), std::u16string_view::npos);
    // A start past the text's end searches from its end.
    s = replace_scan_start(t, 99);
    t.backward = true;
    EXPECT_EQ(replace_scan_next(t, s), 2u);
}

TEST(ReplaceScan, WordCharactersOfLatin1)
{
    for (char16_t c : {u'0', u'9', u'A', u'z', u'\u00aa', u'\u00b2', u'\u00b5', u'\u00bd',
                       u'\u00c0', u'\u00d6', u'\u00d8', u'\u00f6', u'\u00f8', u'\u00ff'})
        EXPECT_TRUE(replace_is_latin1_word(c)) << int(c);
    for (char16_t c :
         {u' ', u'-', u'_', u'\u00a0', u'\u00b7', u'\u00d7', u'\u00f7', u'\u2029', u'\u0100'})
        EXPECT_FALSE(replace_is_latin1_word(c)) << int(c);
}
