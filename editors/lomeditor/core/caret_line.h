// What the line under the caret names.
#pragma once

#include <string_view>

// A line that names a font: after characters below 32 it begins with "winfon" or "font"
// (any case), as a WINFONT or FONT line does.
bool ide_is_font_line(std::string_view line);
