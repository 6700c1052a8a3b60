// Rendering scalable system fonts into 1-bit bitmap fonts of an exact pixel height, with
// FreeType (monochrome, hinted) and fontconfig.
//
// The import state names a face, a character set, bold, the wanted glyph height in pixels and
// up to 30 code ranges. With a character set of 0 or more the codes are single-byte codes of
// that set's code page and code c goes to slot c; a negative set is Unicode mode: the codes
// are Unicode code points laid into consecutive slots from -charset (33 when that is 256 or
// more), and each glyph keeps its code point in the horizontal-resolution field (vertical 0).
//
// Glyphs are drawn into the face's cell, its Windows ascent and descent (font_cell.h), widened
// where a glyph's ink reaches beyond it: no glyph loses a row of its ink, and the accents of
// capitals stay on them whatever the face's metrics say.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <string>

#include "imaging/picture/dib.h"

struct CodeRange {
    uint16_t first_position = 0;  // positions in a character overview (not used for rendering)
    uint16_t last_position = 0;
    uint16_t first_code = 0;
    uint16_t last_code = 0;
};

constexpr int WINFONT_MAX_RANGES = 30;

struct WinFontImport {
    std::string face;       // the family asked for (a plain name, never a fontconfig pattern)
    std::string font_file;  // when set, the font is loaded from this file instead of by face
    int32_t charset = 0;
    int32_t bold = 0;
    int32_t size = 24;  // wanted glyph height in pixels
    int32_t range_count = 0;
    std::array<CodeRange, WINFONT_MAX_RANGES> ranges{};
    // Set by winfont_render: the family and file the glyphs came from (fontconfig may pick a
    // substitute when the face is not installed).
    std::string used_face;
    std::string used_file;
    // Set by winfont_render: the pixel size (em) the glyphs were rendered at.
    int32_t used_pixels = 0;
    // Set by winfont_render when it fails with BAD_CODE: the code or slot above 255 asked for.
    int32_t code_over = 0;
};

// The installed face a family name stands for, as fontconfig matches it: the family itself
// when it is installed (in any letter case), else fontconfig's nearest substitute. Every
// look-up of a face by name goes through here (winfont_render, LabelFont), so what a dialog
// shows of a face is what a compiler renders of it.
struct WinFontFace {
    std::string family;  // the installed family's name
    std::string file;
    int index = 0;  // the face's index in its file
};
// False when fontconfig knows no scalable font at all.
bool winfont_face(const std::string& face, bool bold, WinFontFace& found);

// "ANSI", "DEFAULT", "SYMBOL", ... for the known character sets, "UNICODES" for any negative
// value, else the number as "%3d".
std::string charset_name(int32_t charset);

// The glyph list of the import's ranges at the wanted height; the list is replaced (freed
// first). Fails with NO_FONT when the font cannot be found or opened, NO_PICTURE when no code
// has a glyph, BAD_CODE (import.code_over = n) when a code or slot n above 255 was asked for.
ImgStatus winfont_render(WinFontImport& import, ImageList& list);

// Releases what the face look-up keeps for the rest of the process once it has been used
// (fontconfig's configuration and caches); a later render sets it up again. For programs
// that end after their work without a window system, which keeps using that state itself.
void winfont_release();

// Brings every glyph of the list to exactly `wanted` rows around the ink, given the blank rows
// common to all glyphs at the top and the bottom: the missing rows are shared out around the
// ink (the lower half below it), inside the cell where it is high enough, with blank rows added
// where it is not; ink higher than `wanted` keeps its middle rows.
void winfont_trim_rows(ImageList& list, int wanted, int top, int bottom);

// A face as a program's own font record names it.
struct LabelFontSpec {
    std::string face;
    std::string font_file;  // when set, the font comes from this file instead of the face
    int em_pixels = 16;     // character height in pixels (what a negative font height asks)
    int weight = 400;       // 600 or more: bold (thickened when the face has no bold file)
    bool italic = false;    // slanted when the face has no italic file
    int32_t charset = 0;    // the character set whose code page maps the text's bytes

    bool operator==(const LabelFontSpec&) const = default;
};

// A character's ink as a LabelFont draws it: the 1-bit picture of its inked box (ink index 1;
// empty for a character without ink) and that box's place against the pen on the base line.
struct LabelInk {
    DibImage bits;
    int left = 0;     // columns from the pen to the box's first column
    int top = 0;      // rows from the base line up to the box's top row
    int advance = 0;  // the pen's step to the next character
};

// Text labels drawn with a system face into 1-bit pictures (ink index 1): the face is found
// as by winfont_render (or taken from font_file), at the pixel size whose face cell is
// `height`, or as a LabelFontSpec describes it. A text's height is its cell (ascent +
// descent), widened to hold the ink of every character a byte can name, and its width the sum
// of its characters' advances.
class LabelFont {
public:
    LabelFont();
    ~LabelFont();
    LabelFont(const LabelFont&) = delete;
    LabelFont& operator=(const LabelFont&) = delete;

    // bold asks fontconfig for the face's bold style.
    bool open(const std::string& face, int height, const std::string& font_file = {},
              bool bold = false);
    bool open(const LabelFontSpec& spec);
    int text_width(const std::string& text) const;
    int text_height() const;
    // Rows from the cell's top to the base line.
    int ascent() const;
    // The pixel size (em) the face is drawn at.
    int em_pixels() const;
    // Draws text with its cell's left (align -1), centre (0) or right (1) edge at x and its
    // top (bottom false) or bottom edge at y; pixels outside the picture are left out.
    void draw(DibImage& dib, int x, int y, const std::string& text, int align, bool bottom) const;
    // Whether the face has a glyph for a character, and that glyph's ink: a Unicode code point
    // for a font opened by face and height, else a byte of the record's character set. The ink
    // is drawn at the font's size, or where its box would be wider than `width` or higher than
    // `height` at the largest smaller size at which it is not.
    bool has_char(char32_t code) const;
    bool char_ink(char32_t code, LabelInk& ink, int width = INT_MAX, int height = INT_MAX) const;

private:
    struct Impl;
    Impl* impl_;
};
