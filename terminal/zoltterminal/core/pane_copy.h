// What a copy from one of the terminal's panes puts on the clipboard. A pane holds, for every
// logged byte, its glyph and a blank, and in the transmit pane also text typed by the user;
// the copy gives both a text that reads as the pane shows it and the bytes themselves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What each character of a pane is.
enum class PaneChar : uint8_t {
    TYPED,      // typed or pasted by the user: a Latin-1 character
    GLYPH,      // the glyph of a logged byte
    SEPARATOR,  // the blank after a glyph
};

struct PaneCopy {
    std::string text;            // UTF-8
    std::vector<uint8_t> bytes;  // the logged bytes (typed characters as their Latin-1 codes)
};

// The characters [from, to) of a pane. A glyph reads as it is drawn: hexadecimal digits
// (U+E000 set), decimal digits (U+E100), or the character itself (the two character sets and
// plain Latin-1), a byte without a printable form as "\x" and two hexadecimal digits, the
// escape the send line understands; separators stay blanks.
PaneCopy pane_copy(const std::u16string& text, const std::vector<PaneChar>& kinds, size_t from,
                   size_t to);
