/*
 * Converts the search options to and from comma-separated text, keeps the history slots and counts
 * file statistics. Parsing and formatting rely on the same field order and must change together.
 * ide_history_take edits the list that ide_history_list returns and writes it back from slot 1 on.
 * ide_count_text adds to the counts it is given, so several documents can be summed.
 */
#include "search_state.h"

#include <algorithm>
#include <vector>

const char* const IDE_NO_MORE_FOUND = "No more occurences of text found.";

FindOptions ide_parse_find_option(const std::string& text)
{
    FindOptions o;
    int* fields[] = {&o.confirm, &o.match_case, &o.whole_word, &o.wrap, &o.direction, &o.scope};
    size_t pos = 0;
    // "0,1" hands its parts to confirm and match_case; the other four options keep their defaults.
    for (int* f : fields) {
        size_t comma = text.find(',', pos);
        std::string_view field = std::string_view(text).substr(
            std::min(pos, text.size()),
            comma == std::string::npos ? std::string::npos : comma - pos);
        ini_parse_int(field, f);
        if (comma == std::string::npos)
            break;
        pos = comma + 1;
    }
    if (o.direction != FIND_BACKWARD)
        o.direction = FIND_FORWARD;
    return o;
}

std::string ide_format_find_option(const FindOptions& o)
{
    std::string out;
    for (int v : {o.confirm, o.match_case, o.whole_word, o.wrap, o.direction, o.scope})
        out += (out.empty() ? "" : ",") + std::to_string(v);
    return out;
}

std::vector<std::string> ide_history_list(const SearchHistory& h)
{
    std::vector<std::string> out;
    for (size_t k = 1; k < h.size() && !h[k].empty(); ++k)
        out.push_back(h[k]);
    return out;
}

namespace {
bool begins_nocase(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        // Only A to Z are folded; other bytes must match exactly.
        auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
        if (lower(static_cast<unsigned char>(s[i])) != lower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}
}  // namespace

void ide_history_take(SearchHistory& h, std::string_view text)
{
    h[0] = std::string(text.substr(0, 255));
    if (h[0].empty())
        return;
    std::vector<std::string> list = ide_history_list(h);
    // The box's own prefix search: from the second entry on, the first entry last.
    for (size_t n = 0; n < list.size(); ++n) {
        // Three entries are tried in the order 1, 2, 0, and only the first match goes: taking
        // "foo" can drop "FooBar".
        size_t i = (n + 1) % list.size();
        if (begins_nocase(list[i], h[0])) {
            list.erase(list.begin() + std::ptrdiff_t(i));
            break;
        }
    }
    // Leaves room for the new entry, so the list holds at most IDE_HISTORY entries after the
    // insert.
    if (list.size() >= size_t(IDE_HISTORY))
        list.resize(IDE_HISTORY - 1);
    list.insert(list.begin(), h[0]);
    for (size_t k = 1; k < h.size(); ++k)
        h[k] = k - 1 < list.size() ? list[k - 1] : std::string();
}

void ide_count_text(TextCounts& c, std::string_view bytes)
{
    bool in_word = false;
    // "ab c\r\n" gives 2 lines, 2 words, 3 characters and 6 bytes; an empty document still counts
    // one line.
    ++c.lines;
    for (char ch : bytes) {
        ++c.bytes;
        switch (ch) {
        case '\n': ++c.lines; [[fallthrough]];
        case '\t':
        case '\v':
        case '\f':
        case '\r':
        case ' ': in_word = false; break;
        default:
            ++c.characters;
            if (!in_word) {
                in_word = true;
                ++c.words;
            }
        }
    }
}
