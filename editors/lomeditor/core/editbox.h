// The string editor's logic: a display command's string as codes of the Editbox font (a
// module font loaded from a FONT or WINFONT line), their widths in the editor's line, the
// part of the line in view, typing, pasting and copying.
#pragma once

#include "imaging/picture/dib.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int EDITBOX_MAX = 255;            // codes a string holds
constexpr int EDITBOX_DISPLAY_HEIGHT = 30;  // taller glyphs are shown scaled to this height
constexpr uint8_t EDITBOX_BREAK = '|';      // the line-break code, 4 pixels wide

// One glyph of the Editbox font: size and, for a glyph rendered from a system font in Unicode
// mode, its code point (an "ASCII glyph" carries none).
struct EditboxGlyph {
    bool present = false;
    int width = 0, height = 0;
    bool ascii = true;
    uint32_t unicode = 0;
};

struct EditboxFont {
    int first = 0, count = 0;  // the codes first .. first + count - 1
    std::vector<EditboxGlyph> glyphs;
    int widest = 10, tallest = 0;
    int cell_w = 0, cell_h = 0;  // a table cell
    bool loaded() const { return count > 0; }
    const EditboxGlyph* glyph(int code) const;
};

// The font's glyphs and the table's cell size: widest (at least 10) + 5 by tallest + 5, or,
// for glyphs taller than 30, scaled to 30 rows in 35-row cells.
EditboxFont editbox_font(const ImageList& list);

// A glyph's width as shown (scaled like its height).
int editbox_shown_width(const EditboxFont& font, int width);

// The string's codes: its bytes, or with hex its pairs of hexadecimal digits (a pair with
// another character is dropped, as is a lone last character); at most 255.
std::vector<uint8_t> editbox_codes(std::string_view text, bool hex);
// The codes as text: the bytes, or with hex "%02X" per code without separators.
std::string editbox_text(const std::vector<uint8_t>& codes, bool hex);

// The code a character types: its own with a font of ASCII glyphs (0 from 256 on), else the
// first code whose glyph carries that code point (0 for none).
uint8_t editbox_code_of(const EditboxFont& font, uint32_t character);
// The code point a code copies as: its glyph's, or the code itself for an ASCII glyph, a code
// without a glyph or outside the font.
uint32_t editbox_unicode_of(const EditboxFont& font, uint8_t code);

// The string being edited and the part of the line in view.
struct EditboxState {
    std::vector<uint8_t> codes;
    std::vector<int> widths;
    int cursor = 0;
    int first_visible = 0, last_visible = -1;
    int usable = 0;  // the line's width less 5
};

// Starts on the codes (glyphless codes are kept, 0 wide), cursor at the end, the view ending
// with the last code.
void editbox_start(EditboxState& s, const EditboxFont& font, std::vector<uint8_t> codes,
                   int line_width);
void editbox_view_ending(EditboxState& s, int last);
void editbox_view_starting(EditboxState& s, int first);
// Inserts a code at the cursor: '|' always, another code only with a glyph; never beyond 255
// codes. False when refused.
bool editbox_insert(EditboxState& s, const EditboxFont& font, uint8_t code);
// Removes the code at position (Delete: the cursor; Backspace: the cursor - 1).
bool editbox_remove(EditboxState& s, int position);
// Cursor keys: End, Home, Left, Right.
void editbox_end(EditboxState& s);
void editbox_home(EditboxState& s);
void editbox_left(EditboxState& s);
void editbox_right(EditboxState& s);
// The cursor position for a click at x pixels from the line's left edge.
int editbox_cursor_at(const EditboxState& s, int x);

// A pasted text as codes: CR LF pairs become '|' except at the end, every other character its
// code; characters without a code are listed as missing. Reversed with mirror.
struct EditboxPaste {
    std::vector<uint8_t> codes;
    std::vector<uint32_t> missing;
};
EditboxPaste editbox_paste(const EditboxFont& font, std::u32string_view text, bool mirror);
// "Warning! missing %d character codes!\nplease add following codes:\n" and the codes as
// "$%02X " / "$%04X " while the text is shorter than 150 characters, then "...".
std::string editbox_missing_message(const std::vector<uint32_t>& missing);

// What a FONT or WINFONT line gives the Editbox font: its title (from the first letter to the
// last '>' or '"' before a comment), the face and parameters of a WINFONT line or the file
// name of a FONT line.
struct EditboxFontLine {
    enum Kind { NONE, WINFONT, FILE } kind = NONE;
    std::string title;
    std::string face, params;  // WINFONT
    std::string file;          // FONT: the name in angle brackets
};
EditboxFontLine editbox_font_line(std::string_view line);
