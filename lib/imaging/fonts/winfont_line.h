// The WINFONT line of every compiler (and the editor's font import): behind the font number a
// face name in double quotes, then charset, bold, the codes (a first and a last code, or
// ranges a-b+c-d) and the height, each read as a number of the font text.
//
//   WINFONT 3 "DejaVu Sans",0,1,32-127+160-255,16
#pragma once

#include <string>
#include <string_view>

#include "imaging/fonts/winfont.h"

// The numbers behind the face name (text begins behind its closing quote). Missing numbers
// keep the defaults: charset 0, not bold, codes 32..127, height 24. False with message set
// when the line asks for something that cannot be held (more than 30 ranges, a code above
// 65535).
bool winfont_parse_params(std::string_view text, WinFontImport& import, std::string& message);

// The line's rest behind the font number: the face between the first double quote and the
// next one (or a byte below 0x20), then the numbers. False with message set when there is
// no double quote ("Cannot found a Filename !") or the numbers cannot be held.
bool winfont_parse_line(std::string_view text, WinFontImport& import, std::string& message);

// A face or charset name made safe for a file name (separators and control bytes become '_').
std::string font_file_part(std::string_view name);
