// Command help: per module family, a one-line help text for each display command ("#" and
// one or two characters) and each keyword, read from the family's section of commands.ini.
// The table answers the status line's help for the caret's line, the word F1 looks up, and
// the colouring's questions (is this command known, is this word a keyword or a macro word).
//
// Table indices: 1..253 keywords in file order; 254 "#xx is not a valid command"; 255 "this
// is a comment line"; (X - 64) * 256 + Y for the command "#XY" (X the upper-case letter, Y the
// upper-case second character, 0 for a one-letter command).
#pragma once

#include "lomeditor/core/families.h"

#include <string>
#include <string_view>
#include <vector>

struct IniFile;

constexpr int IDE_HELP_ENTRIES = 6912;
constexpr int IDE_HELP_MAX_KEYWORDS = 253;
constexpr int IDE_HELP_INVALID = 254;
constexpr int IDE_HELP_COMMENT = 255;
constexpr const char* IDE_HELP_INVALID_TEXT = "#xx is not a valid command";
constexpr const char* IDE_HELP_COMMENT_TEXT = "this is a comment line";

struct CommandHelp {
    std::vector<std::string> texts = std::vector<std::string>(IDE_HELP_ENTRIES);
    std::vector<std::string> keywords;  // keyword k is keywords[k - 1], as written
    int command_count = 0;              // 0: no command list loaded
    int family = 0;                     // the family whose section filled the table
};

// The table index of "#" followed by x and y (y 0 for none); 0 when x is no letter.
int ide_help_index(char x, char y);

// Fills the table from the family's section of commands.ini (keys "#X" or "#XY" and
// keywords; keys beginning with '_' and entries without a value are passed over). Keywords
// beyond the 253rd are passed over, so they never reach the fixed entries.
void ide_load_command_help(CommandHelp& help, const IniFile& commands_ini,
                           const std::string& section, int family);

// The help for a line: the table index, its text for the status line, and the word that F1
// looks up in the compiler help ("#" with the command's letters, or the matched keyword;
// empty when the line gives none).
struct HelpLookup {
    int index = 0;
    std::string text;
    std::string keyword;
};
HelpLookup ide_command_help(const CommandHelp& help, std::string_view line);

enum IdeWordKind { WORD_NONE = 0, WORD_MACRO = 1, WORD_KEYWORD = 2 };

// What the first word of a line is: a family name or keyword, a macro word, or neither. With
// no keywords loaded, built-in lists decide.
IdeWordKind ide_keyword_kind(const CommandHelp& help, const std::vector<CompilerFamily>& families,
                             std::string_view word);
