// Lists of recently used files, as the editors keep them in their settings files and show
// them as numbered items of their File menus.
//
// Entry 0 is the most recent; an empty text is an empty entry. Paths are stored relative to
// the program folder (see applink/app_path.h) and compared exactly, as the file system does.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct RecentFiles {
    std::vector<std::string> paths;   // n entries (8 in the bitmap editor, 10 in the macro editor)
    std::vector<std::string> labels;  // menu texts, rebuilt by recent_labels_update
    int first_id = 0;                 // command id of entry 0's menu item
};

// An empty list of n entries whose first menu item has the command id first_id.
RecentFiles recent_make(size_t n, int first_id);

// Longest path shown in a menu label.
constexpr size_t RECENT_LABEL_PATH = 31;
constexpr const char* RECENT_EMPTY_LABEL = "--- not used ---";

// A path longer than limit characters: its first 3 characters, "..." and its last limit - 6,
// exactly limit characters in all; a shorter path unchanged.
std::string app_shorten_path(std::string_view path, size_t limit);

// Puts path (made relative to program_dir) at the front of the list: an entry already first
// changes nothing (false: the menu need not be rewritten); an entry further down moves up;
// a new path pushes the others back and the last one drops out. True when the list changed.
bool app_recent_add(RecentFiles& list, std::string_view path, std::string_view program_dir);

// Rebuilds the labels: "&1 " .. "&9 ", "&0 " for the tenth, then the shortened path, or
// RECENT_EMPTY_LABEL for an empty entry.
void recent_labels_update(RecentFiles& list);

// The stored entry k made absolute against program_dir (empty for an empty entry).
std::string recent_absolute(const RecentFiles& list, size_t k, std::string_view program_dir);
