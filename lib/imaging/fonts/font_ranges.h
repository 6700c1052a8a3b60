// The code ranges of a system-font import as a font dialog and its character overview keep
// them: sorted and merged, written as text, and the whole choice as the font-spec text that
// a WINFONT line carries behind its font number.
#pragma once

#include "imaging/fonts/winfont.h"

#include <string>

// Sorts the ranges by first code and merges each range that touches or overlaps its
// predecessor into it. With a character set (charset 0 or more) codes are single bytes: a
// range from 256 on is dropped, a last code above 255 becomes 255, and ranges that would all
// lie above 255 become 32..127.
void font_ranges_merge(WinFontImport& import);

// The ranges joined by " + ": "%d-%d", or "$%X-$%X" when the last code is 256 or more; among
// several ranges a single code is written alone. Returns the number of selected characters
// (the overview positions each range covers).
int font_ranges_text(const WinFontImport& import, std::string& text);

// "\"face\",charset,bold, ranges, size": the face in quotes, the charset (negative in Unicode
// mode: the first slot), bold 0 or 1, the ranges text and the size.
std::string font_spec_text(const WinFontImport& import);
