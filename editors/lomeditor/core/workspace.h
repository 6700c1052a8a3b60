// Workspace files (*.lws): one line per document window that has a path, in window order
// (the active window first): show state, the normal rectangle and the path in double quotes,
// separated by commas and ended by CR LF. A document in the workspace's own folder is stored
// by its bare name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct WorkspaceEntry {
    int show = 1;  // 1 normal, 2 minimised, 3 maximised
    int left = 0, top = 0, right = 0, bottom = 0;
    std::string path;
    bool operator==(const WorkspaceEntry&) const = default;
};

// The file's bytes; ws_folder is the workspace's folder (with or without a trailing '/').
std::string ws_format(const std::vector<WorkspaceEntry>& entries, std::string_view ws_folder);

// The entries in the order they are to be opened: the file's last line first, so that the
// first line's document, opened last, ends up active. A line without a double quote is
// passed over, as is one that does not begin with five numbers. A path without a separator
// is taken from the workspace folder.
std::vector<WorkspaceEntry> ws_parse(std::string_view bytes, std::string_view ws_folder);

// The folder part of a path without its trailing separator.
std::string ws_folder_of(std::string_view path);
