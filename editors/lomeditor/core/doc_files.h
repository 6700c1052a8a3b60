// The macro editor's file rules that need no window: file lists handed over by a second
// start or another program, what a dropped file becomes, the names shown in prompts, and
// comparing paths.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Splits a list of files: a name that begins with a double quote runs to the next double
// quote, any other to the next blank; blanks between names are skipped, empty names dropped.
std::vector<std::string> ide_split_listed(std::string_view text);

// The list form of names, for handing them to a running editor: names with a blank are
// quoted.
std::string ide_join_listed(const std::vector<std::string>& names);

// True when the name's extension (after its last '.') is "lws" in any case.
bool ide_is_workspace(std::string_view name);

// True for the picture files whose path a drop inserts into the active document.
bool ide_is_picture(std::string_view name);

// The name used in prompts: the file part of the path, or for a document without a path its
// title cut at its last blank (a title without a blank whole).
std::string ide_doc_display_name(std::string_view path, std::string_view title);

// A path in the form the editor keeps and compares: absolute, with "." and ".." resolved and
// symbolic links followed where the file exists. Two names of one file compare equal; names
// that differ only in case stay different, as Linux keeps them.
std::string ide_canonical_path(std::string_view path, std::string_view base_dir);

// The bytes of a macro file as editor lines: CR LF and LF end lines; a CR that ends no line
// stays in the text as IDE_LONE_CR so that it survives a save.
constexpr char32_t IDE_LONE_CR = 0xE00D;
