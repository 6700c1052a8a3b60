// The search state of the macro editor that lives in LomEditor.ini: the six search options,
// the search and replace histories; and the counting of the file statistics.
#pragma once

#include "lomeditor/core/editor_settings.h"

#include <array>
#include <string>
#include <string_view>

constexpr int FIND_FORWARD = 1;
constexpr int FIND_BACKWARD = 2;
constexpr int FIND_SCOPE_FILE = 11;
constexpr int FIND_SCOPE_SELECTION = 12;

// FindOption: confirm, match case, whole word, wrap, direction, scope.
struct FindOptions {
    int confirm = 1;
    int match_case = 0;
    int whole_word = 0;
    int wrap = 0;
    int direction = FIND_FORWARD;
    int scope = 0;  // FIND_SCOPE_SELECTION, anything else counts as the file
    bool operator==(const FindOptions&) const = default;
};

// Reads the six numbers; a missing or unreadable number keeps its default.
FindOptions ide_parse_find_option(const std::string& text);
std::string ide_format_find_option(const FindOptions& o);

// What a search that finds nothing (more) tells.
extern const char* const IDE_NO_MORE_FOUND;

using SearchHistory = std::array<std::string, IDE_HISTORY + 1>;  // slot 0 = current text

// The list a history box shows: slots 1.. up to the first empty one.
std::vector<std::string> ide_history_list(const SearchHistory& h);

// Takes a box's text into the history: slot 0 = the text (at most 255 characters); the
// entry that begins with the text (without regard to case; the first entry is tried last)
// leaves the list, the list keeps at most 8 entries with the text on top. An empty text
// only empties slot 0.
void ide_history_take(SearchHistory& h, std::string_view text);

// File statistics, counted over the bytes a document is saved as (CR LF line ends).
struct TextCounts {
    long long lines = 0, words = 0, characters = 0, bytes = 0;
};

// Adds one document: its first line, and per byte: a line feed starts a line; tab, line
// feed, vertical tab, form feed, carriage return and blank separate words; every other byte
// is a character.
void ide_count_text(TextCounts& counts, std::string_view bytes);
