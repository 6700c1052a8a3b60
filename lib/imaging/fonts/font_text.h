// Font text (.FXT): the suite's editable bitmap-font format, and the number literals the
// macro language and the font text share.
//
// A font text is plain text. Every glyph is a code line (a decimal number, "$" and a
// hexadecimal number, or the character itself in single or double quotes) followed by one
// line per pixel row of '#' (ink) and '.' (background). Lines starting with ' ' or ';' are
// comments and do not end a glyph; any other line does. The writer produces a six-line header
// and CR LF line ends; characters are written and read as bytes, never transcoded.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/picture/dib.h"

// Receives one error of a font text: the message, the file's path and the line (from 1).
using FxtReport =
    std::function<void(const std::string& message, const std::string& path, int line)>;

// One glyph as the text gives it: rows top first, '#' for ink.
struct FxtGlyph {
    int code = 0;
    int width = 0;
    int line = 0;      // the line of the glyph's code line
    int end_line = 0;  // the line that ended the glyph (the last line + 1 at the end of the text)
    std::vector<std::string> rows;
    int height() const { return int(rows.size()); }
};

// The glyphs of a font text in the order of the text; first/last span every valid code line
// (also those without rows). first > last when the text has no valid code line.
struct FxtFont {
    int first = 255;
    int last = 0;
    std::vector<FxtGlyph> glyphs;
};

// The code a code line starts with: '"' or '\'' the next character as an unsigned byte, '$'
// the hexadecimal number after it, otherwise a signed decimal number. found is false when the
// text holds no digits (or no character after the quote).
int parse_char_code(std::string_view text, bool* found = nullptr);

// The next number literal from the cursor: skips to the first '$', '+', '-' or digit, reads it
// ("$" hexadecimal, optional sign, decimal) and moves the cursor to the start of the next
// number or the end of the text. found is false (result 0) when no number was there.
int parse_number(std::string_view text, size_t& cursor, bool* found = nullptr);

// Reads the glyphs of a font text. Every error goes to report (when given) with the path and
// line: "missing ASCII NR. !" (rows without a code line, once per stray block), "ASCII NR. is
// not a number !" (a code line without digits, such as "$G"), "ASCII-Code %d not allowed
// (0..255) !", "wrong character width (ASCII NR. %d)" (at the row whose length differs from
// the glyph's first row) and "ASCII-Code %d defined twice !". Fails (CORRUPT, the first error as
// the detail) when the text has an error; the whole text is examined either way. Lines are read
// whole, LF or CR LF.
ImgStatus fxt_parse(std::string_view text, const std::string& path, FxtFont& font,
                    const FxtReport& report);

// The font as an ImageList: first = the smallest code, count up to the largest, one 1-bit
// picture (white, black; ink index 1; 2500 pixels per metre) per code with a glyph. Fails with an
// empty list when the text has an error or no glyph.
ImgStatus fxt_read_bytes(ImageList& list, std::span<const uint8_t> text, const std::string& path,
                         const FxtReport& report = {});
ImgStatus fxt_read(ImageList& list, const std::string& path, const FxtReport& report = {});
// fxt_read, then current 0 and current delay = the delay of slot first.
ImgStatus fxt_load(ImageList& list, const std::string& path, const FxtReport& report = {});

// The text of the list's 1-bit pictures in slots first .. first + count - 1 (header, glyphs,
// CR LF). Empty when the list holds no picture or a picture is not 1 bit.
std::string fxt_text(const ImageList& list);
// Writes fxt_text to path (replacing it whole). Fails when there is nothing to write or the file
// cannot be written.
ImgStatus fxt_write(const ImageList& list, const std::string& path);
