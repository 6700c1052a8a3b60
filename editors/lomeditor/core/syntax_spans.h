// Syntax colouring of one line of a macro file: which ranges take which colour of the
// `Syntax` settings. Only the line's own text decides; a line is coloured the same wherever
// it stands.
//
// Tokens start at '#', a letter or digit, a quote ('"', '\'', '!'), '$', '%', ';', '<' or
// '{'; everything else (blanks, punctuation, NUL and bytes above 127, which belong to no
// class) is passed over. The first word of a line is a keyword or a macro word unless it is
// assigned to ("name = ..."); numbers are digits, '$' with hexadecimal digits or '%' with digits;
// ';' starts a comment; "<...>" is a file name; '"', '\'' and '!' strings run to the same character
// and
// "{...}" to the '}' (an unclosed one leaves the rest of the line as it is); a display
// command ("#" and its letters) is coloured unless the loaded family does not know it.
#pragma once

#include "lomeditor/core/command_help.h"

#include <cstdint>
#include <string_view>
#include <vector>

enum SyntaxSlot : uint8_t {
    SYNTAX_COMMENT,
    SYNTAX_KEYWORD,
    SYNTAX_MAKRO,
    SYNTAX_STRING,
    SYNTAX_FILENAME,
    SYNTAX_NUMBER,
    SYNTAX_COMMAND,
    SYNTAX_SLOTS
};

struct SyntaxSpan {
    size_t start = 0;
    size_t length = 0;
    SyntaxSlot slot = SYNTAX_COMMENT;
    bool operator==(const SyntaxSpan&) const = default;
};

// The coloured ranges of a line (bytes, or characters of 8 bits), in order; out is replaced.
void ide_colour_spans(std::string_view line, const CommandHelp& help,
                      const std::vector<CompilerFamily>& families, std::vector<SyntaxSpan>& out);
